# The scripts that start the tests' private sound servers, for the suites,
# the end-to-end tests and the benchmarks.

# Compiles the scripts' paths into a target that starts the servers itself
# (private_servers.h runs them).
function(cantorel_use_private_servers target)
    target_compile_definitions(${target} PRIVATE
        CANTOREL_PRIVATE_PULSE="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/private_pulse.sh"
        CANTOREL_PRIVATE_PIPEWIRE="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/private_pipewire.sh")
endfunction()

# The end-to-end tests hand the PulseAudio script on in their environment.
set(CANTOREL_PRIVATE_PULSE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/private_pulse.sh)
