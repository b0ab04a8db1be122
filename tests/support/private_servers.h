#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// Private sound servers, each with a null sink "cantorel_null" and
// everything it writes in a folder of its own, started by private_pulse.sh
// and private_pipewire.sh in this folder; and a recording of that sink's
// monitor.
class TPrivateServer {
public:
    TPrivateServer(QString script, QString dir, QStringList extra = {});
    virtual ~TPrivateServer();

    // Points this process's sound clients at the server, running or not, and
    // at nothing else.
    virtual void UseIt() const = 0;

    bool Start();
    void Stop();

protected:
    const QString FScript;
    const QString FDir;
    const QStringList FExtra;
    bool FRunning = false;
};

// A sink other than the tests' 48 kHz mono float: "FORMAT/RATE/CHANNELS"
// as PulseAudio names them, e.g. "s16le/44100/2"; for PulseAudio also
// "default", what it loads without a card.
QStringList SinkOption(const QString &sink);

// The sink formats desktops run, as each server is asked for them;
// PulseAudio's own default is what it loads without a card.
struct TDesktopSink {
    const char *Name, *Pulse, *PipeWire;
};
inline constexpr TDesktopSink DesktopSinks[] = {
    {"44.1 kHz stereo s16", "default", "s16le/44100/2"},
    {"48 kHz stereo s16", "s16le/48000/2", "s16le/48000/2"},
    {"44.1 kHz mono float", "float32le/44100/1", "float32le/44100/1"},
    {"48 kHz stereo float", "float32le/48000/2", "float32le/48000/2"},
};

// A server of its own for one case, not started: "pipewire" or
// "pulseaudio", its sink at `sink` (SinkOption's terms); null where that
// server is not installed.
std::unique_ptr<TPrivateServer> MakePrivateServer(const QString &server, const QString &dir, const QString &sink);

class TPrivatePulse : public TPrivateServer {
public:
    explicit TPrivatePulse(const QString &dir, const QString &sink = {});
    static bool Installed();
    void UseIt() const override;
};

// With its PulseAudio service: the monitor is recorded through it, and the
// PulseAudio client can be tried on it.
class TPrivatePipeWire : public TPrivateServer {
public:
    explicit TPrivatePipeWire(const QString &dir, const QString &sink = {});
    static bool Installed();
    void UseIt() const override;
    // Asks the graph for a setting, as another program would (pw-metadata).
    void SetGraph(const char *key, int value) const;
};

// Both servers, each that is installed, in one temporary folder: for the
// suites that play the same cases through each server in turn.
class TBothServers {
protected:
    // False where the folder or an installed server would not start; each
    // server left out is null.
    bool StartInstalled();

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
    bool Start(const QString &file, bool waitForFlow = true);
    std::vector<float> Stop();

private:
    QProcess FRec;
    QString FPath;
};
