#include "app/display_guard.h"

#include "app/command_line.h"
#include "identity/app_identity.h"
#include "settings/file_content.h"
#include "settings/native_path.h"

#include <QList>
#include <QMutex>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// A message Qt gave while the guard held them, with copies of its context.
struct THeldMessage {
    QtMsgType Type;
    QByteArray Category, File, Function;
    int Line;
    QString Text;
};

struct TGuardState {
    QMutex Lock;
    QList<THeldMessage> Messages;
    QtMessageHandler Previous = nullptr;
    QString Tried;
    bool NamedPlatform = false;
    int SavedStderr = -1;
    int Held = -1;
};

// One guard at a time; the state outlives it, as a message from another
// thread may still be on its way in.
TGuardState State;
std::atomic<TGuardState *> Active{nullptr};

QByteArray ReadHeld(int fd)
{
    QByteArray bytes;
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

// The first thing a library wrote to stderr itself, such as the X server's
// reason for refusing us; Qt's own messages come through the handler.
QString LibraryReason(const QByteArray &held)
{
    for (const QByteArray &line : held.split('\n')) {
        const QByteArray text = line.simplified();
        if (!text.isEmpty())
            return ShownValue(text, MaxShownValue);
    }
    return {};
}

[[noreturn]] void Fail(TGuardState &state, const QString &fatal)
{
    const QByteArray held = ReadHeld(state.Held);
    if (state.SavedStderr >= 0)
        ::dup2(state.SavedStderr, 2);
    QString line = QStringLiteral(CANTOREL_LOG_PREFIX "no display to show the window on: tried ") + state.Tried;
    const QString reason = LibraryReason(held);
    if (!reason.isEmpty())
        line += QStringLiteral(" (") + reason + u')';
    // For a name Qt does not know, the names it does know.
    const QLatin1StringView known("Available platform plugins are: ");
    const qsizetype at = fatal.indexOf(known);
    if (state.NamedPlatform && at >= 0) {
        QString names = fatal.mid(at + known.size()).section(u'\n', 0, 0).trimmed();
        if (names.endsWith(u'.'))
            names.chop(1);
        line += QStringLiteral("; Qt's platforms are ") + DisplayPath(names.toUtf8());
    }
    (void)WriteAll(2, (line + u'\n').toLocal8Bit()); // nowhere to say that it failed
    // The toolkit is half made: no destructor or exit handler is safe to run.
    ::_exit(1);
}

void Hold(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    TGuardState *state = Active.load();
    if (!state)
        return;
    if (type == QtFatalMsg)
        Fail(*state, text);
    const QMutexLocker locker(&state->Lock);
    state->Messages.append({type, context.category, context.file, context.function, context.line, text});
}

// The value of Qt's option, as the bytes typed, or else the environment's.
QByteArray OptionValue(const QStringList &qtArguments, QLatin1StringView name, const char *variable)
{
    QString value;
    for (qsizetype i = 0; i + 1 < qtArguments.size(); ++i) {
        if (qtArguments[i] == name)
            value = qtArguments[++i];
    }
    return value.isEmpty() ? qgetenv(variable) : ArgumentBytes(value);
}

QString Quoted(QByteArrayView value) { return u'\'' + ShownValue(value, MaxShownValue) + u'\''; }

// The line names each platform once, and no more of them than this.
constexpr qsizetype MaxTried = 4;

} // namespace

QString DisplayTried(const QStringList &qtArguments, bool *namedPlatform)
{
    const QByteArray x11 = OptionValue(qtArguments, QLatin1StringView("-display"), "DISPLAY");
    const QString xDisplay = x11.isEmpty() ? QStringLiteral("an X display (DISPLAY is not set)")
                                           : QStringLiteral("the X display ") + Quoted(x11);
    QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (wayland.isEmpty())
        wayland = "wayland-0";
    const QString waylandDisplay = QStringLiteral("the Wayland display ") + Quoted(wayland);

    const QByteArray platforms = OptionValue(qtArguments, QLatin1StringView("-platform"), "QT_QPA_PLATFORM");
    if (namedPlatform)
        *namedPlatform = false;
    // Left to itself, Qt takes Wayland in a Wayland session and X11 elsewhere.
    if (platforms.isEmpty())
        return qgetenv("XDG_SESSION_TYPE") == "wayland" ? waylandDisplay : xDisplay;
    QStringList tried;
    qsizetype left = 0;
    for (const QByteArray &platform : platforms.split(';')) {
        const qsizetype colon = platform.indexOf(':'); // options may follow the name
        const QByteArray name = colon < 0 ? platform : platform.left(colon);
        if (name.isEmpty())
            continue;
        QString what;
        if (name == "xcb") {
            what = xDisplay;
        } else if (name.startsWith("wayland")) {
            what = waylandDisplay;
        } else {
            what = QStringLiteral("Qt's platform ") + Quoted(name);
            if (namedPlatform)
                *namedPlatform = true;
        }
        if (tried.contains(what))
            continue;
        if (tried.size() == MaxTried)
            ++left;
        else
            tried << what;
    }
    QString text = tried.join(QLatin1String(" or "));
    if (left > 0)
        text += QStringLiteral(" or %1 more").arg(left);
    return text;
}

TDisplayGuard::TDisplayGuard(const QStringList &qtArguments)
{
    TGuardState &state = State;
    state.Tried = DisplayTried(qtArguments, &state.NamedPlatform);
    // The libraries under Qt (libxcb, libwayland) write their reasons to
    // stderr themselves; a file in memory keeps them until we know the outcome.
    std::fflush(stderr);
    state.Held = ::memfd_create("cantorel-stderr", MFD_CLOEXEC);
    if (state.Held >= 0) {
        state.SavedStderr = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        if (state.SavedStderr < 0 || ::dup2(state.Held, 2) < 0) {
            if (state.SavedStderr >= 0)
                ::close(state.SavedStderr);
            ::close(state.Held);
            state.SavedStderr = state.Held = -1;
        }
    }
    Active.store(&state);
    state.Previous = qInstallMessageHandler(Hold);
    FActive = true;
}

void TDisplayGuard::End()
{
    if (!FActive)
        return;
    FActive = false;
    TGuardState &state = State;
    qInstallMessageHandler(state.Previous);
    Active.store(nullptr);
    std::fflush(stderr);
    if (state.Held >= 0) {
        const QByteArray held = ReadHeld(state.Held);
        ::dup2(state.SavedStderr, 2);
        ::close(state.SavedStderr);
        ::close(state.Held);
        state.SavedStderr = state.Held = -1;
        (void)WriteAll(2, held);
    }
    // Said now, to the handler there was before.
    QList<THeldMessage> messages;
    {
        const QMutexLocker locker(&state.Lock);
        messages.swap(state.Messages);
    }
    for (const THeldMessage &message : std::as_const(messages)) {
        const QMessageLogContext context(message.File.constData(), message.Line, message.Function.constData(),
                                         message.Category.isEmpty() ? "default" : message.Category.constData());
        qt_message_output(message.Type, context, message.Text);
    }
}
