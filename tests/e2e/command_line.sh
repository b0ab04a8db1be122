#!/usr/bin/env bash
# The command line of the real program with no display at all: --help and
# --version answer on stdout with status 0, --settings-path prints the file
# beside the program, and a wrong argument gets one line on stderr naming it
# and pointing at --help, with status 2. None of them writes anything.
#   command_line.sh PROGRAM VERSION
set -euo pipefail
program=${1:?program}
version=${2:?version}
dir=$(mktemp -d "${TMPDIR:-/tmp}/cantorel-cli.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/app" "$dir/home"
cp "$program" "$dir/app/cantorel"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the copy without a display or a sound server to reach; sets status.
run() {
    status=0
    (cd "$dir" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_CONFIG_HOME \
        HOME="$dir/home" PULSE_SERVER="unix:$dir/none" PIPEWIRE_REMOTE="$dir/none" \
        "$dir/app/cantorel" "$@" >"$dir/out" 2>"$dir/err") || status=$?
}

for option in --help -h; do
    run "$option"
    [[ $status == 0 ]] || fail "$option: exit status $status: $(cat "$dir/err")"
    [[ ! -s $dir/err ]] || fail "$option: stderr: $(cat "$dir/err")"
    head -n 1 "$dir/out" | grep -qx 'Usage: cantorel \[options\]' || fail "$option: $(cat "$dir/out")"
    for listed in '-h, --help' '-v, --version' '--settings-path'; do
        grep -qe "$listed" "$dir/out" || fail "$option does not list $listed: $(cat "$dir/out")"
    done
done
echo "--help: $(wc -l <"$dir/out") lines"

for option in --version -v; do
    run "$option"
    [[ $status == 0 && ! -s $dir/err ]] || fail "$option: exit status $status: $(cat "$dir/err")"
    [[ $(cat "$dir/out") == "cantorel $version" ]] || fail "$option printed: $(cat "$dir/out")"
done
echo "--version: $(cat "$dir/out")"

# Beside the program, in a folder it may write to; printing it creates nothing.
run --settings-path
[[ $status == 0 && ! -s $dir/err ]] || fail "--settings-path: exit status $status: $(cat "$dir/err")"
[[ $(cat "$dir/out") == "$dir/app/cantorel.ini" ]] || fail "--settings-path printed: $(cat "$dir/out")"
echo "--settings-path: $(cat "$dir/out")"

# Each case: the arguments, and what the one line must name.
cases=(
    "--frobnicate|unknown option '--frobnicate'"
    "-x|unknown option '-x'"
    "melody.txt|unexpected argument 'melody.txt'"
    "--version extra|unexpected argument 'extra'"
    "-platform|missing value after '-platform'"
)
for row in "${cases[@]}"; do
    IFS='|' read -r line named <<<"$row"
    read -ra args <<<"$line"
    run "${args[@]}"
    [[ $status == 2 ]] || fail "$line: exit status $status, expected 2"
    [[ ! -s $dir/out ]] || fail "$line: output on stdout: $(cat "$dir/out")"
    [[ $(wc -l <"$dir/err") == 1 ]] || fail "$line: stderr is not one line: $(cat "$dir/err")"
    grep -qF "$named" "$dir/err" && grep -qF -- "--help" "$dir/err" \
        || fail "$line: the line does not name it and point at --help: $(cat "$dir/err")"
    echo "$line: $(cat "$dir/err")"
done

# Bytes as typed, escaped where they are not UTF-8; a huge option cut short.
long=--$(head -c 130998 /dev/zero | tr '\0' x)
for row in $'--fr\xffob|unknown option \'--fr\\xFFob\'' "$long|unknown option '--${long:2:77}…'"; do
    arg=${row%%|*} named=${row#*|}
    run "$arg"
    [[ $status == 2 && ! -s $dir/out ]] || fail "${named:0:40}: exit status $status"
    [[ $(wc -l <"$dir/err") == 1 && $(wc -c <"$dir/err") -lt 200 ]] \
        || fail "${named:0:40}: not one short line: $(head -c 300 "$dir/err")"
    grep -qF -- "$named" "$dir/err" || fail "expected $named: $(cat "$dir/err")"
    echo "$(wc -c <"$dir/err") bytes: $(cat "$dir/err")"
done

leftover=$(find "$dir" -mindepth 1 -not -path "$dir/app" -not -path "$dir/app/cantorel" \
    -not -path "$dir/home" -not -name out -not -name err)
[[ -z $leftover ]] || fail "written: $leftover"
echo "PASS"
