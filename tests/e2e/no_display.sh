#!/usr/bin/env bash
# Without DISPLAY or WAYLAND_DISPLAY the program says so in one line on
# stderr and ends with status 1: no toolkit abort, no core dump.
#   no_display.sh PROGRAM
set -euo pipefail
program=${1:?program}
dir=$(mktemp -d "${TMPDIR:-/tmp}/cantorel-e2e.XXXXXX")
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/cantorel"
status=0
(cd "$dir" && ulimit -c unlimited && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$dir/cantorel" >"$dir/out" 2>"$dir/err") || status=$?
[[ $status == 1 ]] || { echo "FAIL: exit status $status, expected 1: $(cat "$dir/err")" >&2; exit 1; }
[[ $(wc -l <"$dir/err") == 1 ]] || { echo "FAIL: stderr is not one line: $(cat "$dir/err")" >&2; exit 1; }
grep -q 'DISPLAY' "$dir/err" && grep -q 'WAYLAND_DISPLAY' "$dir/err" \
    || { echo "FAIL: stderr does not name what is missing: $(cat "$dir/err")" >&2; exit 1; }
[[ ! -s $dir/out ]] || { echo "FAIL: output on stdout" >&2; exit 1; }
ls "$dir" | grep -q '^core' && { echo "FAIL: a core dump" >&2; exit 1; }
[[ ! -e $dir/cantorel.ini ]] || { echo "FAIL: a settings file was written" >&2; exit 1; }
echo "stderr: $(cat "$dir/err")"
echo "PASS"
