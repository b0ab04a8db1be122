// Records games into the score files of a folder.
//   score_writer FOLDER SEED
// as fast as it can, until it is killed: the test kills it at random
// moments and reads what is left.
//   score_writer FOLDER WRITER GAMES
// waits for a line on stdin, so that two start at once, then records GAMES
// games and ends. Game i of writer w is RaceGame(w, i).
//   score_writer FOLDER start
// does what a start of the program does to the folder, and ends.
#include "race_game.h"
#include "scores/score_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    TScoreStore store;
    store.SetFolder(QByteArray(argv[1]));
    if (argc == 3 && QByteArrayView(argv[2]) == "start") {
        store.RemoveStaleTemporaries({});
        return 0;
    }
    if (argc == 4) {
        const int writer = QByteArray(argv[2]).toInt(), games = QByteArray(argv[3]).toInt();
        char go[8];
        if (!std::fgets(go, sizeof go, stdin))
            return 3;
        for (int i = 0; i < games; ++i) {
            store.RecordGame(RaceGame(writer, i));
            // A game takes seconds: the pause lets the other copy in, as real play does.
            const timespec pause{0, 2'000'000};
            ::nanosleep(&pause, nullptr);
        }
        return 0;
    }
    QRandomGenerator random(QByteArray(argv[2]).toUInt());
    std::int64_t when = 1'800'000'000 + std::int64_t(random.bounded(1'000'000));
    for (;;) {
        const TGameRecord game{when += 30, std::uint8_t(random.bounded(3, 11)), std::uint8_t(random.bounded(1, 25)),
                               random.bounded(2) == 1, random.bounded(2) == 1, random.bounded(12)};
        store.RecordGame(game);
    }
}
