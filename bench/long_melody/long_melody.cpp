// Grows a melody through the game's own rounds, playing and judging every
// round, and prints the time per timer tick and the memory in use at 10,
// 1,000 and 10,000 notes. The ticks are called one after another instead of
// waiting for the timer, and the player presses each right key as soon as
// the game is ready for it.
//
// Through the real window (offscreen) the rounds reach 1,000 notes; beyond
// that the widgets' work would take hours (a round of n notes takes 2n + 2
// ticks), so the sequencer alone, on a host that only counts, goes to 10,000.
#include "app/keyboard.h"
#include "app/main_window.h"
#include "app/piano_key.h"
#include "game/sequencer.h"
#include "game/sequencer_host.h"
#include "settings/game_settings.h"
#include "window_fixture.h"

#include <QApplication>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

long StatusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    return -1;
}

// A host with no widgets: the sequencer's own cost.
class TCountingHost : public TSequencerHost {
public:
    std::function<void(std::uint8_t)> click;
    bool armed = false;
    std::string message;
    void SetPrompt(TText) override {}
    void SetStatusCount(TStatusPanel, int) override {}
    bool KeyVisible(std::uint8_t) const override { return true; }
    void FocusKey(std::uint8_t) override {}
    void FocusStart() override {}
    void ClickKey(std::uint8_t key) override { click(key); }
    void DisableTimer() override { armed = false; }
    void EnableTimer(int) override { armed = true; }
    void ShowMessage(TText text) override { message = GetText(text, TLanguage::English).toStdString(); }
    void CloseWindow() override {}
};

class TNullSink : public TToneSink {
public:
    void StartTone(std::uint16_t) override {}
    void StopTone() override {}
};

// Plays rounds until the melody has `last` notes and that round is judged.
// `tick` runs the timer's handler, `press` is the player's key.
void Grow(const char *where, TSequencer &game, int last, const std::set<int> &report,
          const std::function<void()> &tick, const std::function<void(std::uint8_t)> &press,
          const std::function<bool()> &gameOver)
{
    game.MnuGameStartClick();
    while (true) {
        const int notes = game.Melody().NoteCount();
        const bool measured = report.count(notes) > 0;
        long ticks = 0;
        const auto start = Clock::now();
        // One round: the lead-in, the playback, the player's notes and their judging.
        while (game.Melody().NoteCount() == notes) {
            tick();
            ++ticks;
            if (gameOver()) {
                std::fprintf(stderr, "%s: game over at %d notes\n", where, notes);
                std::exit(1);
            }
            if (game.Phase() == TPhase::PlayerTurn && !game.Busy()) {
                if (game.Progress() == notes)
                    break;
                press(game.Melody().NoteAt(game.Progress() + 1));
            }
        }
        if (measured) {
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / ticks;
            std::printf("%-16s %7d %8ld %12.0f %10ld %10ld\n", where, notes, ticks, ns, StatusKb("VmRSS:"),
                        StatusKb("RssAnon:"));
            std::fflush(stdout);
        }
        if (notes >= last)
            return;
    }
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TNullSink silence;
    std::printf("%-16s %7s %8s %12s %10s %10s\n", "host", "notes", "ticks", "ns per tick", "RSS kB", "anon kB");

    {
        // Tunes off, each round keeping the melody (as by default). The tones
        // it records are let go tick by tick: the memory is the window's.
        TWindowFixture fixture;
        if (!fixture.window->isActiveWindow())
            return 1;
        TSequencer &game = fixture.window->Game();
        TKeyboard *keys = fixture.parts.PnlKeys();
        Grow(
            "window", game, 1000, {10, 1000},
            [&] {
                game.TimerTimer();
                fixture.tones.Events.clear();
            },
            [&](std::uint8_t key) { keys->Key(key)->click(); }, [&] { return !fixture.messages.isEmpty(); });
    }

    TGameSettings settings = DefaultSettings;
    settings.PlayTunes = false;
    TCountingHost host;
    TToneOutput tones(&silence);
    TSequencer game(host, settings, tones);
    host.click = [&](std::uint8_t key) { game.KeyClick(key); };
    game.FirstShow(12345);
    Grow(
        "sequencer only", game, 10000, {10, 1000, 10000}, [&] { game.TimerTimer(); },
        [&](std::uint8_t key) { game.KeyClick(key); }, [&] { return !host.message.empty(); });
    return 0;
}
