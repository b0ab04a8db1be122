#include "scores/game_history.h"
#include "scores/high_score_file.h"
#include "scores/score_file_read.h"
#include "race_game.h"
#include "scores/score_lock.h"
#include "scores/score_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <csignal>

// Real writers: one killed at random moments, many times, after which both
// files read back whole, with no torn line and no game lost that was there
// before; and two racing on one folder, which lose none of each other's games.
class TstScoreKill : public QObject {
    Q_OBJECT
private slots:
    void killDuringWrites();
    void leftTemporariesGoAtStart();
    void twoCopiesRace_data();
    void twoCopiesRace();
};

namespace {

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A full history, so that each game also rewrites it to drop the oldest;
// `scored` gives its games scores of 0 to 9, else all 0.
bool WriteFullHistory(const QString &path, bool scored)
{
    QByteArray full = QByteArray(GameRecordHeader) + '\n';
    for (int i = 0; i < TGameHistory::HistoryLength; ++i)
        full += FormatRecordLine({1'700'000'000 + 60 * i, 5, 12, true, true, scored ? i % 10 : 0}) + '\n';
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(full) == full.size();
}

} // namespace

void TstScoreKill::killDuringWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString history = dir.filePath(QString::fromLatin1(TScoreStore::HistoryName));
    const QString table = dir.filePath(QString::fromLatin1(TScoreStore::TableName));

    QVERIFY(WriteFullHistory(history, true));

    QRandomGenerator random(28);
    QByteArray previousLast = FormatRecordLine({1'700'000'000 + 60 * (TGameHistory::HistoryLength - 1), 5, 12, true, true, 9});
    constexpr int Rounds = 60;
    for (int round = 0; round < Rounds; ++round) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(CANTOREL_SCORE_WRITER), {dir.path(), QString::number(round)});
        QVERIFY(writer.waitForStarted());
        // Anywhere from before its first write to deep into its loop.
        QTest::qSleep(int(random.bounded(1, 120)));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());

        // Every line of the history is its header or a whole game.
        const QByteArray bytes = ReadBytes(history);
        QVERIFY2(bytes.startsWith(QByteArray(GameRecordHeader) + '\n'), qPrintable(QString::number(round)));
        QVERIFY2(bytes.endsWith('\n'), "the last line is whole");
        const QByteArrayList lines = SplitLines(bytes);
        for (qsizetype i = 1; i < lines.size(); ++i)
            QVERIFY2(ParseRecordLine(lines[i]), lines[i].constData());
        const int games = int(lines.size() - 1);
        // Never fewer than the ten thousand kept; a kill between a game's
        // line and the trim leaves one more, which the next trim takes.
        QVERIFY2(games >= TGameHistory::HistoryLength, qPrintable(QString::number(games)));
        // The newest game before the kill is still there.
        QVERIFY(bytes.contains('\n' + previousLast + '\n'));
        previousLast = lines.back();

        // The table is read whole or is not there yet.
        if (QFileInfo::exists(table)) {
            const THighScoreFile file = THighScoreFile::Read(QFile::encodeName(table));
            QCOMPARE(file.Problem, QString());
            QCOMPARE(file.Unreadable, QByteArrayList());
        }
    }
    // The writer got somewhere in all those rounds.
    QVERIFY(!THighScoreFile::Read(QFile::encodeName(table)).Table.IsEmpty());
    // The next game that ends in peace trims the history to its length again.
    TScoreStore store;
    store.SetFolder(QFile::encodeName(dir.path()));
    store.RecordGame({2'000'000'000, 3, 12, true, true, 1});
    QCOMPARE(SplitLines(ReadBytes(history)).size(), TGameHistory::HistoryLength + 1);
}

void TstScoreKill::leftTemporariesGoAtStart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString history = dir.filePath(QString::fromLatin1(TScoreStore::HistoryName));
    QVERIFY(WriteFullHistory(history, true));

    // Kills until some land between a temporary's making and its rename.
    auto temporaries = [&] { return QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files); };
    QRandomGenerator random(38);
    for (int round = 0; round < 400 && temporaries().size() < 2; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(CANTOREL_SCORE_WRITER), {dir.path(), QString::number(round)});
        QVERIFY(writer.waitForStarted());
        QTest::qSleep(int(random.bounded(1, 60)));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
    }
    const QStringList left = temporaries();
    QVERIFY2(!left.isEmpty(), "no kill left a temporary file");
    const QByteArray folder = QFile::encodeName(dir.path());
    TScoreStore store;
    store.SetFolder(folder);

    // A copy at work holds the lock: what is beside the files may be its own.
    {
        TScoreLock busy(folder, 0);
        QVERIFY(!busy.Busy());
        QProcess start;
        // The other copy's start, in a process of its own.
        start.start(QStringLiteral(CANTOREL_SCORE_WRITER), {dir.path(), QStringLiteral("start")});
        QVERIFY(start.waitForFinished());
        QCOMPARE(start.readAllStandardError(), QByteArray());
        QCOMPARE(temporaries(), left);
    }

    // Nobody holds it: they go, and one line says so.
    QProcess start;
    start.start(QStringLiteral(CANTOREL_SCORE_WRITER), {dir.path(), QStringLiteral("start")});
    QVERIFY(start.waitForFinished());
    const QString said = QString::fromLocal8Bit(start.readAllStandardError());
    QCOMPARE(said, QStringLiteral("cantorel: %1: removed %2 temporary files left by an interrupted write\n")
                       .arg(dir.path())
                       .arg(left.size()));
    QCOMPARE(temporaries(), QStringList());
    // The files themselves read back whole.
    QCOMPARE(store.History().size(), std::size_t(TGameHistory::HistoryLength));
    QVERIFY(!store.Table().IsEmpty());
}

