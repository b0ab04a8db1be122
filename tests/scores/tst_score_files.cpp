#include "scores/game_history.h"
#include "scores/high_score_file.h"
#include "scores/score_folder.h"
#include "scores/score_store.h"
#include "stderr_capture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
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
    void historyKeepsTheLastTenThousand();
    void tornLastLineStaysApart();
    void hostileFile_data();
    void hostileFile();
    void unwritableFolderSaidOnce();
    void clearKeepsWhatItCannotRead();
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
    return {when, std::uint8_t(keys), 12, true, false, score};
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
    StderrCapture err;
    FStore.RecordGame({when, 5, 12, true, false, 3});
    FStore.RecordGame({when + 75, 10, 24, false, true, 0});
    QCOMPARE(err.release(), QString());
    QCOMPARE(ReadBytes(FStore.HistoryPath()),
             "date,keys,speed,fixed_start,black_keys,score\n"
             "2025-02-19 21:20:00,5,12,yes,no,3\n"
             "2025-02-19 21:21:15,10,24,no,yes,0\n");
    // The game that scored nothing is history, not a high score.
    QCOMPARE(ReadBytes(FStore.TablePath()),
             "date,keys,speed,fixed_start,black_keys,score\n"
             "2025-02-19 21:20:00,5,12,yes,no,3\n");
    QCOMPARE(FStore.History().size(), std::size_t(2));
    QCOMPARE(FStore.Table().Best(5).front().Score, 3);
}

void TstScoreFiles::historyKeepsTheLastTenThousand()
{
    const int length = TGameHistory::HistoryLength;
    QByteArray bytes = HistoryOf(length);
    const QByteArray foreign = "some note the player added, with a comma";
    bytes.insert(bytes.indexOf('\n') + 1, foreign + '\n');
    WriteBytes(FStore.HistoryPath(), bytes);

    StderrCapture err;
    FStore.RecordGame(Game(5, 7, 1'800'000'000));
    const std::vector<TGameRecord> games = FStore.History();
    QCOMPARE(games.size(), std::size_t(length));
    QCOMPARE(games.front().When, 1'700'000'000 + 60); // the oldest went
    QCOMPARE(games.back(), Game(5, 7, 1'800'000'000));
    const QByteArray after = ReadBytes(FStore.HistoryPath());
    QCOMPARE(after.count('\n'), length + 2); // header, the foreign line, the games
    QVERIFY(after.startsWith(QByteArray(GameRecordHeader) + '\n' + foreign + '\n'));
    // Said once, when the dialog read it: the line is not understood, and kept.
    QCOMPARE(Lines(err.release()).size(), 1);
}

void TstScoreFiles::tornLastLineStaysApart()
{
    const QByteArray torn = HistoryOf(2) + "2025-03-01 14:0";
    WriteBytes(FStore.HistoryPath(), torn);
    FStore.RecordGame(Game(5, 4));
    QCOMPARE(ReadBytes(FStore.HistoryPath()), torn + '\n' + FormatRecordLine(Game(5, 4)) + '\n');
    StderrCapture err;
    QCOMPARE(FStore.History().size(), std::size_t(3));
    QVERIFY2(err.release().contains("1 line not understood, kept as it is"), "one line says so");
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

    StderrCapture err;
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
    const QStringList said = Lines(err.release());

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

    StderrCapture err;
    {
        TAsNobody nobody;
        for (int score : {2, 5, 3})
            FStore.RecordGame(Game(6, score));
    }
    const QStringList said = Lines(err.release());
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
    StderrCapture err;
    const QString shown = FStore.Clear();
    QVERIFY2(shown.startsWith("Unable to clear " + QFile::decodeName(FStore.TablePath()) + '\n'), qPrintable(shown));
    QCOMPARE(ReadBytes(FStore.TablePath()).size(), THighScoreFile::MaxSize + 1);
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

QTEST_GUILESS_MAIN(TstScoreFiles)
#include "tst_score_files.moc"
