#!/usr/bin/env bash
# The sound server's client library present but broken (here an empty file
# of its name found first): the program says once that it plays in silence,
# plays the game on, and ends as usual.
#   no_client_library.sh PROGRAM SERVER     (SERVER: pulse or pipewire)
set -euo pipefail
source "$(dirname "$0")/session.sh"
server=${2:?server}
e2e_begin "${1:?program}" xvfb "$server"
case $server in
    pulse) soname=libpulse.so.0 ;;
    pipewire) soname=libpipewire-0.3.so.0 ;;
    *) e2e_fail "no server called $server" ;;
esac
ini=$E2E_DIR/app/cantorel.ini
cp "$E2E_HERE/fixtures/five_keys.ini" "$ini"
mkdir "$E2E_DIR/broken"
: >"$E2E_DIR/broken/$soname"
# The MIDI input would need the same library: off, so that one line is its.
printf 'MidiInput=0\n' >>"$ini"

LD_LIBRARY_PATH=$E2E_DIR/broken e2e_launch
xdotool key --window "$E2E_WINDOW" 3
sleep 1
kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "the program did not end on SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS after SIGTERM: $(cat "$E2E_DIR/app.log")"
said=$(grep -c . "$E2E_DIR/app.log" || true)
grep -q "no sound (.*$soname.*); the game plays on in silence\.$" "$E2E_DIR/app.log" \
    || e2e_fail "no line about the silence: $(cat "$E2E_DIR/app.log")"
[[ $said == 1 ]] || e2e_fail "expected one line on stderr: $(cat "$E2E_DIR/app.log")"
"$PY" "$E2E_HERE/ini_check.py" "$ini" Options.KeyCount=5 || e2e_fail "settings file after SIGTERM"
echo "PASS"
