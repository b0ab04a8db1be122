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
class PrivateServer {
public:
    PrivateServer(QString script, QString dir, QStringList extra = {})
        : script(std::move(script))
        , dir(std::move(dir))
        , extra(std::move(extra))
    {
    }
    virtual ~PrivateServer() { stop(); }

    // Points this process's sound clients at the server, running or not, and
    // at nothing else.
    virtual void useIt() const = 0;

    bool start()
    {
        if (running)
            return true;
        QProcess p;
        p.start(script, QStringList{"start", dir, QString::number(QCoreApplication::applicationPid())} + extra);
        p.waitForFinished(20000);
        running = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!running)
            qWarning("%s", p.readAllStandardError().constData());
        return running;
    }

    void stop()
    {
        if (!running)
            return;
        QProcess::execute(script, {"stop", dir});
        running = false;
    }

protected:
    const QString script;
    const QString dir;
    const QStringList extra;
    bool running = false;
};

// A sink other than the tests' 48 kHz mono float: "FORMAT/RATE/CHANNELS"
// as PulseAudio names them, e.g. "s16le/44100/2"; for PulseAudio also
// "default", what it loads without a card.
inline QStringList SinkOption(const QString &sink) { return sink.isEmpty() ? QStringList{} : QStringList{"sink=" + sink}; }

class PrivatePulse : public PrivateServer {
public:
    explicit PrivatePulse(const QString &dir, const QString &sink = {})
        : PrivateServer(CANTOREL_PRIVATE_PULSE, dir, SinkOption(sink))
    {
    }
    ~PrivatePulse() override { stop(); }
    static bool installed() { return !QStandardPaths::findExecutable("pulseaudio").isEmpty(); }
    void useIt() const override
    {
        qputenv("PULSE_SERVER", ("unix:" + dir + "/native").toLocal8Bit());
        qputenv("PIPEWIRE_RUNTIME_DIR", (dir + "/no-pipewire").toLocal8Bit());
        qunsetenv("PIPEWIRE_REMOTE");
    }
};

// With its PulseAudio service: the monitor is recorded through it, and the
// PulseAudio client can be tried on it.
class PrivatePipeWire : public PrivateServer {
public:
    explicit PrivatePipeWire(const QString &dir, const QString &sink = {})
        : PrivateServer(CANTOREL_PRIVATE_PIPEWIRE, dir, QStringList{"pulse"} + SinkOption(sink))
    {
    }
    ~PrivatePipeWire() override { stop(); }
    static bool installed()
    {
        for (const char *tool : {"pipewire", "wireplumber", "pipewire-pulse", "pw-metadata"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return false;
        return true;
    }
    void useIt() const override
    {
        qputenv("PULSE_SERVER", ("unix:" + dir + "/run/pulse/native").toLocal8Bit());
        qputenv("PIPEWIRE_RUNTIME_DIR", (dir + "/run").toLocal8Bit());
        qunsetenv("PIPEWIRE_REMOTE");
    }
    // Asks the graph for a setting, as another program would (pw-metadata).
    void setGraph(const char *key, int value) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PIPEWIRE_RUNTIME_DIR", dir + "/run");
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
    bool startInstalled()
    {
        if (!dir.isValid()) {
            qWarning("no temporary folder: %s", qPrintable(dir.errorString()));
            return false;
        }
        if (PrivatePulse::installed()) {
            pulse = std::make_unique<PrivatePulse>(dir.filePath("pulse"));
            if (!pulse->start())
                return false;
        }
        if (PrivatePipeWire::installed()) {
            pipewire = std::make_unique<PrivatePipeWire>(dir.filePath("pw"));
            if (!pipewire->start())
                return false;
        }
        return true;
    }

    QTemporaryDir dir;
    std::unique_ptr<PrivatePulse> pulse;
    std::unique_ptr<PrivatePipeWire> pipewire;
};

class MonitorRecording {
public:
    static constexpr int Rate = 48000;

    // Returns once samples flow: a sink that was idle starts with a large
    // latency, and the first note must not fall into that. Without
    // `waitForFlow`, once the recorder is connected: for what a program
    // meets at its start.
    bool start(const QString &file, bool waitForFlow = true)
    {
        path = file;
        QFile::remove(path);
        rec.setStandardOutputFile(path); // a pipe would fill while the test sleeps
        rec.start("parec", {"--device=cantorel_null.monitor", "--format=float32le", "--rate=48000",
                            "--channels=1", "--raw", "--latency-msec=5"});
        if (!rec.waitForStarted(5000))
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
                if (t.elapsed() > 10000 || rec.state() != QProcess::Running)
                    return false;
                QThread::msleep(10);
            }
        }
        while (QFileInfo(path).size() < 4800 * qint64(sizeof(float))) {
            if (t.elapsed() > 10000 || rec.state() != QProcess::Running)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    std::vector<float> stop()
    {
        // A recorder that a busy machine kept waiting holds the end of the
        // recording still unread: let it run once more before it is ended.
        const qint64 had = QFileInfo(path).size();
        QElapsedTimer t;
        t.start();
        while (rec.state() == QProcess::Running && QFileInfo(path).size() < had + Rate / 100 * qint64(sizeof(float))
               && t.elapsed() < 2000)
            QThread::msleep(5);
        rec.terminate();
        rec.waitForFinished(5000);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        std::vector<float> x(std::size_t(bytes.size()) / sizeof(float));
        std::memcpy(x.data(), bytes.constData(), x.size() * sizeof(float));
        return x;
    }

private:
    QProcess rec;
    QString path;
};
