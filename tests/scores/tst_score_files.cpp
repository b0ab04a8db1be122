#include "scores/game_history.h"
#include "scores/high_score_file.h"
#include "scores/score_folder.h"
#include "scores/score_lock.h"
#include "scores/score_store.h"
#include "stderr_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The score files on a real disk: what they hold, and what the store does
// with files it cannot use. Root reads and writes whatever the permission
// bits say, so the cases that need a file or folder it may not touch run
// those calls as nobody.
class TstScoreFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void historyIsCsvForASpreadsheet();
    void restartedGameStaysOutOfTheTable();
    void filesFromBeforeRestarts_data();
    void filesFromBeforeRestarts();
    void historyKeepsTheLastTenThousand();
    void tornLastLineStaysApart();
    void hostileFile_data();
    void hostileFile();
    void unwritableFolderSaidOnce();
    void noFolderKeepsGamesInMemory();
    void clearKeepsWhatItCannotRead();
    void lockHeldElsewhere();
    void linksFollowed_data();
    void linksFollowed();
    void lineEnds_data();
    void lineEnds();
    void datesKeptAsWritten_data();
    void datesKeptAsWritten();
    void folder_data();
    void folder();

private:
    QByteArray Path(const char *name) const { return QFile::encodeName(FDir->filePath(QString::fromLatin1(name))); }
    std::unique_ptr<QTemporaryDir> FDir;
    TScoreStore FStore;
};

