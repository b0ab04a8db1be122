// The tests' MIDI keyboard as a program, for the end-to-end tests and the
// benchmark:  midi_source NAME [FORM [DESCRIPTION]]
//                                       (FORM: bytes, ump-midi1, ump-midi2;
//                                       DESCRIPTION: the name a desktop shows)
//             midi_source --forms       (the forms this build can offer)
// Each line on stdin is hex MIDI 1.0 bytes, optionally followed by a frame
// offset; they go out as one event (in the UMP forms, translated into
// packets). A line "ump WORD,WORD... [OFFSET]" sends those 32-bit hex words
// as one UMP event as they are. The answer is "sent NS" (the cycle's start on
// the graph's clock) or "missed". "quit" or the end of input ends it.
#include "midi_source.h"

#include <cstdio>
#include <iostream>
#include <sstream>

int main(int argc, char *argv[])
{
    if (argc == 2 && std::string(argv[1]) == "--forms") {
        for (TMidiForm form : TMidiSource::Forms())
            std::printf("%s\n", TMidiSource::FormName(form));
        return 0;
    }
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s NAME [FORM [DESCRIPTION]] | --forms\n", argv[0]);
        return 2;
    }
    TMidiForm form = TMidiForm::Bytes;
    bool known = argc == 2;
    for (TMidiForm f : TMidiSource::Forms())
        if (argc >= 3 && TMidiSource::FormName(f) == std::string(argv[2])) {
            form = f;
            known = true;
        }
    if (!known) {
        std::fprintf(stderr, "%s: no form '%s' here; see --forms\n", argv[0], argv[2]);
        return 2;
    }
    TMidiSource source(argv[1], form, argc == 4 ? argv[3] : "");
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        std::istringstream in(line);
        std::string hex;
        std::uint32_t offset = 0;
        in >> hex;
        std::int64_t ns;
        if (hex == "ump") {
            std::string list;
            in >> list >> offset;
            std::vector<std::uint32_t> words;
            std::istringstream items(list);
            for (std::string item; std::getline(items, item, ',');)
                words.push_back(std::uint32_t(std::stoul(item, nullptr, 16)));
            ns = source.SendWords(words, offset);
        } else {
            in >> offset;
            std::vector<std::uint8_t> bytes;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(std::uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
            ns = source.Send(bytes, offset);
        }
        if (ns < 0)
            std::printf("missed\n");
        else
            std::printf("sent %lld\n", static_cast<long long>(ns));
        std::fflush(stdout);
    }
    return 0;
}
