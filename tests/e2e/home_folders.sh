#!/usr/bin/env bash
# Where the installed program keeps its settings in odd environments, by the
# XDG base directory rules: a relative XDG_CONFIG_HOME or XDG_DATA_HOME is
# ignored, not taken from the current folder; without a usable HOME the
# home is the password database's; with no home at all (a user the
# database does not know) nothing is kept, one line says so, and nothing
# lands in the root folder. --settings-path and a start and close agree.
#   home_folders.sh PROGRAM
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
chmod 755 "$E2E_DIR"

# Run from its own prefix, as installed: the settings are never beside it.
prefix=$E2E_DIR/prefix
mkdir -p "$prefix/bin" "$prefix/share/applications" "$E2E_DIR/cwd"
chmod 777 "$E2E_DIR/cwd"
cp "$E2E_APP" "$prefix/bin/cantorel"
: >"$prefix/share/applications/org.example.cantorel.desktop"
E2E_APP=$prefix/bin/cantorel
home=$E2E_DIR/home
pw_home=$(getent passwd "$(id -u)" | cut -d: -f6)

# A user the password database does not know: root becomes one, others map
# one in a namespace of their own.
stranger=()
free_uid=54321
while getent passwd "$free_uid" >/dev/null; do free_uid=$((free_uid + 1)); done
if ((EUID == 0)) && setpriv --reuid="$free_uid" --regid="$free_uid" --clear-groups true 2>/dev/null; then
    stranger=(setpriv --reuid="$free_uid" --regid="$free_uid" --clear-groups)
elif unshare --user --map-user="$free_uid" --map-group="$free_uid" true 2>/dev/null; then
    stranger=(unshare --user --map-user="$free_uid" --map-group="$free_uid")
fi
# Its own run-time folder, which Qt wants to be its own.
stranger_runtime=$XDG_RUNTIME_DIR
if [[ ${stranger[0]:-} == setpriv ]]; then
    stranger_runtime=$E2E_DIR/runtime-stranger
    mkdir -m 700 "$stranger_runtime"
    chown "$free_uid:$free_uid" "$stranger_runtime"
fi
[[ -n ${stranger[*]} ]] || echo "no home at all: SKIP: cannot run as a user without a password entry"
as_stranger=${stranger[*]:+stranger}

# Becomes the program, run from the scratch folder as WHO (me or stranger)
# with HOME and the two variables as given ('-' unsets), then ARGS.
run() {
    local who=$1 h=$2 config=$3 data=$4
    shift 4
    local unset=(-u HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME) set=()
    [[ $h == - ]] || set+=(HOME="$h")
    [[ $config == - ]] || set+=(XDG_CONFIG_HOME="$config")
    [[ $data == - ]] || set+=(XDG_DATA_HOME="$data")
    local as=()
    [[ $who == me ]] || as=("${stranger[@]}" env XDG_RUNTIME_DIR="$stranger_runtime")
    cd "$E2E_DIR/cwd"
    exec "${as[@]}" env "${unset[@]}" "${set[@]}" CANTOREL_SOUND=none "$E2E_APP" "$@"
}

nowhere_line="cantorel: nowhere to keep the settings: HOME is not set, the password database gives no home for this user, and XDG_CONFIG_HOME 'conf' is not an absolute path; this run's settings are not kept"
# --settings-path: who, HOME, XDG_CONFIG_HOME, what it prints ('' for nothing), the line on stderr.
cases=(
    "me|$home|-|$home/.config/cantorel/cantorel.ini|"
    "me|$home|conf|$home/.config/cantorel/cantorel.ini|"
    "me|$home|$E2E_DIR/conf|$E2E_DIR/conf/cantorel/cantorel.ini|"
    "me|-|-|$pw_home/.config/cantorel/cantorel.ini|"
    "me|home|-|$pw_home/.config/cantorel/cantorel.ini|"
    "me|/|-|$pw_home/.config/cantorel/cantorel.ini|"
    "me|-|$E2E_DIR/conf|$E2E_DIR/conf/cantorel/cantorel.ini|"
)
[[ -n $as_stranger ]] && cases+=(
    "stranger|-|conf||$nowhere_line"
    "stranger|-|$E2E_DIR/conf|$E2E_DIR/conf/cantorel/cantorel.ini|"
)
for row in "${cases[@]}"; do
    IFS='|' read -r who h config printed said <<<"$row"
    status=0
    (run "$who" "$h" "$config" - --settings-path) >"$E2E_DIR/out" 2>"$E2E_DIR/err" || status=$?
    what="$who, HOME=$h, XDG_CONFIG_HOME=$config"
    [[ $(cat "$E2E_DIR/out") == "$printed" ]] || e2e_fail "$what: printed '$(cat "$E2E_DIR/out")', not '$printed'"
    [[ $(cat "$E2E_DIR/err") == "$said" ]] || e2e_fail "$what: said '$(cat "$E2E_DIR/err")', not '$said'"
    [[ $status == "$([[ -n $printed ]] && echo 0 || echo 1)" ]] || e2e_fail "$what: exit status $status"
    echo "--settings-path, $what: ${printed:-$said}"
