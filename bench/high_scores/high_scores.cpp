// How long the high scores dialog takes to open on a full history: from the
// command to the dialog painted with its table and chart, on the real window
// (offscreen), and the parts of it: reading the history and the table.
#include "app/main_window.h"
#include "scores/game_history.h"
#include "scores/high_score_file.h"
#include "scores/score_store.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A history of `games` games, all with `keys` keys but every tenth, one an
// hour, and the table they give.
void Fill(const QString &folder, int games, int keys)
{
    QByteArray bytes = QByteArray(GameRecordHeader) + '\n';
    THighScoreTable table;
    for (int i = 0; i < games; ++i) {
        const TGameRecord game{1'700'000'000 + 3600LL * i, std::uint8_t(i % 10 == 0 ? 3 : keys), 12, true, true,
                               (i * 7919) % 23};
        bytes += FormatRecordLine(game) + '\n';
        table.Add(game);
    }
    QFile history(folder + '/' + TScoreStore::HistoryName);
    history.open(QIODevice::WriteOnly);
    history.write(bytes);
    THighScoreFile file;
    file.Table = table;
    QFile best(folder + '/' + TScoreStore::TableName);
    best.open(QIODevice::WriteOnly);
    best.write(file.ToBytes());
}

// Milliseconds from the command to the dialog painted, `runs` times; the first is the first open.
std::vector<double> OpenTimes(TMainWindow &window, int runs)
{
    QAction *command = window.findChild<QAction *>(QStringLiteral("MnuGameHighScores"));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->repaint(); // every child painted, now
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
            dialog->accept();
        });
        clock.start();
        command->trigger();
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int Runs = 21;
    std::printf("%-34s %10s %10s %10s %10s\n", "history", "first ms", "median ms", "read ms", "table ms");
    for (int games : {0, 1000, TGameHistory::HistoryLength}) {
        TWindowFixture fixture; // its scores beside its settings, read as the dialog opens
        if (!fixture.window->isActiveWindow()) {
            std::fprintf(stderr, "high_scores: the window was never shown\n");
            return 1;
        }
        TMainWindow &window = *fixture.window;
        const QString folder = fixture.settingsDir.path();
        Fill(folder, games, 8);

        std::vector<double> opens = OpenTimes(window, Runs);
        const double first = opens.front();
        opens.erase(opens.begin());

        TScoreStore store;
        store.SetFolder(QFile::encodeName(folder));
        std::vector<double> reads, tables;
        for (int run = 0; run < Runs; ++run) {
            QElapsedTimer clock;
            clock.start();
            const auto history = store.History();
            reads.push_back(double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            const auto table = store.Table();
            tables.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        const QString what = QStringLiteral("%1 games (%2 with 8 keys)").arg(games).arg(games - (games + 9) / 10);
        std::printf("%-34s %10.2f %10.2f %10.2f %10.3f\n", qPrintable(what), first, Median(opens), Median(reads),
                    Median(tables));
        window.close();
    }
    return 0;
}
