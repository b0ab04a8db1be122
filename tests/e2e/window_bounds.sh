#!/usr/bin/env bash
# The window keeps its place and size across restarts: after ACTION the
# program is closed, then started and closed again RESTARTS times; each
# start shows the window as the last close left it, to the pixel, and each
# close writes the same bounds. Without an action the first start shows the
# bounds of the file and its close writes them back as they were, under a
# scale factor or a forced font DPI too. On Wayland only the size is the
# client's.
#   window_bounds.sh PROGRAM DESKTOP ACTION RESTARTS
#   ACTION: none | move-resize | maximise
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}" "${2:?desktop}"
action=${3:?action} restarts=${4:?restarts}
source "$E2E_HERE/bounds.sh"

# Odd figures, so that a scale factor of 1.5 cannot round them away; above
# the least size a scale factor of 2 allows.
file_bounds=(41 33 601 451)
printf '[Position]\nLeft=%s\nTop=%s\nWidth=%s\nHeight=%s\n[Options]\nPlayTunes=0\n' "${file_bounds[@]}" >"$BOUNDS_INI"

# The file counts the window system's pixels, scaled or not: the window
# shows where the file puts it. When Qt scales, its pixels fall between the
# window system's, and so may the frame's edges: two of them either way.
slack=0
[[ -n ${QT_SCALE_FACTOR:-}${QT_FONT_DPI:-} ]] && slack=2
where_the_file_says() {
    local -a shown=($1) want=("${file_bounds[@]}")
    ((${#shown[@]} == 2)) && want=("${want[@]:2}") # on Wayland only the size
    local i d
    for i in "${!want[@]}"; do
        d=$((shown[i] - want[i]))
        ((d <= slack && -d <= slack)) || return 1
    done
}

e2e_launch
before=$(bounds_shown)
case $action in
    none)
        where_the_file_says "$before" || e2e_fail "the file gives ${file_bounds[*]}, the window shows $before"
        ;;
    move-resize)
        # Each waits until the window manager has done it.
        xdotool windowsize --sync "$E2E_WINDOW" 433 377
        xdotool windowmove --sync "$E2E_WINDOW" 97 71
        before=$(bounds_shown) ;;
    maximise)
        "$PY" "$E2E_HERE/x11.py" maximize "$E2E_WINDOW"
        [[ $(bounds_shown) != "$before" ]] || e2e_fail "the window manager did not maximise the window"
        ;;
    *) e2e_fail "no action called $action" ;;
esac
bounds_close
saved=$(bounds_saved)
echo "after $action: shown $before, saved $saved"
[[ $action != none || $saved == "${file_bounds[*]}" ]] \
    || e2e_fail "the file gave ${file_bounds[*]}, the close saved $saved"

for run in $(seq "$restarts"); do
    e2e_launch
    now=$(bounds_shown)
    bounds_close
    written=$(bounds_saved)
    echo "restart $run: shown $now, saved $written"
    [[ $now == "$before" ]] || e2e_fail "restart $run shows $now, the close before it left $before"
    [[ $written == "$saved" ]] || e2e_fail "restart $run saved $written, the close before it $saved"
done
echo "PASS"
