// From the graph cycle that carried a MIDI note-on to the first sample of
// its tone at the null sink, both read from the graph's own clock: a MIDI
// source and a capture of the sink's monitor of the benchmark's own, and
// between them the program's route (the MIDI input, its wake-up of the UI
// thread, the tone output and the PipeWire tone device) at a 128-frame quantum.
// Prints mean, median, worst and p-p for notes stamped with their cycle and,
// for comparison, placed when the UI thread got to them, for each form of
// keyboard port this PipeWire offers (MIDI 1.0 bytes; from PipeWire 1.4 on
// also UMP with MIDI 1.0 or MIDI 2.0 packets) or the one named; then, with
// another client holding the graph at 1024 frames, notes with the stream open
// and notes after 10 s and 25 s of free-play silence (the device as the
// program has it, its window shown), from a keyboard of the last form. Prints
// figures; passes or fails nothing.
//   midi_latency [NOTES=60] [FORM: all, bytes, ump-midi1, ump-midi2] [SILENT_NOTES=3]
#include "app/midi_keys.h"
#include "game/note_frequency.h"
#include "midi_source.h"
#include "sound/tone_output.h"
#include "sound/tone_device.h"
#include "private_servers.h"

#include <QCoreApplication>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The sink's monitor, in a filter of our own: the start of the first cycle
// whose samples are not silent, plus the frames before the first loud one.
class TOnsetCapture {
public:
    // The level of a note's first sample: a voice that starts softly (the
    // soft one, the piano) crosses a high one some ms into its attack.
    // CANTOREL_BENCH_THRESHOLD sets it.
    const float FThreshold = std::getenv("CANTOREL_BENCH_THRESHOLD") ? std::strtof(std::getenv("CANTOREL_BENCH_THRESHOLD"), nullptr) : 0.01f;

    TOnsetCapture()
    {
        FLoop = pw_thread_loop_new("bench-capture", nullptr);
        pw_thread_loop_lock(FLoop);
        pw_thread_loop_start(FLoop);
        static const pw_filter_events events = [] {
            pw_filter_events e{};
            e.version = PW_VERSION_FILTER_EVENTS;
            e.process = &TOnsetCapture::OnProcess;
            return e;
        }();
        FFilter = pw_filter_new_simple(pw_thread_loop_get_loop(FLoop), "bench_capture",
                                       pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                         PW_KEY_NODE_NAME, "bench_capture", nullptr),
                                       &events, this);
        FPort = pw_filter_add_port(FFilter, PW_DIRECTION_INPUT, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0,
                                   pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME,
                                                     "input", nullptr),
                                   nullptr, 0);
        pw_filter_connect(FFilter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0);
        pw_thread_loop_unlock(FLoop);
    }
    ~TOnsetCapture()
    {
        pw_thread_loop_stop(FLoop);
        pw_filter_destroy(FFilter);
        pw_thread_loop_destroy(FLoop);
    }

    // Steady-clock ns of the last onset after silence; 0 until one.
    std::int64_t Onset() const { return FOnset.load(); }
    void Clear() { FOnset.store(0); }
    int Cycles() const { return FCycles.load(); }

private:
    static void OnProcess(void *user, spa_io_position *position)
    {
        static_cast<TOnsetCapture *>(user)->Process(position);
    }
    void Process(spa_io_position *position)
    {
        const std::uint32_t frames = position->clock.duration;
        const auto *in = static_cast<const float *>(pw_filter_get_dsp_buffer(FPort, frames));
        FCycles.fetch_add(1);
        if (!in)
            return;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const bool loud = std::fabs(in[i]) > FThreshold;
            if (loud && FSilent >= 48 * 20 && FOnset.load() == 0)
                FOnset.store(std::int64_t(position->clock.nsec) + std::int64_t(i) * 1'000'000'000 / position->clock.rate.denom);
            FSilent = loud ? 0 : FSilent + 1;
        }
    }

    pw_thread_loop *FLoop = nullptr;
    pw_filter *FFilter = nullptr;
    void *FPort = nullptr;
    std::atomic<std::int64_t> FOnset{0};
    std::atomic<int> FCycles{0};
    std::int64_t FSilent = 0;
};

