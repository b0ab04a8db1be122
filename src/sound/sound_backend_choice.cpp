/*
 * Decides which sound backend to use and what to log about it. ChooseSoundBackend works only from
 * its arguments, with the probe's answer passed in, while PipeWireServerAnswers reads the
 * environment and tries a connection to the server's local socket.
 */
#include "sound/sound_backend_choice.h"

#include "base/file_descriptor.h"
#include "identity/app_identity.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

TSoundBackendChoice ChooseSoundBackend(const char *forced, bool pipewireAnswers)
{
    // A std::string must not be built from a null pointer; unset and empty then take the same
    // path.
    const std::string wish = forced ? forced : "";
    if (wish.empty())
        return {pipewireAnswers ? TSoundBackend::PipeWire : TSoundBackend::Pulse, {}};
    if (wish == "pipewire") {
        if (pipewireAnswers)
            return {TSoundBackend::PipeWire, {}};
        return {TSoundBackend::None,
                CANTOREL_LOG_PREFIX "CANTOREL_SOUND=pipewire, but no PipeWire server answers; the game plays on in silence."};
    }
    // Taken without a look at pipewireAnswers, and without a line to log.
    if (wish == "pulse")
        return {TSoundBackend::Pulse, {}};
    if (wish == "none")
        return {TSoundBackend::None, CANTOREL_LOG_PREFIX "sound is off (CANTOREL_SOUND=none)."};
    // Named back only when it is a plain short word: anything else could
    // carry bytes that a terminal takes for commands, or run on for pages.
    const bool plain = wish.size() <= 20 && std::all_of(wish.begin(), wish.end(), [](unsigned char c) {
                           // Explicit ranges keep the test to ASCII whatever the locale. So "alsa"
                           // is quoted in the message, while a value with a space or an escape
                           // byte leaves only the variable's name.
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
                       });
    const std::string named = plain ? "CANTOREL_SOUND=" + wish : std::string("CANTOREL_SOUND");
    return {TSoundBackend::None, CANTOREL_LOG_PREFIX + named + " is not one of pipewire, pulse, none; the game plays on in silence."};
}

bool PipeWireServerAnswers()
{
    const char *remote = std::getenv("PIPEWIRE_REMOTE");
    std::string path;
    // An absolute remote is the whole socket path; otherwise it is a name within the runtime
    // directory. With only XDG_RUNTIME_DIR=/run/user/1000 set, the path is
    // /run/user/1000/pipewire-0.
    if (remote && remote[0] == '/') {
        path = remote;
    } else {
        const char *dir = std::getenv("PIPEWIRE_RUNTIME_DIR");
        if (!dir || !*dir)
            dir = std::getenv("XDG_RUNTIME_DIR");
        if (!dir || !*dir)
            return false;
        path = std::string(dir) + "/" + (remote && *remote ? remote : "pipewire-0");
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Equal length is refused as well, because the copy below includes the terminating zero. A cut
    // path would name another socket.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // A listening local socket takes the connection at once, or refuses it.
    const TFileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return false;
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return true;
    return errno == EAGAIN; // a full backlog: busy, but there
}
