#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstring>
#include <vector>

// A private PulseAudio server with a null sink (see private_pulse.sh), and a
// recording of that sink's monitor.
class PrivatePulse {
public:
    explicit PrivatePulse(QString dir)
        : dir(std::move(dir))
    {
    }
    ~PrivatePulse() { stop(); }

    // Points this process's sound clients at the server, running or not.
    void useIt() const
    {
        qputenv("PULSE_SERVER", ("unix:" + dir + "/native").toLocal8Bit());
    }

    bool start()
    {
        QProcess p;
        p.start(CANTOREL_PRIVATE_PULSE,
                {"start", dir, QString::number(QCoreApplication::applicationPid())});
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
        QProcess::execute(CANTOREL_PRIVATE_PULSE, {"stop", dir});
        running = false;
    }

private:
    QString dir;
    bool running = false;
};

class MonitorRecording {
public:
    static constexpr int Rate = 48000;

    // Returns once samples flow: a sink that was idle starts with a large
    // latency, and the first note must not fall into that.
    bool start(const QString &file)
    {
        path = file;
        QFile::remove(path);
        rec.setStandardOutputFile(path);  // a pipe would fill while the test sleeps
        rec.start("parec", {"--device=cantorel_null.monitor", "--format=float32le", "--rate=48000",
                            "--channels=1", "--raw", "--latency-msec=5"});
        if (!rec.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (QFileInfo(path).size() < 4800 * qint64(sizeof(float))) {
            if (t.elapsed() > 10000 || rec.state() != QProcess::Running)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    std::vector<float> stop()
    {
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