bool Run(const QString &program, const QStringList &args)
{
    return QProcess::execute(program, args) == 0;
}

void Print(const char *form, const char *what, std::vector<double> ms, int asked)
{
    if (ms.empty()) {
        std::printf("%-10s %-22s no notes heard of %d\n", form, what, asked);
        return;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::printf("%-10s %-22s heard %3zu/%-3d mean %6.2f  median %6.2f  min %6.2f  worst %6.2f  p-p %5.2f ms\n",
                form, what, ms.size(), asked, sum / double(ms.size()), ms[ms.size() / 2], ms.front(), ms.back(),
                ms.back() - ms.front());
}

// Silence as a WAV file of float32 mono at 48 kHz, for a client of our own to
// hold the graph with.
QString SilenceFile(const QString &path, int seconds)
{
    const std::uint32_t data = 4u * 48000u * std::uint32_t(seconds);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    auto u32 = [&f](std::uint32_t v) { f.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&f](std::uint16_t v) { f.write(reinterpret_cast<const char *>(&v), 2); };
    f.write("RIFF");
    u32(36 + data);
    f.write("WAVEfmt ");
    u32(16);
    u16(3);
    u16(1);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(32);
    f.write("data");
    u32(data);
    f.resize(44 + qint64(data));
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int notes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    std::vector<TMidiForm> forms;
    for (TMidiForm form : TMidiSource::Forms())
        if (argc <= 2 || std::strcmp(argv[2], "all") == 0 || std::strcmp(argv[2], TMidiSource::FormName(form)) == 0)
            forms.push_back(form);
    if (forms.empty()) {
        std::printf("midi_latency: no form '%s' with this PipeWire\n", argv[2]);
        return 0;
    }
    const int silentNotes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    if (!TPrivatePipeWire::Installed()) {
        std::printf("midi_latency: PipeWire is not installed\n");
        return 0;
    }
    QTemporaryDir dir;
    TPrivatePipeWire server(dir.path() + "/pw");
    if (!server.Start()) {
        std::printf("midi_latency: the private PipeWire did not start\n");
        return 0;
    }
    server.UseIt();
    server.SetGraph("clock.force-quantum", 128);
    pw_init(nullptr, nullptr);

    TToneDevice device;
    // CANTOREL_BENCH_VOICE=1 or 2: the soft voice or the piano (the system's
    // SoundFont, loaded before the first note) instead of the square.
    const char *voiceName = std::getenv("CANTOREL_BENCH_VOICE");
    const int voice = voiceName ? std::clamp(std::atoi(voiceName), 0, 2) : 0;
    device.SetVoice(static_cast<TVoiceKind>(voice));
    if (voice == 2 && (!device.WaitForPiano(std::chrono::seconds(120)) || device.VoiceStatus().Playing != TVoiceKind::Piano)) {
        std::printf("midi_latency: the piano did not load: %s\n", device.VoiceStatus().Piano.Reason.c_str());
        return 0;
    }
    TToneOutput tones(&device);
    TOnsetCapture capture;
    TMidiKeys keys(tones);
    keys.SetEnabled(true);
    bool stamped = true;
    QObject::connect(&keys, &TMidiKeys::KeyPlayed, [&](std::uint8_t key) {
        if (stamped) {
            tones.StartTone(NoteFrequency[key]); // inside the input's TToneStamp
        } else {
            TToneStamp now(tones, 0); // as if the note had come without its time
            tones.StartTone(NoteFrequency[key]);
        }
        QTimer::singleShot(60, [&tones] { tones.StopTone(); });
    });

    // Link the capture to the monitor.
    QElapsedTimer waited;
    waited.start();
    while (!Run("pw-link", {"cantorel_null:monitor_MONO", "bench_capture:input"}) && waited.elapsed() < 5000)
        QThread::msleep(50);

    // One note after `silenceMs` of silence since the last one ended: ms from
    // its cycle to its first sample, or a negative number if it was not heard.
    auto one = [&](TMidiSource &source, int silenceMs) {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < silenceMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        capture.Clear();
        const std::int64_t sent = source.Send({0x90, 60, 100});
        QElapsedTimer t;
        t.start();
        while (capture.Onset() == 0 && t.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const std::int64_t onset = capture.Onset();
        while (t.elapsed() < 100) // the note's 60 ms and a little silence
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return sent > 0 && onset > 0 ? double(onset - sent) / 1e6 : -1.0;
    };
    // One keyboard of `form`, linked; null if the program did not link it.
    auto keyboard = [&](TMidiForm form) {
        auto source = std::make_unique<TMidiSource>(std::string("bench_kbd_") + TMidiSource::FormName(form), form);
        waited.restart();
        while (keys.Sources().isEmpty() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (keys.Sources().isEmpty()) {
            std::printf("midi_latency: the %s MIDI source was not linked\n", TMidiSource::FormName(form));
            source.reset();
        }
        return source;
    };
    auto unplug = [&](std::unique_ptr<TMidiSource> &source) {
        source.reset();
        waited.restart();
        while (!keys.Sources().isEmpty() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };

    std::vector<std::vector<double>> results[2];
    for (TMidiForm form : forms) {
        std::unique_ptr<TMidiSource> source = keyboard(form);
        if (!source)
            return 0;
        for (int pass = 0; pass < 2; ++pass) {
            stamped = pass == 0;
            results[pass].emplace_back();
            for (int n = -3; n < notes; ++n) { // three to open the stream and settle
                // Silence before the next note, shorter than the stream's idle close.
                const double ms = one(*source, 150 + (n * 37 + 111) % 100);
                if (n >= 0 && ms >= 0)
                    results[pass].back().push_back(ms);
            }
        }
        unplug(source);
    }
    const int quantum = device.Stats().BufferFrames;
    const int delay = device.Stats().DelayFrames;

    // Another program holds the graph at the desktop's usual quantum.
    const TMidiForm heldForm = forms.back();
    std::unique_ptr<TMidiSource> source = keyboard(heldForm);
    if (!source)
        return 0;
    stamped = true;
    server.SetGraph("clock.force-quantum", 0);
    QProcess holder;
    holder.start("pw-play", {"--latency=1024", SilenceFile(dir.path() + "/silence.wav", 300)});
    QThread::msleep(1000);
    std::vector<double> held[3];
    for (int n = -3; n < notes / 3; ++n) {
        const double ms = one(*source, 150 + (n * 37 + 111) % 100);
        if (n >= 0 && ms >= 0)
            held[0].push_back(ms);
    }
    const int streamsBefore = device.Stats().StreamsOpened;
    for (int row = 1; row <= 2; ++row)
        for (int n = 0; n < silentNotes; ++n)
            if (const double ms = one(*source, row == 1 ? 10000 : 25000); ms >= 0)
                held[row].push_back(ms);
    const int heldQuantum = device.Stats().BufferFrames;
    holder.terminate();
    holder.waitForFinished();
    unplug(source);

    std::printf("voice %d; quantum %d frames at 48 kHz (%.2f ms); tone device delay %d frames; underruns %d\n", voice,
                quantum, quantum / 48.0, delay, device.Stats().Underruns);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        Print(TMidiSource::FormName(forms[i]), "stamped by its cycle", results[0][i], notes);
        Print(TMidiSource::FormName(forms[i]), "placed on arrival", results[1][i], notes);
    }
    std::printf("other client at 1024 frames: quantum %d; streams started for the silent notes: %d\n", heldQuantum,
                device.Stats().StreamsOpened - streamsBefore);
    const char *name = TMidiSource::FormName(heldForm);
    Print(name, "stream open, 1024", held[0], notes / 3);
    Print(name, "after 10 s silence, 1024", held[1], silentNotes);
    Print(name, "after 25 s silence, 1024", held[2], silentNotes);
    return 0;
}
