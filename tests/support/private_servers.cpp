/*
 * Starts and stops sound servers by running a script for each, points this process's sound clients
 * at one of them through environment variables, and records the null sink's monitor with parec.
 * Start() runs the script with "start" and Stop() runs it with "stop" and the same folder, so that
 * folder is what ties the two calls together. The recorder and pactl are child processes that
 * inherit this environment, so UseIt() has to come before TMonitorRecording::Start(). The
 * recording goes through a file, whose growing size tells both Start() and Stop() how far parec
 * has come.
 */
#include "private_servers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <cstring>

// CANTOREL_PRIVATE_PULSE and CANTOREL_PRIVATE_PIPEWIRE, the scripts' paths,
// come from this folder's CMakeLists.txt.

TPrivateServer::TPrivateServer(QString script, QString dir, QStringList extra)
    : FScript(std::move(script))
    , FDir(std::move(dir))
    , FExtra(std::move(extra))
{
}

// Stop() is not virtual and uses only this base class's members, so it still works here, after the
// derived part is gone.
TPrivateServer::~TPrivateServer() { Stop(); }

bool TPrivateServer::Start()
{
    if (FRunning)
        return true;
    QProcess p;
    // For a TPrivatePipeWire with the sink "s16le/48000/2" the arguments are: start, the folder,
    // this process's id, pulse, sink=s16le/48000/2.
    p.start(FScript, QStringList{"start", FDir, QString::number(QCoreApplication::applicationPid())} + FExtra);
    p.waitForFinished(20000);
    FRunning = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!FRunning)
        qWarning("%s", p.readAllStandardError().constData());
    return FRunning;
}

void TPrivateServer::Stop()
{
    if (!FRunning)
        return;
    QProcess::execute(FScript, {"stop", FDir});
    FRunning = false;
}

// An empty name adds no argument at all, rather than an empty "sink=".
QStringList SinkOption(const QString &sink) { return sink.isEmpty() ? QStringList{} : QStringList{"sink=" + sink}; }

TPrivatePulse::TPrivatePulse(const QString &dir, const QString &sink)
    : TPrivateServer(CANTOREL_PRIVATE_PULSE, dir, SinkOption(sink))
{
}

bool TPrivatePulse::Installed() { return !QStandardPaths::findExecutable("pulseaudio").isEmpty(); }

void TPrivatePulse::UseIt() const
{
    // Set in this process and inherited by the children it starts later; a client that is already
    // connected stays where it is.
    qputenv("PULSE_SERVER", ("unix:" + FDir + "/native").toLocal8Bit());
    // A folder without a PipeWire socket, so that a PipeWire client does not find the desktop's
    // server instead.
    qputenv("PIPEWIRE_RUNTIME_DIR", (FDir + "/no-pipewire").toLocal8Bit());
    qunsetenv("PIPEWIRE_REMOTE");
}

TPrivatePipeWire::TPrivatePipeWire(const QString &dir, const QString &sink)
    : TPrivateServer(CANTOREL_PRIVATE_PIPEWIRE, dir, QStringList{"pulse"} + SinkOption(sink))
{
}

bool TPrivatePipeWire::Installed()
{
    // The PulseAudio service is needed for recording the monitor, and pw-metadata for SetGraph().
    for (const char *tool : {"pipewire", "wireplumber", "pipewire-pulse", "pw-metadata"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

void TPrivatePipeWire::UseIt() const
{
    qputenv("PULSE_SERVER", ("unix:" + FDir + "/run/pulse/native").toLocal8Bit());
    qputenv("PIPEWIRE_RUNTIME_DIR", (FDir + "/run").toLocal8Bit());
    qunsetenv("PIPEWIRE_REMOTE");
}

void TPrivatePipeWire::SetGraph(const char *key, int value) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child's environment is changed, so this reaches the private graph even when UseIt()
    // points elsewhere.
    env.insert("PIPEWIRE_RUNTIME_DIR", FDir + "/run");
    p.setProcessEnvironment(env);
    p.start("pw-metadata", {"-n", "settings", "0", key, QString::number(value)});
    p.waitForFinished(5000);
}

// A server that is not installed is no failure: with neither installed this returns true and both
// pointers stay null.
bool TBothServers::StartInstalled()
{
    if (!FDir.isValid()) {
        qWarning("no temporary folder: %s", qPrintable(FDir.errorString()));
        return false;
    }
    if (TPrivatePulse::Installed()) {
        // FDir is declared before the server pointers and so is destroyed after them: each server
        // is stopped while its folder still exists.
        FPulse = std::make_unique<TPrivatePulse>(FDir.filePath("pulse"));
        if (!FPulse->Start())
            return false;
    }
    if (TPrivatePipeWire::Installed()) {
        FPipeWire = std::make_unique<TPrivatePipeWire>(FDir.filePath("pw"));
        if (!FPipeWire->Start())
            return false;
    }
    return true;
}

bool TMonitorRecording::Start(const QString &file, bool waitForFlow)
{
    FPath = file;
    QFile::remove(FPath);
    FRec.setStandardOutputFile(FPath); // a pipe would fill while the test sleeps
    FRec.start("parec", {"--device=cantorel_null.monitor", "--format=float32le", "--rate=48000",
                         "--channels=1", "--raw", "--latency-msec=5"});
    if (!FRec.waitForStarted(5000))
        return false;
    QElapsedTimer t;
    t.start();
    if (!waitForFlow) {
        // Connected: the server lists it.
        for (;;) {
            QProcess list;
            list.start("pactl", {"list", "short", "source-outputs"});
            list.waitForFinished(5000);
            // Any recorder in the list counts, so nothing else may be recording from this server.
            if (!list.readAllStandardOutput().trimmed().isEmpty())
                return true;
            if (t.elapsed() > 10000 || FRec.state() != QProcess::Running)
                return false;
            QThread::msleep(10);
        }
    }
    // 4800 mono floats are 19200 bytes, a tenth of a second at 48 kHz.
    while (QFileInfo(FPath).size() < 4800 * qint64(sizeof(float))) {
        if (t.elapsed() > 10000 || FRec.state() != QProcess::Running)
            return false;
        QThread::msleep(20);
    }
    return true;
}

std::vector<float> TMonitorRecording::Stop()
{
    // A recorder that a busy machine kept waiting holds the end of the
    // recording still unread: let it run once more before it is ended.
    const qint64 had = QFileInfo(FPath).size();
    // Waits for 480 more samples (1920 bytes, 10 ms), but no longer than two seconds.
    QElapsedTimer t;
    t.start();
    while (FRec.state() == QProcess::Running && QFileInfo(FPath).size() < had + Rate / 100 * qint64(sizeof(float))
           && t.elapsed() < 2000)
        QThread::msleep(5);
    FRec.terminate();
    FRec.waitForFinished(5000);
    QFile f(FPath);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    // The division drops a sample cut off at the end: 10 bytes give two floats, and 8 bytes are
    // copied.
    std::vector<float> x(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(x.data(), bytes.constData(), x.size() * sizeof(float));
    return x;
}

// An unknown server name gives null as well.
std::unique_ptr<TPrivateServer> MakePrivateServer(const QString &server, const QString &dir, const QString &sink)
{
    if (server == "pipewire" && TPrivatePipeWire::Installed())
        return std::make_unique<TPrivatePipeWire>(dir, sink);
    if (server == "pulseaudio" && TPrivatePulse::Installed())
        return std::make_unique<TPrivatePulse>(dir, sink);
    return nullptr;
}