done
[[ -z $(ls -A "$E2E_DIR/cwd") ]] || e2e_fail "written to the current folder: $(ls -A "$E2E_DIR/cwd")"

# A start and a SIGTERM's close: who, HOME, the two variables, where the
# settings file must be ('' for nowhere), the exit status, which is 1 when
# the settings could not be kept, as for a file that cannot be written, and
# the line said.
declare -A lines=(
    [none]=
    [both]="cantorel: nowhere to keep the settings and scores: HOME is not set, the password database gives no home for this user, XDG_CONFIG_HOME 'conf' is not an absolute path, and XDG_DATA_HOME 'data' is not an absolute path; this run's settings and scores are not kept"
    [scores]="cantorel: nowhere to keep the scores: HOME is the root folder, the password database gives no home for this user, and XDG_DATA_HOME 'data' is not an absolute path; this run's scores are not kept"
)
marker=$E2E_DIR/marker
: >"$marker"
mkdir -m 777 "$E2E_DIR/s"
cases=("me|$home|conf|data|$home/.config/cantorel/cantorel.ini|0|none"
    "me|-|$E2E_DIR/c|$E2E_DIR/d|$E2E_DIR/c/cantorel/cantorel.ini|0|none")
[[ -n $as_stranger ]] && cases+=("stranger|-|conf|data||1|both"
    "stranger|/|$E2E_DIR/s|data|$E2E_DIR/s/cantorel/cantorel.ini|0|scores")
for row in "${cases[@]}"; do
    IFS='|' read -r who h config data ini want line <<<"$row"
    what="$who, HOME=$h, XDG_CONFIG_HOME=$config, XDG_DATA_HOME=$data"
    e2e_spawn_program run "$who" "$h" "$config" "$data"
    E2E_WINDOW=$("$PY" "$E2E_HERE/x11.py" wait-windows 1 10) || e2e_fail "$what: no main window: $(cat "$E2E_DIR/app.log")"
    kill -TERM "$E2E_PID"
    e2e_wait_exit 10 || e2e_fail "$what: still running 10 s after SIGTERM"
    [[ $E2E_STATUS == "$want" ]] || e2e_fail "$what: exit status $E2E_STATUS: $(cat "$E2E_DIR/app.log")"
    said=$(grep -vxF 'cantorel: sound is off (CANTOREL_SOUND=none).' "$E2E_DIR/app.log" || true)
    [[ $said == "${lines[$line]}" ]] || e2e_fail "$what: said '$said', not '${lines[$line]}'"
    if [[ -n $ini ]]; then
        grep -q '^Height=' "$ini" || e2e_fail "$what: no settings in $ini"
    fi
    [[ -z $(ls -A "$E2E_DIR/cwd") ]] || e2e_fail "$what: written to the current folder: $(ls -AR "$E2E_DIR/cwd")"
    rooted=$(find /.config/cantorel /.local/share/cantorel /cantorel.ini /cantorel-high-scores.csv \
        /cantorel-history.csv -newer "$marker" 2>/dev/null || true)
    [[ -z $rooted ]] || e2e_fail "$what: written under /: $rooted"
    echo "start and close, $what: ${ini:-nothing kept} (status $E2E_STATUS)"
done
echo "PASS"