namespace {

QByteArray ReadBytes(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteBytes(const QByteArray &path, const QByteArray &bytes)
{
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

TGameRecord Game(int keys, int score, std::int64_t when = 1'740'000'000)
{
    return {when, std::uint8_t(keys), 12, true, false, score, 0};
}

// Runs the calls in between as nobody, where the test runs as root.
class TAsNobody {
public:
    TAsNobody()
    {
        if (::geteuid() == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0)
            FSwitched = true;
    }
    ~TAsNobody()
    {
        if (FSwitched) {
            QVERIFY(::seteuid(0) == 0);
            QVERIFY(::setegid(0) == 0);
        }
    }

private:
    bool FSwitched = false;
};

QStringList Lines(const QString &text)
{
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// A history of `count` games with 5 keys, one a minute, scores 0 ... 9.
QByteArray HistoryOf(int count, std::int64_t from = 1'700'000'000)
{
    QByteArray bytes = QByteArray(GameRecordHeader) + '\n';
    for (int i = 0; i < count; ++i)
        bytes += FormatRecordLine(Game(5, i % 10, from + 60 * i)) + '\n';
    return bytes;
}

} // namespace

void TstScoreFiles::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Open to nobody, for the cases that run as nobody.
    QVERIFY(::chmod(QFile::encodeName(FDir->path()).constData(), 0777) == 0);
    FStore = TScoreStore();
    FStore.SetFolder(QFile::encodeName(FDir->path()));
}

void TstScoreFiles::cleanup()
{
    FDir.reset();
}

void TstScoreFiles::historyIsCsvForASpreadsheet()
{
    // 2025-02-19 21:20:00 on the player's clock, whatever the zone.
    const std::int64_t when = 1'740'000'000;
    TStderrCapture err;
    FStore.RecordGame({when, 5, 12, true, false, 3, 0});
    FStore.RecordGame({when + 75, 10, 24, false, true, 0, 2});
    QCOMPARE(err.Release(), QString());
    QCOMPARE(ReadBytes(FStore.HistoryPath()),
             "date,keys,speed,fixed_start,black_keys,score,restarts\n"
             "2025-02-19 21:20:00,5,12,yes,no,3,0\n"
             "2025-02-19 21:21:15,10,24,no,yes,0,2\n");
    // The game that scored nothing is history, not a high score.
    QCOMPARE(ReadBytes(FStore.TablePath()),
             "date,keys,speed,fixed_start,black_keys,score,restarts\n"
             "2025-02-19 21:20:00,5,12,yes,no,3,0\n");
    QCOMPARE(FStore.History().size(), std::size_t(2));
    QCOMPARE(FStore.Table().Best(5).front().Score, 3);
}

// Six one-note rounds with Start between them: the history keeps the game
// as it was, with its restarts; the table leaves it out, also for a copy
// that reads the files afresh.
void TstScoreFiles::restartedGameStaysOutOfTheTable()
{
    TGameRecord restarted = Game(8, 6, 1'740'000'000);
    restarted.Restarts = 5;
    FStore.RecordGame(Game(8, 2, 1'739'999'000));
    FStore.RecordGame(restarted);
    QVERIFY(ReadBytes(FStore.HistoryPath()).endsWith("2025-02-19 21:20:00,8,12,yes,no,6,5\n"));
    QCOMPARE(FStore.History().back(), restarted);
    TScoreStore fresh;
    fresh.SetFolder(FStore.Folder());
    for (TScoreStore *store : {&FStore, &fresh}) {
        const std::vector<TGameRecord> best = store->Table().Best(8);
        QCOMPARE(best.size(), std::size_t(1));
        QCOMPARE(best.front().Score, 2);
    }
    QVERIFY(!ReadBytes(FStore.TablePath()).contains(",6,5"));
}

// Files written before the restarts were kept: every line still reads and
// stays as it was; the next game gives each file today's header.
void TstScoreFiles::filesFromBeforeRestarts_data()
{
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF") << QByteArray("\r\n");
}

void TstScoreFiles::filesFromBeforeRestarts()
{
    QFETCH(QByteArray, end);
    const QByteArray oldHeader = GameRecordHeaderWithoutRestarts + end;
    const QByteArray old1 = "2025-02-18 21:20:00,5,12,yes,no,3", old2 = "2025-02-18 21:30:00,5,12,yes,no,0";
    const QByteArray note = "a note the player added";
    WriteBytes(FStore.HistoryPath(), oldHeader + old1 + end + note + end + old2 + end);
    WriteBytes(FStore.TablePath(), oldHeader + old1 + end);

    TStderrCapture err;
    const std::vector<TGameRecord> before = FStore.History();
    QCOMPARE(before.size(), std::size_t(2));
    QCOMPARE(before.front().Score, 3);
    QVERIFY(!before.front().Restarts.has_value());
    QCOMPARE(FStore.Table().Best(5).size(), std::size_t(1));

    const TGameRecord game = Game(5, 4, 1'740'000'000);
    FStore.RecordGame(game);
    const QByteArray header = GameRecordHeader + end, line = FormatRecordLine(game) + end;
    QCOMPARE(ReadBytes(FStore.HistoryPath()), header + old1 + end + note + end + old2 + end + line);
    QCOMPARE(ReadBytes(FStore.TablePath()), header + line + old1 + end);
    QCOMPARE(FStore.History().size(), std::size_t(3));
    // Said once: the line it does not understand is kept.
    QCOMPARE(Lines(err.Release()).size(), 1);
}

void TstScoreFiles::historyKeepsTheLastTenThousand()
{
    const int length = TGameHistory::HistoryLength;
    QByteArray bytes = HistoryOf(length);
    const QByteArray foreign = "some note the player added, with a comma";
    bytes.insert(bytes.indexOf('\n') + 1, foreign + '\n');
    WriteBytes(FStore.HistoryPath(), bytes);

    TStderrCapture err;
    FStore.RecordGame(Game(5, 7, 1'800'000'000));
    const std::vector<TGameRecord> games = FStore.History();
    QCOMPARE(games.size(), std::size_t(length));
    QCOMPARE(games.front().When, 1'700'000'000 + 60); // the oldest went
    QCOMPARE(games.back(), Game(5, 7, 1'800'000'000));
    const QByteArray after = ReadBytes(FStore.HistoryPath());
    QCOMPARE(after.count('\n'), length + 2); // header, the foreign line, the games
    QVERIFY(after.startsWith(QByteArray(GameRecordHeader) + '\n' + foreign + '\n'));
    // Said once, when the dialog read it: the line is not understood, and kept.
    QCOMPARE(Lines(err.Release()).size(), 1);
}

void TstScoreFiles::tornLastLineStaysApart()
{
    const QByteArray torn = HistoryOf(2) + "2025-03-01 14:0";
    WriteBytes(FStore.HistoryPath(), torn);
    FStore.RecordGame(Game(5, 4));
    QCOMPARE(ReadBytes(FStore.HistoryPath()), torn + '\n' + FormatRecordLine(Game(5, 4)) + '\n');
    TStderrCapture err;
    QCOMPARE(FStore.History().size(), std::size_t(3));
    QVERIFY2(err.Release().contains("1 line not understood, kept as it is"), "one line says so");
}

void TstScoreFiles::hostileFile_data()
{
    QTest::addColumn<bool>("table"); // the table file, or the history
    QTest::addColumn<QString>("kind");
    for (bool table : {true, false}) {
        const char *which = table ? "table: " : "history: ";
        for (const char *kind : {"missing", "unreadable", "garbage", "huge", "directory"})
            QTest::newRow(qPrintable(which + QString::fromLatin1(kind))) << table << QString::fromLatin1(kind);
    }
}

void TstScoreFiles::hostileFile()
{
    QFETCH(bool, table);
    QFETCH(QString, kind);
    const QByteArray path = table ? FStore.TablePath() : FStore.HistoryPath();
    const QByteArray other = table ? FStore.HistoryPath() : FStore.TablePath();

    // Good lines of its own that must survive whatever the store does.
    const QByteArray good = FormatRecordLine(Game(5, 9, 1'600'000'000)) + '\n';
    QByteArray before;
    if (kind == "unreadable" || kind == "garbage" || kind == "huge") {
        before = QByteArray(GameRecordHeader) + '\n' + good;
        if (kind == "garbage") {
            QRandomGenerator random(28);
            QByteArray noise(4096, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
            noise.replace('\n', ' ');
            before += noise + "\n2025-03-01 14:03:22,2,12,yes,no,7\n,,,,,\n";
        }
        if (kind == "huge") {
            // Past both limits, and good lines at either end.
            const QByteArray filler = QByteArray(1000, '#') + '\n';
            while (before.size() <= TGameHistory::MaxSize)
                before += filler;
            before += good;
        }
        WriteBytes(path, before);
        // Neither read nor written by whoever runs the test: its owner, or
        // nobody in root's place. Write permission alone would let its
        // owner append to it.
        if (kind == "unreadable")
            QVERIFY(::chmod(path.constData(), 0000) == 0);
    } else if (kind == "directory") {
        QVERIFY(QDir().mkdir(QFile::decodeName(path)));
        WriteBytes(path + "/inside", "x");
    }

    TStderrCapture err;
    std::vector<TGameRecord> history;
    THighScoreTable best;
    {
        std::optional<TAsNobody> nobody;
        if (kind == "unreadable")
            nobody.emplace();
        FStore.RecordGame(Game(5, 3));
        FStore.RecordGame(Game(5, 4));
        best = FStore.Table();
        history = FStore.History();
    }
    const QStringList said = Lines(err.Release());

    // The game plays on: both games are there, from the file or from memory.
    QVERIFY(best.Best(5).size() >= 2);
    QCOMPARE(best.Best(5).back().Score, 3);
    QVERIFY(history.size() >= 2);
    QCOMPARE(history.back(), Game(5, 4));

    // One line, naming the file, or none for a first run.
    if (kind == "missing") {
        QCOMPARE(said, QStringList());
    } else {
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].startsWith("cantorel: " + QFile::decodeName(path) + ": "), qPrintable(said[0]));
    }
    QVERIFY(!QFileInfo::exists(QFile::decodeName(other)) || !ReadBytes(other).isEmpty());

    // Nothing of the file is lost: a file it may not change is as it was,
    // one it reads keeps every line, and gets the new games.
    if (kind == "directory") {
        QCOMPARE(ReadBytes(path + "/inside"), "x");
    } else if (kind == "unreadable" || (kind == "huge" && table)) {
        QVERIFY(::chmod(path.constData(), 0600) == 0);
        QCOMPARE(ReadBytes(path), before);
    } else if (kind != "missing") {
        const QByteArray after = ReadBytes(path);
        const QList<QByteArray> lines = before.split('\n');
        for (const QByteArray &line : QSet<QByteArray>(lines.begin(), lines.end()))
            QVERIFY2(after.contains(line + '\n'), line.left(60).constData());
        QVERIFY(after.contains(FormatRecordLine(Game(5, 4))));
    }
    // Whatever was written is whole: no temporary file is left beside it.
    const QStringList left = QDir(FDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &name : left)
        QVERIFY2(!name.endsWith(".tmp"), qPrintable(name));
}

void TstScoreFiles::unwritableFolderSaidOnce()
{
    const QByteArray folder = Path("locked");
    QVERIFY(QDir().mkdir(QFile::decodeName(folder)));
    QVERIFY(::chmod(folder.constData(), 0555) == 0);
    FStore.SetFolder(folder);
    if (::geteuid() != 0 && ::access(folder.constData(), W_OK) == 0)
        QSKIP("this user writes where the permission bits say no");

    TStderrCapture err;
    {
        TAsNobody nobody;
        for (int score : {2, 5, 3})
            FStore.RecordGame(Game(6, score));
    }
    const QStringList said = Lines(err.Release());
    // One line for each file, not one for each game.
    QCOMPARE(said.size(), 2);
    QVERIFY(said[0].contains(TScoreStore::HistoryName));
    QVERIFY(said[1].contains(TScoreStore::TableName));
    QVERIFY(said[1].contains("kept until it ends"));
    // The dialog still shows this run's games.
    QCOMPARE(FStore.Table().Best(6).size(), std::size_t(3));
    QCOMPARE(FStore.Table().Best(6).front().Score, 5);
    QCOMPARE(FStore.History().size(), std::size_t(3));
}

// With no home there is no folder: nothing may land in the root folder, and
// the dialog still shows the run's games.
void TstScoreFiles::noFolderKeepsGamesInMemory()
{
    const QByteArray table = QByteArray("/") + TScoreStore::TableName;
    const QByteArray history = QByteArray("/") + TScoreStore::HistoryName;
    if (::access(table.constData(), F_OK) == 0 || ::access(history.constData(), F_OK) == 0)
        QSKIP("score files in the root folder already: this machine cannot show the fault");
    FStore.SetFolder(QByteArray());
    TStderrCapture err;
    FStore.RemoveStaleTemporaries(QByteArray());
    for (int score : {2, 5, 0})
        FStore.RecordGame(Game(6, score));
    const bool wrote = ::access(table.constData(), F_OK) == 0 || ::access(history.constData(), F_OK) == 0;
    ::unlink(table.constData());
    ::unlink(history.constData());
    ::unlink("/cantorel-scores.lock");
    QVERIFY2(!wrote, "score files were written in the root folder");
    QCOMPARE(FStore.Table().Best(6).size(), std::size_t(2));
    QCOMPARE(FStore.History().size(), std::size_t(3));
    QCOMPARE(FStore.Clear(), QString());
    QVERIFY(FStore.History().empty());
    // The start-up's line says it; the store adds none.
    QCOMPARE(err.Release(), QString());
}

void TstScoreFiles::clearKeepsWhatItCannotRead()
{
    FStore.RecordGame(Game(4, 2));
    FStore.RecordGame(Game(7, 5));
    const QByteArray note = "not a game\n";
    WriteBytes(FStore.TablePath(), ReadBytes(FStore.TablePath()) + note);
    WriteBytes(FStore.HistoryPath(), ReadBytes(FStore.HistoryPath()) + note);

    QCOMPARE(FStore.Clear(), QString());
    const QByteArray header = QByteArray(GameRecordHeader) + '\n';
    QCOMPARE(ReadBytes(FStore.TablePath()), header + note);
    QCOMPARE(ReadBytes(FStore.HistoryPath()), header + note);
    QVERIFY(FStore.Table().IsEmpty());

    // A table it cannot read is not overwritten: the reason is shown instead.
    WriteBytes(FStore.TablePath(), QByteArray(THighScoreFile::MaxSize + 1, '#'));
    TStderrCapture err;
    const QString shown = FStore.Clear();
    QVERIFY2(shown.startsWith("Unable to clear " + QFile::decodeName(FStore.TablePath()) + '\n'), qPrintable(shown));
    QCOMPARE(ReadBytes(FStore.TablePath()).size(), THighScoreFile::MaxSize + 1);
}

void TstScoreFiles::lockHeldElsewhere()
{
    // The lock as another copy holds it: a descriptor of its own.
    const QByteArray lockPath = Path(TScoreLock::FileName);
    const int other = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    QVERIFY(other >= 0);
    QVERIFY(::flock(other, LOCK_EX) == 0);
    const TGameRecord first = Game(4, 2, 1'740'000'000), second = Game(4, 1, 1'740'000'060);

    TStderrCapture err;
    FStore.RecordGame(first);
    // Untouched, and said once; the dialog still shows the game.
    QVERIFY(!QFileInfo::exists(QFile::decodeName(FStore.HistoryPath())));
    QVERIFY(!QFileInfo::exists(QFile::decodeName(FStore.TablePath())));
    QCOMPARE(FStore.History(), std::vector<TGameRecord>{first});
    QCOMPARE(FStore.Table().Best(4), std::vector<TGameRecord>{first});
    const QString shown = FStore.Clear();
    QCOMPARE(shown, "Unable to clear " + QFile::decodeName(lockPath) + "\nHeld by another copy for 2 s");
    QCOMPARE(FStore.History(), std::vector<TGameRecord>{first});

    // The next game, once the other copy lets go, writes both.
    QVERIFY(::flock(other, LOCK_UN) == 0);
    FStore.RecordGame(second);
    QCOMPARE(Lines(err.Release()),
             QStringList{"cantorel: " + QFile::decodeName(lockPath)
                         + ": held by another copy for 2 s; this run's games are kept and written with the next one"});
    const QByteArray header = QByteArray(GameRecordHeader) + '\n';
    const QByteArray both = FormatRecordLine(first) + '\n' + FormatRecordLine(second) + '\n';
    QCOMPARE(ReadBytes(FStore.HistoryPath()), header + both);
    QCOMPARE(ReadBytes(FStore.TablePath()), header + both);

    // With no next game, the store writes it as it goes.
    const TGameRecord last = Game(4, 3, 1'740'000'120);
    QVERIFY(::flock(other, LOCK_EX) == 0);
    {
        TScoreStore store;
        store.SetFolder(FStore.Folder());
        TStderrCapture quiet;
        store.RecordGame(last);
        QVERIFY(::flock(other, LOCK_UN) == 0);
    }
    QCOMPARE(ReadBytes(FStore.HistoryPath()), header + both + FormatRecordLine(last) + '\n');
    ::close(other);
}

void TstScoreFiles::linksFollowed_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"beside", "absolute", "a chain", "to nothing yet"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TstScoreFiles::linksFollowed()
{
    QFETCH(QString, kind);
    // The files live in a folder of their own; the store's folder holds links.
    QVERIFY(QDir(FDir->path()).mkdir("real"));
    const QByteArray table = Path("real/best.csv"), history = Path("real/games.csv");
    const TGameRecord old = Game(5, 3, 1'600'000'000);
    if (kind != "to nothing yet") {
        WriteBytes(table, GameRecordHeader + QByteArray("\n") + FormatRecordLine(old) + '\n');
        WriteBytes(history, HistoryOf(TGameHistory::HistoryLength));
    }
    for (const auto &[link, target] : {std::pair{FStore.TablePath(), table}, {FStore.HistoryPath(), history}}) {
        const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
        QByteArray to = kind == "absolute" ? target : "real/" + name;
        if (kind == "a chain") {
            QVERIFY(::symlink(to.constData(), (link + ".first").constData()) == 0);
            to = link.mid(link.lastIndexOf('/') + 1) + ".first";
        }
        QVERIFY(::symlink(to.constData(), link.constData()) == 0);
    }

    TStderrCapture err;
    const TGameRecord game = Game(5, 7, 1'800'000'000);
    FStore.RecordGame(game);
    QCOMPARE(err.Release(), QString());

    // The links stay links; the files they point to have the game.
    for (const QByteArray &link : {FStore.TablePath(), FStore.HistoryPath()})
        QVERIFY2(QFileInfo(QFile::decodeName(link)).isSymLink(), link.constData());
    const QByteArray header = QByteArray(GameRecordHeader) + '\n', line = FormatRecordLine(game) + '\n';
    if (kind == "to nothing yet") {
        QCOMPARE(ReadBytes(table), header + line);
        QCOMPARE(ReadBytes(history), header + line);
    } else {
        QCOMPARE(ReadBytes(table), header + line + FormatRecordLine(old) + '\n');
        // Cut back through the link: the oldest game went.
        const QByteArray games = ReadBytes(history);
        QCOMPARE(games.count('\n'), TGameHistory::HistoryLength + 1);
        QVERIFY(games.endsWith(line));
        QVERIFY(!games.contains(FormatRecordLine(Game(5, 0, 1'700'000'000))));
    }
    // Nothing was left beside the links or the files.
    for (const QString &folder : {FDir->path(), FDir->filePath("real")})
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            QVERIFY2(!name.endsWith(".tmp"), qPrintable(name));
}

void TstScoreFiles::lineEnds_data()
{
    QTest::addColumn<bool>("table");
    QTest::addColumn<QByteArray>("end");
    for (bool table : {true, false})
        for (const auto &[name, end] : {std::pair{"LF", "\n"}, {"CR LF", "\r\n"}, {"an old Mac's CR", "\r"}})
            QTest::newRow(qPrintable(QString::fromLatin1(table ? "table, " : "history, ") + name))
                << table << QByteArray(end);
}

void TstScoreFiles::lineEnds()
{
    QFETCH(bool, table);
    QFETCH(QByteArray, end);
    const QByteArray path = table ? FStore.TablePath() : FStore.HistoryPath();
    // Every line ends the same way, the last one too; a full history, so
    // that the game cuts it back.
    const QByteArray note = "a note the player added";
    QByteArrayList games;
    for (int i = 0; i < (table ? 3 : TGameHistory::HistoryLength); ++i)
        games << FormatRecordLine(Game(5, 9 - i % 9, 1'700'000'000 + 60 * i));
    auto file = [&](const QByteArrayList &lines) { return GameRecordHeader + end + note + end + lines.join(end) + end; };
    WriteBytes(path, file(games));

    TStderrCapture err;
    if (table) {
        QCOMPARE(FStore.Table().Best(5).size(), std::size_t(3));
    } else {
        QCOMPARE(FStore.History().size(), std::size_t(TGameHistory::HistoryLength));
        QCOMPARE(FStore.History().back().When, 1'700'000'000 + 60 * (TGameHistory::HistoryLength - 1));
    }
    // Only the note is not understood.
    QCOMPARE(Lines(err.Release()), QStringList{"cantorel: " + QFile::decodeName(path) + ": 1 line not understood, kept as it is"});

    const TGameRecord game = Game(5, 10, 1'800'000'000);
    FStore.RecordGame(game);
    // The table in its order, the best first; the history without its oldest.
    QByteArrayList after = games;
    if (table)
        after.prepend(FormatRecordLine(game));
    else
        after = after.mid(1) << FormatRecordLine(game);
    QByteArray expected = file(after);
    if (table) // the note goes after the games
        expected = GameRecordHeader + end + after.join(end) + end + note + end;
    QCOMPARE(ReadBytes(path), expected);

    QCOMPARE(FStore.Clear(), QString());
    QCOMPARE(ReadBytes(path), GameRecordHeader + end + note + end);
}

void TstScoreFiles::datesKeptAsWritten_data()
{
    QTest::addColumn<QByteArray>("date");
    QTest::newRow("skipped when the clocks go forward") << QByteArray("2025-03-30 02:30:00");
    QTest::newRow("twice when they go back") << QByteArray("2025-10-26 02:30:00");
    QTest::newRow("an ordinary evening") << QByteArray("2025-02-19 21:20:00");
}

void TstScoreFiles::datesKeptAsWritten()
{
    QFETCH(QByteArray, date);
    // main() set the zone; without its rules there is no gap to fall into.
    const QDateTime gap(QDate(2025, 3, 30), QTime(2, 30));
    if (gap.isValid() && gap.time() == QTime(2, 30))
        QSKIP("this system has no Europe/Amsterdam time zone");

    const QByteArray line = date + ",3,12,yes,no,4\n";
    const QByteArray header = QByteArray(GameRecordHeader) + '\n';
    WriteBytes(FStore.TablePath(), header + line);
    WriteBytes(FStore.HistoryPath(), HistoryOf(TGameHistory::HistoryLength - 1) + line);
    // A better game and an equal one, both later: the table is rewritten
    // twice, and the history cut back.
    const TGameRecord better = Game(3, 5, 1'800'000'000), equal = Game(3, 4, 1'800'000'060);
    FStore.RecordGame(better);
    FStore.RecordGame(equal);

    // Written as it was, and in its place: after the better game, before the later equal one.
    QCOMPARE(ReadBytes(FStore.TablePath()),
             header + FormatRecordLine(better) + '\n' + line + FormatRecordLine(equal) + '\n');
    const QByteArray history = ReadBytes(FStore.HistoryPath());
    QVERIFY(history.endsWith(line + FormatRecordLine(better) + '\n' + FormatRecordLine(equal) + '\n'));
    QCOMPARE(history.count('\n'), TGameHistory::HistoryLength + 1);
    // And shown as written.
    QCOMPARE(FormatWhen(FStore.Table().Best(3)[1].When).toLatin1(), date);
    const std::vector<TGameRecord> games = FStore.History();
    QCOMPARE(FormatWhen(games[games.size() - 3].When).toLatin1(), date);
}

void TstScoreFiles::folder_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("folder");
    const QByteArray config = "/home/p/.config/cantorel", data = "/home/p/.local/share/cantorel";
    QTest::newRow("settings in the configuration folder") << config + "/cantorel.ini" << data;
    QTest::newRow("a portable program") << QByteArray("/opt/games/cantorel.ini") << QByteArray("/opt/games");
    QTest::newRow("in the root folder") << QByteArray("/cantorel.ini") << QByteArray("/");
    QTest::newRow("not yet known") << QByteArray() << data;
}

void TstScoreFiles::folder()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, folder);
    QCOMPARE(ScoresFolder(settings, "/home/p/.config/cantorel/", "/home/p/.local/share/cantorel"), folder);
}

int main(int argc, char **argv)
{
    // Before anything reads the zone: one that moves its clocks, so that the
    // dates test has a time the zone skips.
    qputenv("TZ", "Europe/Amsterdam");
    QCoreApplication app(argc, argv);
    TstScoreFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_score_files.moc"
