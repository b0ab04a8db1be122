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
# a lone '--'), and what the line must name. A value from outside is shown
# escaped, as the bytes of a terminal's command would otherwise reach it,
# and cut short.
long=$(head -c 9999 /dev/zero | tr '\0' x)
cut=$(head -c 78 /dev/zero | tr '\0' x)…
cases=(
    "--|neither DISPLAY nor WAYLAND_DISPLAY is set"
    "DISPLAY=:$free --|the X display ':$free'"
    "-- -display :$free|the X display ':$free'"
    "-- -platform bogus|Qt's platform 'bogus'"
    "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=nowhere --|the Wayland display 'nowhere'"
    "DISPLAY=:$free"$'\x1b]0;x\x07'" --|the X display ':$free\x1B]0;x\x07'"
    "DISPLAY=:$long --|the X display ':$cut'"
    "-- -display :$long|the X display ':$cut'"
    "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=$long --|the Wayland display 'x$cut'"
    "-- -platform "$'\x9b\xc2\x9b\x1b[2J'"|Qt's platform '\x9B\xC2\x9B\x1B[2J'"
    "QT_QPA_PLATFORM=x$long --|Qt's platform 'x$cut'"
    "-- -platform a;b;a;c;d;e;f|Qt's platform 'a' or Qt's platform 'b' or Qt's platform 'c' or Qt's platform 'd' or 2 more"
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
    what=${line:0:60}
    [[ $status != 137 ]] || fail "$what: still running after 30 s: $(head -c 300 "$dir/err")"
    [[ $status == 1 ]] || fail "$what: exit status $status, expected 1: $(head -c 300 "$dir/err")"
    [[ $(wc -l <"$dir/err") == 1 ]] || fail "$what: stderr is not one line: $(head -c 300 "$dir/err")"
    # No control character, C1 ones included, and nothing that is not UTF-8.
    ! head -c -1 "$dir/err" | LC_ALL=C grep -qaP '[\x00-\x1f\x7f]|\xc2[\x80-\x9f]' \
        && head -c -1 "$dir/err" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 \
        || fail "$what: control bytes reach the terminal: $(head -c 300 "$dir/err" | od -c | head)"
    (($(wc -c <"$dir/err") < 600)) || fail "$what: a line of $(wc -c <"$dir/err") bytes"
    grep -q '^cantorel: no display to show the window on: ' "$dir/err" && grep -qF -- "$named" "$dir/err" \
        || fail "$what: the line does not name $named: $(head -c 300 "$dir/err")"
    [[ ! -s $dir/out ]] || fail "$what: output on stdout"
    ! ls "$dir/app" | grep -q '^core' || fail "$what: a core dump"
    [[ ! -e $dir/app/cantorel.ini ]] || fail "$what: a settings file was written"
    echo "${what@Q}: $(cat "$dir/err")"
done
echo "PASS"
