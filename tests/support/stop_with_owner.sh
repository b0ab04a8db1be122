# Sourced by the private servers' scripts and the end-to-end session. A
# process is named by its ID, PID:START (see guard.py), so that nothing here
# signals a PID that has since passed to an unrelated process.
#   process_id PID                  prints PID's ID; fails once it has gone
#   stop_with_owner OWNER GRACE ID...
#                                   a watcher that ends those processes once
#                                   OWNER has ended; prints its ID. It ends
#                                   by itself when they have all ended.
#   end_processes GRACE ID...       SIGTERM, SIGKILL after GRACE seconds;
#                                   status 3 when SIGKILL was needed
GUARD=${GUARD:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/guard.py}

process_id() {
    local stat
    { read -r stat </proc/"$1"/stat; } 2>/dev/null || return 1
    # Field 22; the fields after the command name's last ")" start at 3.
    stat=${stat##*) }
    # shellcheck disable=SC2086
    set -- "$1" $stat
    echo "$1:${21}"
}

stop_with_owner() {
    /usr/bin/python3 "$GUARD" watch "$@" </dev/null
}

end_processes() {
    /usr/bin/python3 "$GUARD" end "$@" </dev/null
}
