/*
 * Runs two table-driven tests without touching a file: one feeds games to a high score table, the
 * other sends single history lines through the parser and the formatter. For the first, a short
 * text becomes a list of records with rising times, the records go into a fresh table one by one,
 * and what the table then holds is turned back into text for comparison. The times make each
 * record unlike the others, and the naming of entries by game number rests on that. The second
 * reads a line, checks whether it was accepted, and expects an accepted one to come back in its
 * normal written form.
 */
#include "scores/game_record.h"
#include "scores/high_score_table.h"

#include <QTest>

// The table rule, game by game: a game is written "keys:score", or
// "keys:score/restarts" ("/?" for restarts not known), and its place in time
// is its place in the list, so ties show which came first.
class TstHighScoreTable : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the rows of a test by name: the slot with the suffix _data runs first and
    // fills the table, then the test runs once per row. Rename the two together.
    void rule_data();
    void rule();
    void recordLine_data();
    void recordLine();
};

namespace {

// "5:3 5:7 8:2" into games one minute apart.
std::vector<TGameRecord> Games(const QString &list)
{
    // The text is trusted to be well formed: an item without a colon would index past the end of
    // its parts. An empty text gives no games.
    std::vector<TGameRecord> games;
    std::int64_t when = 1'700'000'000;
    for (const QString &item : list.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        TGameRecord game;
        // The time moves on before it is stored, so the first game is at 1'700'000'060 and no two
        // games share a time, even with equal keys and score.
        game.When = when += 60;
        game.KeyCount = std::uint8_t(parts[0].toInt());
        game.Score = parts[1].section(u'/', 0, 0).toInt();
        // Without a slash the section is empty, and toInt() makes 0 of it: "5:3" has no restarts,
        // "5:6/5" has five, and "5:6/?" leaves the count unset.
        const QString restarts = parts[1].section(u'/', 1);
        if (restarts == u'?')
            game.Restarts.reset();
        else
            game.Restarts = restarts.toInt(); // none given: 0
        games.push_back(game);
    }
    return games;
}

// What the table holds for a number of keys: "score@game number", best first.
QString Holds(const THighScoreTable &table, int keys, const std::vector<TGameRecord> &games)
{
    QStringList entries;
    for (const TGameRecord &entry : table.Best(keys)) {
        // Finds the entry by comparing whole records, so of two games with equal scores the right
        // one is named. An entry that matches no game would show a number one past the list's
        // length, and the comparison would fail.
        const auto at = std::find(games.begin(), games.end(), entry);
        entries << QStringLiteral("%1@%2").arg(entry.Score).arg(at - games.begin() + 1);
    }
    return entries.join(u' ');
}

} // namespace

void TstHighScoreTable::rule_data()
{
    QTest::addColumn<QString>("games");
    QTest::addColumn<int>("keys");
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QString>("entered"); // 1 where the game took a place

    QTest::newRow("best first") << "5:3 5:9 5:1 5:4" << 5 << "9@2 4@4 3@1 1@3"
                                << "1111";
    QTest::newRow("a tie keeps the older first") << "5:4 5:6 5:4" << 5 << "6@2 4@1 4@3"
                                                 << "111";
    // "entered" tells what happened at the moment each game was added, not what stayed: game 1
    // gets its 1 here although game 6 later pushes it out.
    QTest::newRow("five places") << "5:1 5:2 5:3 5:4 5:5 5:6" << 5 << "6@6 5@5 4@4 3@3 2@2"
                                 << "111111";
    QTest::newRow("a sixth that does not beat the fifth stays out")
        << "5:5 5:5 5:5 5:5 5:5 5:5" << 5 << "5@1 5@2 5@3 5@4 5@5"
        << "111110";
    QTest::newRow("below the fifth stays out") << "5:5 5:6 5:7 5:8 5:9 5:2" << 5 << "9@5 8@4 7@3 6@2 5@1"
                                               << "111110";
    // The newcomer ties with game 2 at 6 points and goes below it, and game 1 with 5 points drops
    // out.
    QTest::newRow("a better game pushes the fifth out") << "5:5 5:6 5:7 5:8 5:9 5:6" << 5
                                                        << "9@5 8@4 7@3 6@2 6@6"
                                                        << "111111";
    QTest::newRow("score 0 never counts") << "5:0 5:0 5:1" << 5 << "1@3"
                                          << "001";
    // This row and the next add the same four games and look at 3 and then 10 keys, the lowest and
    // highest counts these rows see accepted.
    QTest::newRow("each number of keys on its own") << "3:2 10:5 3:4 10:1" << 3 << "4@3 2@1"
                                                    << "1111";
    QTest::newRow("the other count") << "3:2 10:5 3:4 10:1" << 10 << "5@2 1@4"
                                     << "1111";
    // Start during a game keeps its points and begins again at one note:
    // six one-note rounds made a score of 6 with five restarts.
    QTest::newRow("a game with restarts stays out") << "5:3 5:6/5 5:2 5:1/1" << 5 << "3@1 2@3"
                                                    << "1010";
    QTest::newRow("restarts not known: from before, counts") << "5:3 5:6/?" << 5 << "6@2 3@1"
                                                             << "11";
    // Looking at 3 keys also shows that a count of 2 is not rounded up into the nearest valid
    // list.
    QTest::newRow("out of range keys") << "2:5 11:5 0:5" << 3 << ""
                                       << "000";
}

