#!/usr/bin/env bash
# The e2e session's sound-server hook for a private PipeWire: the same
# interface as tests/support/private_pulse.sh (start prints the PulseAudio
# address, which the recorder uses), with PipeWire's PulseAudio service.
#   pipewire_server.sh start DIR [OWNER_PID] | stop DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pw=$here/../../tests/support/private_pipewire.sh
case ${1:?start or stop} in
start)
    run=$("$pw" start "$2" "${3:-}" pulse)
    echo "unix:$run/pulse/native"
    ;;
stop) "$pw" stop "$2" ;;
esac
