#!/usr/bin/env bash
# Installed with cmake --install into a prefix of one's own, not the one
# configured, the program keeps its settings in $XDG_CONFIG_HOME as the
# installed package does, never beside itself, though it could write there.
#   installed_prefix.sh PROGRAM BUILD_DIR BINDIR
set -euo pipefail
source "$(dirname "$0")/session.sh"
e2e_begin "${1:?program}"
build=${2:?build dir}
bindir=${3:?bindir relative to the prefix}

prefix=$E2E_DIR/prefix
cmake --install "$build" --prefix "$prefix" >"$E2E_DIR/install.log" 2>&1 \
    || e2e_fail "cmake --install failed: $(cat "$E2E_DIR/install.log")"
E2E_APP=$prefix/$bindir/cantorel
export XDG_CONFIG_HOME=$E2E_DIR/config
ini=$XDG_CONFIG_HOME/cantorel/cantorel.ini

[[ $("$E2E_APP" --settings-path) == "$ini" ]] \
    || e2e_fail "--settings-path from $prefix/$bindir: $("$E2E_APP" --settings-path)"
e2e_launch
kill -TERM "$E2E_PID"
e2e_wait_exit 10 || e2e_fail "still running 10 s after SIGTERM"
[[ $E2E_STATUS == 0 ]] || e2e_fail "exit status $E2E_STATUS: $(cat "$E2E_DIR/app.log")"
grep -q '^Height=' "$ini" || e2e_fail "no settings in \$XDG_CONFIG_HOME: $(cat "$E2E_DIR/app.log")"
[[ ! -e $prefix/$bindir/cantorel.ini ]] || e2e_fail "settings written beside the installed program"
echo "run from $prefix/$bindir: settings in $ini"
echo "PASS"
