#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// The tests' microphone on a private server: what is played into its sink
// is what the program hears, and the server lists its capture streams.
namespace MicSource {

inline constexpr unsigned WavRate = 48000;

inline QString Run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(20000);
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// The tests' microphone on the server pointed at: a null sink "mic" whose
// monitor is the default source. What is played into the sink is what the
// microphone hears.
inline QString LoadMic()
{
    bool ok = false;
    const QString index = Run("pactl", {"load-module", "module-null-sink", "sink_name=mic", "format=float32le", "rate=48000", "channels=1"},
                              &ok);
    if (!ok)
        return {};
    Run("pactl", {"set-default-source", "mic.monitor"}, &ok);
    return ok ? index : QString();
}

// 16-bit mono WAV at WavRate.
inline bool WriteWav(const QString &path, const std::vector<float> &samples)
{
    QByteArray data;
    for (float x : samples) {
        const qint16 v = qint16(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
        data.append(reinterpret_cast<const char *>(&v), 2);
    }
    QByteArray out;
    const auto u32 = [&out](quint32 v) { out.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&out](quint16 v) { out.append(reinterpret_cast<const char *>(&v), 2); };
    out += "RIFF";
    u32(36 + quint32(data.size()));
    out += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(WavRate), u32(WavRate * 2), u16(2), u16(16);
    out += "data";
    u32(quint32(data.size()));
    out += data;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// The microphone's streams the server lists.
inline int CaptureStreams()
{
    const QString list = Run("pactl", {"list", "short", "source-outputs"});
    return list.isEmpty() ? 0 : int(list.split('\n', Qt::SkipEmptyParts).size());
}

} // namespace MicSource
