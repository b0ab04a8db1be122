// How closely a 30-note melody keeps to its schedule when the real window's
// timer paces it: every note should start 3 units after the one before (the
// first 2 units after the round began) and sound for 3 units.
//
// The melody grows through the game's own rounds. Rounds 1 to 28 run at the
// fastest speed to save time; the speed under test takes effect when round
// 29's playback ends, so the player's 29 queued notes and round 30's
// playback run at it. Prints figures only.
#include "app/keyboard.h"
#include "app/main_window.h"
#include "app/piano_key.h"
#include "game/note_frequency.h"
#include "settings/game_settings.h"
#include "sound/recording_tone_sink.h"
#include "window_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int Notes = 30;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double meanStart = 0, worstStart = 0, meanLength = 0, worstLength = 0;
    double lastStart = 0; // signed: how far the schedule has drifted by the last note
    int notes = 0;
};

// Tone events from `from` on: note starts and stops against the ideal schedule.
Figures Judge(const std::vector<TRecordingToneSink::TEvent> &events, std::size_t from, Clock::time_point origin,
              double firstOffsetUnits, double unitMs, int count)
{
    Figures f;
    int n = 0;
    for (std::size_t i = from; i < events.size() && n < count; ++i) {
        if (events[i].Hz == 0)
            continue;
        auto stop = std::find_if(events.begin() + i + 1, events.end(), [](const auto &e) { return e.Hz == 0; });
        if (stop == events.end())
            break;
        const double ideal = (firstOffsetUnits + 3.0 * n) * unitMs;
        const double startErr = Ms(events[i].At - origin) - ideal;
        const double lengthErr = Ms(stop->At - events[i].At) - 3.0 * unitMs;
        f.meanStart += std::abs(startErr);
        f.meanLength += std::abs(lengthErr);
        f.worstStart = std::max(f.worstStart, std::abs(startErr));
        f.worstLength = std::max(f.worstLength, std::abs(lengthErr));
        f.lastStart = startErr;
        ++n;
    }
    f.notes = n;
    if (n > 0) {
        f.meanStart /= n;
        f.meanLength /= n;
    }
    return f;
}

void Run(int speed)
{
    // Eight keys, each round keeping the melody (as by default), tunes off.
    TWindowFixture fixture;
    if (!fixture.window->isActiveWindow())
        std::exit(1);
    Settings.Speed = MaxSpeed; // rounds 1 to 28 grow the melody at the fastest speed
    const QStringList &messages = fixture.messages;
    const TRecordingToneSink &tones = fixture.tones;
    TSequencer &game = fixture.window->Game();
    TKeyboard *keys = fixture.parts.PnlKeys();

    std::size_t queuedFrom = 0, playbackFrom = 0;
    Clock::time_point queuedOrigin, playbackOrigin;
    bool done = false;
    // Plays the player's part: at each turn, all the melody's keys at once.
    QTimer player;
    player.setInterval(1);
    int answered = 0;
    QObject::connect(&player, &QTimer::timeout, [&] {
        if (!messages.isEmpty()) {
            std::fprintf(stderr, "game over at %d notes\n", game.Melody().NoteCount());
            std::exit(1);
        }
        const int count = game.Melody().NoteCount();
        if (count == Notes - 1 && game.Phase() == TPhase::Listening)
            Settings.Speed = static_cast<std::uint8_t>(speed); // from this playback's end on
        if (game.Phase() == TPhase::Listening && count == Notes && playbackFrom == 0) {
            // The round began at the tick that judged the player's last note.
            playbackFrom = tones.Events.size();
            playbackOrigin = tones.Events.back().At;
        }
        if (game.Phase() == TPhase::PlayerTurn && !game.Busy() && answered != count) {
            if (count == Notes) {
                done = true;
                return;
            }
            answered = count;
            if (count == Notes - 1) {
                queuedFrom = tones.Events.size();
                queuedOrigin = Clock::now();
            }
            for (int i = 1; i <= count; ++i)
                keys->Key(game.Melody().NoteAt(i))->click();
        }
    });
    player.start();
    game.MnuGameStartClick();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    player.stop();

    const double unitMs = (26 - speed) * 10.0;
    // The first queued note sounds at the press; each further one 3 units on.
    const Figures queued = Judge(tones.Events, queuedFrom, queuedOrigin, 0, unitMs, Notes - 1);
    const Figures playback = Judge(tones.Events, playbackFrom, playbackOrigin, 2, unitMs, Notes);
    for (const auto &[what, f] : {std::pair{"melody playback", playback}, std::pair{"player's queue", queued}})
        std::printf("%5d %7.0f  %-16s %5d %10.2f %11.2f %10.2f %11.2f %12.2f\n", speed, unitMs, what, f.notes,
                    f.meanStart, f.worstStart, f.lastStart, f.meanLength, f.worstLength);
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("Errors against the ideal schedule, in ms (mean of |error|, worst |error|)\n");
    std::printf("%5s %7s  %-16s %5s %10s %11s %10s %11s %12s\n", "speed", "unit ms", "what", "notes",
                "start mean", "start worst", "last start", "length mean", "length worst");
    for (int speed : {12, 24})
        Run(speed);
    return 0;
}
