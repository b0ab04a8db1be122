// Records games into the score files of a folder as fast as it can, until
// it is killed: the test kills it at random moments and reads what is left.
//   score_writer FOLDER SEED
#include "scores/score_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    TScoreStore store;
    store.SetFolder(QByteArray(argv[1]));
    QRandomGenerator random(QByteArray(argv[2]).toUInt());
    std::int64_t when = 1'800'000'000 + std::int64_t(random.bounded(1'000'000));
    for (;;) {
        const TGameRecord game{when += 30, std::uint8_t(random.bounded(3, 11)), std::uint8_t(random.bounded(1, 25)),
                               random.bounded(2) == 1, random.bounded(2) == 1, random.bounded(12)};
        store.RecordGame(game);
    }
}
