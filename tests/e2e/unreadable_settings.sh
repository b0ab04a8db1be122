#!/usr/bin/env bash
# The real program with a settings file it cannot read (a directory, a link
# to itself, a file of 100 MB, a file without read permission): one line at
# start-up names the file and the reason and says the defaults are used;
# SIGTERM's close names the read as the reason nothing was written, ends
# with status 1, and the file is as it was. Needs no display and no sound
# server: Qt's offscreen platform, sound off. Run as root, the program runs
# as nobody, to whom a file of mode 000 is unreadable.
#   unreadable_settings.sh PROGRAM
set -euo pipefail
program=${1:?program}
dir=$(mktemp -d "${TMPDIR:-/tmp}/cantorel-unreadable.XXXXXX")
pid=
trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; chmod -R u+rwX "$dir" 2>/dev/null; rm -rf "$dir"' EXIT
chmod 711 "$dir"
fail() { echo "FAIL: $*" >&2; exit 1; }

as_user=()
if ((EUID == 0)); then
    drop=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    if "${drop[@]}" true 2>/dev/null; then
        as_user=("${drop[@]}")
    fi
fi

for kind in directory loop large unreadable; do
    if ((EUID == 0)) && ((${#as_user[@]} == 0)); then
        [[ $kind == unreadable ]] && { echo "$kind: SKIP: no unprivileged user to run as"; continue; }
    fi
    here=$dir/$kind
    mkdir -p "$here/app" "$here/home" "$here/runtime"
    chmod 700 "$here/runtime"
    cp "$program" "$here/app/cantorel"
    ini=$here/app/cantorel.ini
    case $kind in
        directory) mkdir "$ini"; reason='Is a directory' ;;
        loop) ln -s cantorel.ini "$ini"; reason='Too many levels of symbolic links' ;;
        large)
            printf '[Position]\nLeft=10\nTop=10\nWidth=700\nHeight=400\n' >"$ini"
            truncate -s 100M "$ini"
            reason='Larger than 1 MiB' ;;
        unreadable)
            printf '[Options]\nKeyCount=5\n' >"$ini"
            chmod 000 "$ini"
            reason='Permission denied' ;;
    esac
    ((${#as_user[@]} == 0)) || chown -R --no-dereference nobody:nogroup "$here"
    before=$(stat -c '%F %s %a' "$ini"; [[ -f $ini ]] && cksum <"$ini" || true)

    (cd "$here" && exec "${as_user[@]}" env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME \
        QT_QPA_PLATFORM=offscreen CANTOREL_SOUND=none HOME="$here/home" XDG_RUNTIME_DIR="$here/runtime" \
        "$here/app/cantorel" >"$here/out" 2>"$here/err") &
    pid=$!
    said="cantorel: unable to read $ini: $reason; the default settings are used, and the file is left as it is"
    # The line comes with the window's first show, once the signals are handled.
    for _ in $(seq 200); do
        grep -qF -- "$said" "$here/err" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -qxF -- "$said" "$here/err" || fail "$kind: no start-up line: $(cat "$here/err")"
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    pid=
    [[ $status == 1 ]] || fail "$kind: exit status $status, expected 1: $(cat "$here/err")"
    [[ $(grep -c 'unable to read' "$here/err") == 1 ]] || fail "$kind: not said once: $(cat "$here/err")"
    closed="cantorel: unable to write to $ini, as it could not be read: $reason"
    grep -qxF -- "$closed" "$here/err" || fail "$kind: the close does not name the read: $(cat "$here/err")"
    after=$(stat -c '%F %s %a' "$ini"; [[ -f $ini ]] && cksum <"$ini" || true)
    [[ $after == "$before" ]] || fail "$kind: the file changed: $before -> $after"
    [[ $(ls "$here/app") == $'cantorel\ncantorel.ini' ]] || fail "$kind: left in the folder: $(ls "$here/app")"
    echo "$kind${as_user:+ (as nobody)}: $(grep -F 'unable to' "$here/err" | tr '\n' '|')"
done
echo "PASS"
