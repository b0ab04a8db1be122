#!/usr/bin/env bash
# Without a display to show the window on the program says so in one line on
# stderr, naming what it tried, and ends with status 1: no toolkit abort, no
# core dump, none of Qt's own messages. That is so with neither DISPLAY nor
# WAYLAND_DISPLAY set, and as much for one that is set but cannot be used:
# an X display or a Wayland socket with nothing there, a platform Qt does not
# have, an X server that refuses us for want of authority.
#   no_display.sh PROGRAM
set -euo pipefail
program=${1:?program}
source "$(dirname "$0")/../support/stop_with_owner.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/cantorel-e2e.XXXXXX")
watchers=()
cleanup() {
    [[ -n ${xvfb_id:-} ]] && end_processes 5 "$xvfb_id" || true
    ((${#watchers[@]} == 0)) || end_processes 1 "${watchers[@]}" || true
    rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$dir/app" "$dir/runtime"
chmod 700 "$dir/runtime"
cp "$program" "$dir/app/cantorel"

# A display number that nothing answers on, also through an abstract socket,
# which an X server in another mount namespace shares with us.
free=99
while [[ -e /tmp/.X11-unix/X$free || -e /tmp/.X$free-lock ]] \
    || grep -q "@/tmp/.X11-unix/X$free\$" /proc/net/unix; do
    free=$((free + 1))
done

# An X server that lets in only who holds its cookie, which the program has not.
refusing=
if command -v Xvfb >/dev/null && command -v xauth >/dev/null; then
    : >"$dir/server-auth"
    xauth -q -f "$dir/server-auth" add :0 . "$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')"
    mkfifo "$dir/display.fifo"
    Xvfb -displayfd 7 -auth "$dir/server-auth" -nolisten tcp 7>"$dir/display.fifo" >"$dir/xvfb.log" 2>&1 &
    xvfb_id=$(process_id $!) && watchers+=("$(stop_with_owner $$ 5 "$xvfb_id")")
    read -r -t 10 number <"$dir/display.fifo" || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
    refusing=:$number
fi

# Each case: what is set (VAR=value words, then the program's arguments after
# a lone '--'), and what the line must name.
cases=(
    "--|neither DISPLAY nor WAYLAND_DISPLAY is set"
    "DISPLAY=:$free --|the X display ':$free'"
    "-- -display :$free|the X display ':$free'"
    "-- -platform bogus|Qt's platform 'bogus'"
    "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nowhere --|the Wayland display 'nowhere'"
)
[[ -n $refusing ]] && cases+=("DISPLAY=$refusing XAUTHORITY=$dir/none --|the X display '$refusing'")
[[ -n $refusing ]] || echo "the refusing X server: SKIP: Xvfb or xauth is not installed"

for row in "${cases[@]}"; do
    IFS='|' read -r line named <<<"$row"
    read -ra words <<<"$line"
    settings=() args=() seen=
    for word in "${words[@]}"; do
        if [[ -z $seen && $word == -- ]]; then seen=1
        elif [[ -z $seen ]]; then settings+=("$word")
        else args+=("$word"); fi
    done
    rm -f "$dir"/app/core*
    status=0
    # A window that did come up would stay: the time limit ends it, and the test.
    (cd "$dir/app" && ulimit -c unlimited && exec timeout -s KILL 30 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        -u XAUTHORITY HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" CANTOREL_SOUND=none "${settings[@]}" \
        "$dir/app/cantorel" "${args[@]}" >"$dir/out" 2>"$dir/err") || status=$?
    [[ $status != 137 ]] || fail "$line: still running after 30 s: $(cat "$dir/err")"
    [[ $status == 1 ]] || fail "$line: exit status $status, expected 1: $(cat "$dir/err")"
    [[ $(wc -l <"$dir/err") == 1 ]] || fail "$line: stderr is not one line: $(cat "$dir/err")"
    grep -q '^cantorel: no display to show the window on: ' "$dir/err" && grep -qF -- "$named" "$dir/err" \
        || fail "$line: the line does not name $named: $(cat "$dir/err")"
    [[ ! -s $dir/out ]] || fail "$line: output on stdout"
    ! ls "$dir/app" | grep -q '^core' || fail "$line: a core dump"
    [[ ! -e $dir/app/cantorel.ini ]] || fail "$line: a settings file was written"
    echo "$line: $(cat "$dir/err")"
done
echo "PASS"
