#include "scores/game_history.h"
#include "scores/high_score_file.h"
#include "scores/score_file_read.h"
#include "scores/score_store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// A real writer killed at random moments, many times: every time both files
// read back whole, with no torn line and no game lost that was there before.
class TstScoreKill : public QObject {
    Q_OBJECT
private slots:
    void killDuringWrites();
};

namespace {

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TstScoreKill::killDuringWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString history = dir.filePath(QString::fromLatin1(TScoreStore::HistoryName));
    const QString table = dir.filePath(QString::fromLatin1(TScoreStore::TableName));

    // A full history, so that each game also rewrites it to drop the oldest.
    QByteArray full = QByteArray(GameRecordHeader) + '\n';
    for (int i = 0; i < TGameHistory::HistoryLength; ++i)
        full += FormatRecordLine({1'700'000'000 + 60 * i, 5, 12, true, true, i % 10}) + '\n';
    QFile out(history);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(full);
    out.close();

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

QTEST_GUILESS_MAIN(TstScoreKill)
#include "tst_score_kill.moc"
