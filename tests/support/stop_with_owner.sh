# Sourced by the private servers' scripts.
#   stop_with_owner OWNER_PID PID...   ends the PIDs once OWNER_PID has ended
# The watcher runs in a session of its own, so that killing the owner's
# process group leaves it to stop the servers; a zombie owner counts as gone.
stop_with_owner() {
    local owner=$1
    shift
    setsid bash -c 'while kill -0 "$0" 2>/dev/null && [[ $(ps -o stat= -p "$0") != Z* ]]; do sleep 1; done
        kill "$@" 2>/dev/null' "$owner" "$@" >/dev/null 2>&1 </dev/null &
}
