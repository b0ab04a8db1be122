#!/usr/bin/env bash
# A [Position] section that lacks entries, or holds some that cannot be
# read: each such entry is what a start without the section gives, each on
# its own, and the others are as written. One start without the section
# tells what it gives; then one start per row, judged by what the desktop
# shows and by what the close writes back.
#   partial_position.sh PROGRAM DESKTOP
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}" "${2:?desktop}"
source "$E2E_HERE/bounds.sh"

options='[Options]\nPlayTunes=0\n'
printf "$options" >"$BOUNDS_INI"
e2e_launch
read -r -a none <<<"$(bounds_shown)"
bounds_close
read -r -a saved <<<"$(bounds_saved)"
echo "without a position: shown ${none[*]}, saved ${saved[*]}"
[[ ${saved[*]} == "${none[*]}" ]] || e2e_fail "shown ${none[*]}, saved ${saved[*]}"

# The entries, and what comes of them: Left Top Width Height, "-" for what
# the start without a position gave. Odd numbers, apart from the window
# system's choices and from the frame's.
rows=(
    "Left=201 Top=151|201 151 - -"
    "Width=601 Height=421|- - 601 421"
    "Left=abc Top=151 Width=601 Height=421|- 151 601 421"
    "Top=151|- 151 - -"
    "Left=0x65 Height=|101 - - -"
    "Width=601|- - 601 -"
    "Left=201 Top=151 Width=601 Height=4x|201 151 601 -"
)
failed=
for row in "${rows[@]}"; do
    entries=${row%%|*}
    read -r -a expected <<<"${row#*|}"
    for i in 0 1 2 3; do
        [[ ${expected[i]} == - ]] && expected[i]=${none[i]}
    done
    printf "[Position]\n${entries// /\\n}\n$options" >"$BOUNDS_INI"
    e2e_launch
    now=$(bounds_shown)
    bounds_close
    written=$(bounds_saved)
    echo "$entries: shown $now, saved $written, expected ${expected[*]}"
    [[ $now == "${expected[*]}" && $written == "${expected[*]}" ]] || failed+="; $entries"
done
[[ -z $failed ]] || e2e_fail "not as expected:${failed#;}"
echo "PASS"
