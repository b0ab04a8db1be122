"""Checks a settings file as the program writes it: the sections Position,
Font and Options with their twenty-two entries, in order, and nothing else;
optional Section.Key=Value arguments must match.

    ini_check.py FILE [Section.Key=Value ...]
"""
import sys

LAYOUT = [
    ("Position", ["Left", "Top", "Width", "Height"]),
    ("Font", ["Name", "Size", "Color", "Bold", "Italic"]),
    ("Options", ["Toolbar", "Hints", "KeyCount", "FixedStart", "PlayTunes", "BlackKeys",
                 "Speed", "Language", "MidiInput", "Voice", "Volume", "SoundFont", "Microphone"]),
]


def main(argv):
    path = argv[1]
    sections, entries, problems = [], [], []
    with open(path, "rb") as f:
        text = f.read().decode("cp1252")
    for line in text.splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("[") and line.endswith("]"):
            sections.append(line[1:-1])
        elif "=" in line and sections:
            k, v = line.split("=", 1)
            entries.append((sections[-1], k, v))
        else:
            problems.append("stray line %r" % line)
    if sections != [s for s, _ in LAYOUT]:
        problems.append("sections %s" % sections)
    want = [(s, k) for s, keys in LAYOUT for k in keys]
    if [(s, k) for s, k, _ in entries] != want:
        problems.append("entries %s" % [(s, k) for s, k, _ in entries])
    values = {}
    for s, k, v in entries:
        values["%s.%s" % (s, k)] = v
        if k not in ("Name", "SoundFont") and not v.lstrip("-").isdigit():
            problems.append("%s.%s=%r is no number" % (s, k, v))
    for expectation in argv[2:]:
        k, v = expectation.split("=", 1)
        if values.get(k) != v:
            problems.append("%s is %r, expected %r" % (k, values.get(k), v))
    for p in problems:
        print("FAIL: %s: %s" % (path, p), file=sys.stderr)
    if problems:
        print(text, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv))