void TstScoreKill::twoCopiesRace_data()
{
    QTest::addColumn<bool>("full");
    // Both make the files at once: one header each, unless they take turns.
    QTest::newRow("a new folder") << false;
    // Every game also cuts the history back: a rewrite that drops whatever
    // the other added meanwhile, unless they take turns.
    QTest::newRow("a full history") << true;
}

void TstScoreKill::twoCopiesRace()
{
    QFETCH(bool, full);
    constexpr int Games = 100;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString history = dir.filePath(QString::fromLatin1(TScoreStore::HistoryName));
    const QString table = dir.filePath(QString::fromLatin1(TScoreStore::TableName));
    if (full)
        QVERIFY(WriteFullHistory(history, false));

    std::array<QProcess, 2> writers;
    for (int w = 0; w < 2; ++w) {
        writers[w].start(QStringLiteral(CANTOREL_SCORE_WRITER), {dir.path(), QString::number(w), QString::number(Games)});
        QVERIFY(writers[w].waitForStarted());
    }
    // Both at once: each line reaches its writer before either is waited for.
    for (QProcess &writer : writers)
        writer.write("go\n");
    for (QProcess &writer : writers)
        QVERIFY(writer.waitForBytesWritten());
    for (QProcess &writer : writers) {
        QVERIFY(writer.waitForFinished(300'000));
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer.exitCode(), 0);
        // A copy that waited out the lock says so, and still loses nothing.
        if (const QByteArray said = writer.readAllStandardError(); !said.isEmpty())
            qInfo("a writer said: %s", said.constData());
    }

    // One header, then whole games, every one of both writers in its order.
    const QByteArrayList lines = SplitLines(ReadBytes(history));
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines[0], QByteArray(GameRecordHeader));
    QCOMPARE(lines.count(QByteArray(GameRecordHeader)), 1);
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY2(ParseRecordLine(lines[i]), lines[i].constData());
    QCOMPARE(lines.size() - 1, full ? TGameHistory::HistoryLength : 2 * Games);
    int lost = 0;
    for (int w = 0; w < 2; ++w) {
        qsizetype previous = 0;
        for (int i = 0; i < Games; ++i) {
            const qsizetype at = lines.indexOf(FormatRecordLine(RaceGame(w, i)), previous + 1);
            lost += at < 0 ? 1 : 0;
            previous = at < 0 ? previous : at;
        }
    }
    QCOMPARE(lost, 0);

    // Every game that took a place has it.
    THighScoreTable expected;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < Games; ++i)
            expected.Add(RaceGame(w, i));
    const THighScoreFile file = THighScoreFile::Read(QFile::encodeName(table));
    QCOMPARE(file.Problem, QString());
    QCOMPARE(file.Unreadable, QByteArrayList());
    for (int keys = 3; keys <= 10; ++keys) {
        auto scores = [&](const THighScoreTable &t) {
            QStringList list;
            for (const TGameRecord &game : t.Best(keys))
                list << QString::number(game.Score);
            return QString::number(keys) + u':' + list.join(u' ');
        };
        QCOMPARE(scores(file.Table), scores(expected));
    }
}

QTEST_GUILESS_MAIN(TstScoreKill)
#include "tst_score_kill.moc"