void TstHighScoreTable::rule()
{
    QFETCH(QString, games);
    QFETCH(int, keys);
    QFETCH(QString, holds);
    QFETCH(QString, entered);

    const std::vector<TGameRecord> list = Games(games);
    THighScoreTable table;
    QString took;
    for (const TGameRecord &game : list)
        took += table.Add(game) ? u'1' : u'0';
    // Compared before the contents, so a wrong answer from Add() shows up by game, as the position
    // of the differing digit.
    QCOMPARE(took, entered);
    QCOMPARE(Holds(table, keys, list), holds);
    QVERIFY(table.Best(keys).size() <= std::size_t(THighScoreTable::PlacesPerKeyCount));
}

void TstHighScoreTable::recordLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    // Where this is false the two columns after it are only fillers, since the test stops before
    // it uses them.
    QTest::addColumn<QByteArray>("written"); // when it differs from the line read
    QTest::addColumn<int>("restarts");       // -1: not known

    QTest::newRow("a game") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,7,0") << true << QByteArray() << 0;
    QTest::newRow("restarts") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,7,3") << true << QByteArray() << 3;
    QTest::newRow("from before the restarts") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,7") << true << QByteArray() << -1;
    // Read as not known rather than as 0, and written back without the trailing comma: this is a
    // row where the written form differs from the line by more than a CR.
    QTest::newRow("restarts empty, as a spreadsheet saves it")
        << QByteArray("2025-03-01 14:03:22,5,12,yes,no,7,") << true << QByteArray("2025-03-01 14:03:22,5,12,yes,no,7") << -1;
    // -1 stands for "not known" only in this test's own column; in a line it makes the whole line
    // invalid.
    QTest::newRow("negative restarts") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,7,-1") << false << QByteArray() << 0;
    // One more than the largest 32-bit int, 2147483647.
    QTest::newRow("restarts past int") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,7,2147483648") << false << QByteArray() << 0;
    QTest::newRow("five fields") << QByteArray("2025-03-01 14:03:22,5,12,yes,no") << false << QByteArray() << 0;
    QTest::newRow("a spreadsheet's CR LF") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,7,2\r") << true << QByteArray() << 2;
    QTest::newRow("leap day") << QByteArray("2024-02-29 00:00:00,10,24,no,yes,0,0") << true << QByteArray() << 0;
    QTest::newRow("no such day") << QByteArray("2025-02-29 00:00:00,5,12,yes,no,7") << false << QByteArray() << 0;
    QTest::newRow("the header") << QByteArray(GameRecordHeader) << false << QByteArray() << 0;
    QTest::newRow("the header of before") << QByteArray(GameRecordHeaderWithoutRestarts) << false << QByteArray() << 0;
    QTest::newRow("torn") << QByteArray("2025-03-01 14:03:22,5,12,ye") << false << QByteArray() << 0;
    // The last comma opens an eighth, empty field. One trailing comma after the score is accepted,
    // as above, because it only makes the seventh field empty.
    QTest::newRow("a field too many") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,7,1,") << false << QByteArray() << 0;
    QTest::newRow("two keys") << QByteArray("2025-03-01 14:03:22,2,12,yes,no,7") << false << QByteArray() << 0;
    QTest::newRow("speed 25") << QByteArray("2025-03-01 14:03:22,5,25,yes,no,7") << false << QByteArray() << 0;
    QTest::newRow("negative score") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,-1") << false << QByteArray() << 0;
    // The limit itself is accepted and 10001 in the next row is not.
    QTest::newRow("the highest score") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,10000,0") << true << QByteArray() << 0;
    QTest::newRow("a score past the highest") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,10001") << false << QByteArray() << 0;
    QTest::newRow("a billion") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,1000000000") << false << QByteArray() << 0;
    // Fits an int and still fails, so the score's own limit decides here; the next row no longer
    // fits at all.
    QTest::newRow("the largest int") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,2147483647") << false << QByteArray() << 0;
    QTest::newRow("score past int") << QByteArray("2025-03-01 14:03:22,5,12,yes,no,2147483648") << false << QByteArray() << 0;
    QTest::newRow("1 for yes") << QByteArray("2025-03-01 14:03:22,5,12,1,no,7") << false << QByteArray() << 0;
    QTest::newRow("blank in a number") << QByteArray("2025-03-01 14:03:22, 5,12,yes,no,7") << false << QByteArray() << 0;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << 0;
}

void TstHighScoreTable::recordLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(QByteArray, written);
    QFETCH(int, restarts);
    const auto game = ParseRecordLine(line);
    QCOMPARE(game.has_value(), valid);
    // Past the comparison above, an empty result is the expected one, and there is no record left
    // to look at.
    if (!game)
        return;
    QCOMPARE(game->Restarts.value_or(-1), restarts);
    // What is read is written back byte for byte, so a rewrite changes nothing.
    if (written.isEmpty())
        written = line.endsWith('\r') ? line.chopped(1) : line;
    // The formatter adds no line end, so a CR that came with the line is taken off the expected
    // text first: "...,7,2" plus CR is expected back as "...,7,2".
    QCOMPARE(FormatRecordLine(*game), written);
}

// Creates no application object, so tests added here cannot count on an event loop.
QTEST_APPLESS_MAIN(TstHighScoreTable)
#include "tst_high_score_table.moc"
