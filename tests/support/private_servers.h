#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

// Private sound servers, each with a null sink "cantorel_null" and
// everything it writes in a folder of its own, started by private_pulse.sh
// and private_pipewire.sh in this folder (private_servers.cmake compiles
// their paths into a suite marked SOUND_SERVER, or a benchmark); and a
// recording of that sink's monitor.
class TPrivateServer {
public:
    TPrivateServer(QString script, QString dir, QStringList extra = {})
        : FScript(std::move(script))
        , FDir(std::move(dir))
        , FExtra(std::move(extra))
    {
    }
    virtual ~TPrivateServer() { Stop(); }

    // Points this process's sound clients at the server, running or not, and
    // at nothing else.
    virtual void UseIt() const = 0;

    bool Start()
    {
        if (FRunning)
            return true;
        QProcess p;
        p.start(FScript, QStringList{"start", FDir, QString::number(QCoreApplication::applicationPid())} + FExtra);
        p.waitForFinished(20000);
        FRunning = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!FRunning)
            qWarning("%s", p.readAllStandardError().constData());
        return FRunning;
    }

    void Stop()
    {
        if (!FRunning)
            return;
        QProcess::execute(FScript, {"stop", FDir});
        FRunning = false;
    }

protected:
    const QString FScript;
    const QString FDir;
    const QStringList FExtra;
    bool FRunning = false;
};

// A sink other than the tests' 48 kHz mono float: "FORMAT/RATE/CHANNELS"
// as PulseAudio names them, e.g. "s16le/44100/2"; for PulseAudio also
// "default", what it loads without a card.
inline QStringList SinkOption(const QString &sink) { return sink.isEmpty() ? QStringList{} : QStringList{"sink=" + sink}; }

class TPrivatePulse : public TPrivateServer {
public:
    explicit TPrivatePulse(const QString &dir, const QString &sink = {})
        : TPrivateServer(CANTOREL_PRIVATE_PULSE, dir, SinkOption(sink))
    {
    }
    ~TPrivatePulse() override { Stop(); }
    static bool Installed() { return !QStandardPaths::findExecutable("pulseaudio").isEmpty(); }
    void UseIt() const override
    {
        qputenv("PULSE_SERVER", ("unix:" + FDir + "/native").toLocal8Bit());
        qputenv("PIPEWIRE_RUNTIME_DIR", (FDir + "/no-pipewire").toLocal8Bit());
        qunsetenv("PIPEWIRE_REMOTE");
    }
};

// With its PulseAudio service: the monitor is recorded through it, and the
// PulseAudio client can be tried on it.
class TPrivatePipeWire : public TPrivateServer {
public:
    explicit TPrivatePipeWire(const QString &dir, const QString &sink = {})
        : TPrivateServer(CANTOREL_PRIVATE_PIPEWIRE, dir, QStringList{"pulse"} + SinkOption(sink))
    {
    }
    ~TPrivatePipeWire() override { Stop(); }
    static bool Installed()
    {
        for (const char *tool : {"pipewire", "wireplumber", "pipewire-pulse", "pw-metadata"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return false;
        return true;
    }
    void UseIt() const override
    {
        qputenv("PULSE_SERVER", ("unix:" + FDir + "/run/pulse/native").toLocal8Bit());
        qputenv("PIPEWIRE_RUNTIME_DIR", (FDir + "/run").toLocal8Bit());
        qunsetenv("PIPEWIRE_REMOTE");
    }
    // Asks the graph for a setting, as another program would (pw-metadata).
    void SetGraph(const char *key, int value) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PIPEWIRE_RUNTIME_DIR", FDir + "/run");
        p.setProcessEnvironment(env);
        p.start("pw-metadata", {"-n", "settings", "0", key, QString::number(value)});
        p.waitForFinished(5000);
    }
};

// Both servers, each that is installed, in one temporary folder: for the
// suites that play the same cases through each server in turn.
class TBothServers {
protected:
    // False where the folder or an installed server would not start; each
    // server left out is null.
    bool StartInstalled()
    {
        if (!FDir.isValid()) {
            qWarning("no temporary folder: %s", qPrintable(FDir.errorString()));
            return false;
        }
        if (TPrivatePulse::Installed()) {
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

    QTemporaryDir FDir;
    std::unique_ptr<TPrivatePulse> FPulse;
    std::unique_ptr<TPrivatePipeWire> FPipeWire;
};

class TMonitorRecording {
public:
    static constexpr int Rate = 48000;

    // Returns once samples flow: a sink that was idle starts with a large
    // latency, and the first note must not fall into that. Without
    // `waitForFlow`, once the recorder is connected: for what a program
    // meets at its start.
    bool Start(const QString &file, bool waitForFlow = true)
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
                if (!list.readAllStandardOutput().trimmed().isEmpty())
                    return true;
                if (t.elapsed() > 10000 || FRec.state() != QProcess::Running)
                    return false;
                QThread::msleep(10);
            }
        }
        while (QFileInfo(FPath).size() < 4800 * qint64(sizeof(float))) {
            if (t.elapsed() > 10000 || FRec.state() != QProcess::Running)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    std::vector<float> Stop()
    {
        // A recorder that a busy machine kept waiting holds the end of the
        // recording still unread: let it run once more before it is ended.
        const qint64 had = QFileInfo(FPath).size();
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
        std::vector<float> x(std::size_t(bytes.size()) / sizeof(float));
        std::memcpy(x.data(), bytes.constData(), x.size() * sizeof(float));
        return x;
    }

private:
    QProcess FRec;
    QString FPath;
};
