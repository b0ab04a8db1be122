# Sourced after session.sh by the tests that read the program through
# AT-SPI: a session bus of our own and the accessibility bus on it.
#   e2e_atspi_require    skips when the tools are missing (before e2e_begin)
#   e2e_atspi_begin      starts both buses; they end with the test's shell

e2e_atspi_require() {
    local tool
    for tool in dbus-daemon /usr/libexec/at-spi-bus-launcher; do
        command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
    done
    /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
        || e2e_skip "gir1.2-atspi-2.0 and python3-gi are needed"
}

e2e_atspi_begin() {
    eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 \
            | { read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address' E2E_DBUS=$pid"; })"
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_DIR/atspi.log" 2>&1 &
    E2E_ATSPI=$!
    e2e_guard "$E2E_DBUS"
    e2e_guard "$E2E_ATSPI"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}
