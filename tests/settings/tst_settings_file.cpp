/*
 * Loads, saves and locates the settings in real files and compares the resulting bytes, values and
 * error texts exactly. Each test, and each row of a table, works in a fresh temporary folder made
 * by init(). Sample() and SampleText are one set of values in two forms: the struct is what a test
 * saves or holds before a load, the text is what a new file must contain. Cases that need a full
 * or locked file system put a TScratchMount over a folder in there, which works only when
 * initMain() has moved the process into its own mount namespace; otherwise those cases are skipped
 * with the reason.
 */
#include "settings/settings_file.h"

#include "settings/native_path.h"

#include "scratch_mount.h"
#include "stderr_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Replaces the whole file, and the bytes are on disk when it returns, because the QFile closes as
// it goes out of scope. A failed check here marks the test as failed but returns from this helper
// alone: the calling test runs on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, so a comparison with
    // an expected text fails visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The values that go with SampleText; change the two together. MidiInput, Voice, Volume and
// SoundFont are not set here, so they carry the defaults of TStoredSettings, which SampleText
// spells out as 1, 0, 100 and empty.
TStoredSettings Sample()
{
    TStoredSettings s;
    s.Left = 10;
    s.Top = 20;
    s.Width = 640;
    s.Height = 480;
    s.FontName = "Arial";
    s.FontSize = 10;
    // As 32 bits this is 0x80000008: the top bit is set, so the value is negative as an int and
    // has to survive the text form with its sign.
    s.FontColor = -2147483640;
    s.FontBold = false;
    s.FontItalic = true;
    s.Toolbar = true;
    s.Hints = false;
    // In the order of the struct: KeyCount, FixedStart, PlayTunes, BlackKeys and Speed, as the
    // same five values stand in SampleText.
    s.Game = {8, true, false, true, 12};
    s.Language = 1;
    s.Microphone = true;
    return s;
}

// The exact bytes of a newly made file: sections and entries in this order, a blank line before
// each section but the first, truth values as 1 and 0, and an entry even for an empty SoundFont.
// Tests compare whole files with it, so a new setting needs its line here.
const QByteArray SampleText =
    "[Position]\nLeft=10\nTop=20\nWidth=640\nHeight=480\n"
    "\n[Font]\nName=Arial\nSize=10\nColor=-2147483640\nBold=0\nItalic=1\n"
    "\n[Options]\nToolbar=1\nHints=0\nKeyCount=8\nFixedStart=1\nPlayTunes=0\nBlackKeys=1\n"
    "Speed=12\nLanguage=1\nMidiInput=1\nVoice=0\nVolume=100\nSoundFont=\nMicrophone=1\n";

// Lets a table row name the one value it is about. The names are those of the struct, not of the
// file: the entry Size in [Font] is FontSize here. A field that a new row uses must be added
// first, as an unknown name ends the whole run.
QVariant Field(const TStoredSettings &s, const QString &name)
{
    if (name == "Left") return s.Left;
    if (name == "Top") return s.Top;
    if (name == "Width") return s.Width;
    if (name == "Height") return s.Height;
    if (name == "FontSize") return s.FontSize;
    if (name == "FontName") return s.FontName;
    if (name == "FontColor") return s.FontColor;
    if (name == "FontBold") return s.FontBold;
    if (name == "FontItalic") return s.FontItalic;
    if (name == "Toolbar") return s.Toolbar;
    // KeyCount, Speed and Language are turned into int so that the variant holds the same type as
    // the plain numbers in the tables.
    if (name == "KeyCount") return int(s.Game.KeyCount);
    if (name == "FixedStart") return s.Game.FixedStart;
    if (name == "Speed") return int(s.Game.Speed);
    if (name == "Language") return int(s.Language);
    if (name == "MidiInput") return s.MidiInput;
    if (name == "Voice") return s.Voice;
    if (name == "Volume") return s.Volume;
    if (name == "SoundFont") return s.SoundFont;
    if (name == "Microphone") return s.Microphone;
    qFatal("no field %s", qPrintable(name));
}

// Fills the file system at `dir` until a write is refused.
bool FillUp(const QString &dir)
{
    // Unbuffered, so that each write reaches the system and is refused there and then; with a
    // buffer the refusal would come later than the loop can see it.
    QFile filler(dir + "/filler");
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // A memory page is a multiple of 512 bytes, so on tmpfs a block either fits whole or is
    // refused whole, and the last write does not end half done.
    const QByteArray block(512, 'f');
    while (filler.write(block) == block.size()) {
    }
    // Qt reports a lack of space as ResourceError. Another error means that the file system is not
    // full, and the caller's test must not go on as if it were.
    return filler.error() == QFileDevice::ResourceError;
}

} // namespace

// Qt Test runs the private slots as tests in the order they are declared; a slot ending in _data
// fills the table for the slot named without that ending, which then runs once for each row. State
// shared between tests would make them depend on that order, so the one member, FDir, is made anew
// each time.
class TstSettingsFile : public QObject {
    Q_OBJECT

public:
    // Qt Test calls this before it makes the application object. As root it runs twice: the first
    // call replaces the process by a new start of the same test, the second finishes the set-up
    // and returns.
    static void initMain() { EnterScratchNamespace(); }

private slots:
    void init();

    void freshFileHasAllEntriesInOrder();
    void roundTrip();
    void soundFontWithLineBreakIsNotKept();
    void existingFileUpdatedInPlace();
    void boldTwoReadTrueWrittenBackAsOne();
    void load_data();
    void load();
    void missingFileKeepsEverything();
    void unreadableFileIsNamedAtOnceAndKept_data();
    void unreadableFileIsNamedAtOnceAndKept();
    void twoCopiesTheLastToCloseWins();
    void hostileFiles_data();
    void hostileFiles();

    void saveFailure_data();
    void saveFailure();
    void inPlaceWhereTheFolderTakesNoNewFile_data();
    void inPlaceWhereTheFolderTakesNoNewFile();

    void settingsFilePath_data();
    void settingsFilePath();
    void pathsAreTheSystemsBytes_data();
    void pathsAreTheSystemsBytes();
    void displayPath_data();
    void displayPath();
    void executablePath();

private:
    // Owns the folder of the running test. The folder and its contents are deleted when the next
    // init() puts a new one in its place, so a test that takes permissions away has to give them
    // back or the removal can fail.
    std::unique_ptr<QTemporaryDir> FDir;
    QString Path(const QString &name) const { return FDir->filePath(name); }
};

// Qt Test runs this before each test function and before each row of a table, so a row does not
// see files of the row before it. When the check fails, the test itself is not run.
void TstSettingsFile::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TstSettingsFile::freshFileHasAllEntriesInOrder()
{
    // The user's config directory does not exist before the first save.
    const QString path = Path("config/Cantorel/cantorel.ini");
    // The text put in beforehand shows that a save that succeeds leaves the caller's error alone.
    QString error = "untouched";
    QVERIFY(SaveSettingsFile(path, Sample(), &error));
    QCOMPARE(error, "untouched");
    QCOMPARE(ReadBytes(path), SampleText);
}

// Differs from Sample() in values that are hard to carry through text: letters beyond ASCII, a
// negative position, a volume of zero, and a path that is no text at all. The comparison takes in
// the whole struct.
void TstSettingsFile::roundTrip()
{
    TStoredSettings saved = Sample();
    saved.FontName = QString::fromUtf8("Café Sans €");
    saved.Left = -1200;
    saved.Game = {3, false, true, false, 24};
    saved.Language = 0;
    saved.MidiInput = false;
    saved.Voice = 2;
    saved.Volume = 0;
    saved.SoundFont = "/home/p/\xff sounds/ piano.sf2 "; // not UTF-8, blanks at the end
    saved.Microphone = true;
    QVERIFY(SaveSettingsFile(Path("t.ini"), saved, nullptr));

    TStoredSettings loaded;
    // A name that was not saved: if the load missed the entry, "Other" would stay and the
    // comparison would fail.
    loaded.FontName = "Other";
    LoadSettingsFile(Path("t.ini"), loaded);
    QCOMPARE(loaded, saved);
}

void TstSettingsFile::soundFontWithLineBreakIsNotKept()
{
    // Its line would end at the break and the rest become an entry of its own.
    TStoredSettings saved = Sample();
    saved.SoundFont = "/tmp/a\nVoice=1\r.sf2";
    // The save still succeeds; it is the one value that is dropped. The check covers the file's
    // tail without a gap, so neither a piece of the path nor a second Voice entry can hide between
    // the lines.
    QVERIFY(SaveSettingsFile(Path("t.ini"), saved, nullptr));
    QVERIFY(ReadBytes(Path("t.ini")).endsWith("\nVoice=0\nVolume=100\nSoundFont=\nMicrophone=1\n"));
}

// Shows the rules for updating a file that someone has edited. Section and entry names match
// whatever their case and keep their spelling, so speed=3 becomes speed=12 where it stands.
// Unknown entries and comments stay. Missing entries go to the end of their section, ahead of the
// blank line that closes it; a missing section goes to the end of the file. New lines take the CR
// LF of the old ones.
void TstSettingsFile::existingFileUpdatedInPlace()
{
    const QByteArray before =
        "; hand-written\r\n[options]\r\nspeed=3\r\nMyOwn=yes\r\n\r\n[Position]\r\nLeft=1\r\n";
    WriteBytes(Path("t.ini"), before);
    QVERIFY(SaveSettingsFile(Path("t.ini"), Sample(), nullptr));
    QCOMPARE(ReadBytes(Path("t.ini")),
             "; hand-written\r\n[options]\r\nspeed=12\r\nMyOwn=yes\r\n"
             "Toolbar=1\r\nHints=0\r\nKeyCount=8\r\nFixedStart=1\r\nPlayTunes=0\r\nBlackKeys=1\r\n"
             "Language=1\r\nMidiInput=1\r\nVoice=0\r\nVolume=100\r\nSoundFont=\r\nMicrophone=1\r\n"
             "\r\n[Position]\r\nLeft=10\r\nTop=20\r\nWidth=640\r\nHeight=480\r\n"
             "\r\n[Font]\r\nName=Arial\r\nSize=10\r\nColor=-2147483640\r\nBold=0\r\nItalic=1\r\n");
}

void TstSettingsFile::boldTwoReadTrueWrittenBackAsOne()
{
    WriteBytes(Path("t.ini"), "[Font]\nBold=2\nItalic=0\n");
    TStoredSettings values = Sample();
    // Both values start as the opposite of what the file says, so the checks below pass only if
    // the load has set them.
    values.FontBold = false;
    values.FontItalic = true;
    LoadSettingsFile(Path("t.ini"), values);
    QVERIFY(values.FontBold);
    QVERIFY(!values.FontItalic);
    QVERIFY(SaveSettingsFile(Path("t.ini"), values, nullptr));
    QVERIFY(ReadBytes(Path("t.ini")).startsWith("[Font]\nBold=1\nItalic=0\n"));
}

// Each row is a file, the field to look at and its value after the load. Two kinds of bad input
// are told apart: text that is no number keeps the current value, while a number out of range is
// brought into range.
void TstSettingsFile::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    // Sample() is the state before loading.

    QTest::newRow("face read") << QByteArray("[Font]\nName=Tahoma\n") << "FontName" << QVariant("Tahoma");
    QTest::newRow("empty face keeps the face") << QByteArray("[Font]\nName=\n") << "FontName" << QVariant("Arial");
    // The 26 letters and the first five digits make the 31 characters that are kept.
    QTest::newRow("face cut to 31")
        << QByteArray("[Font]\nName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\n")
        << "FontName" << QVariant("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    // Read as 32 bits and taken as signed, so 0x80000005 becomes -2147483643 and is not refused as
    // too large.
    QTest::newRow("system colour as hex") << QByteArray("[Font]\nColor=0x80000005\n")
                                          << "FontColor" << QVariant(int(0x80000005));
    QTest::newRow("bold missing keeps current") << QByteArray("[Font]\nSize=3\n") << "FontBold" << QVariant(false);
    QTest::newRow("italic junk keeps current") << QByteArray("[Font]\nItalic=yes\n") << "FontItalic" << QVariant(true);
    QTest::newRow("negative left") << QByteArray("[Position]\nLeft=-300\n") << "Left" << QVariant(-300);
    QTest::newRow("width junk keeps current") << QByteArray("[Position]\nWidth=wide\n") << "Width" << QVariant(640);
    QTest::newRow("toolbar off") << QByteArray("[Options]\nToolbar=0\n") << "Toolbar" << QVariant(false);
    QTest::newRow("fixed start off") << QByteArray("[Options]\nFixedStart=0\n") << "FixedStart" << QVariant(false);

    QTest::newRow("speed in hex") << QByteArray("[Options]\nSpeed=0x10\n") << "Speed" << QVariant(16);
    QTest::newRow("key count letters") << QByteArray("[Options]\nKeyCount=ten\n") << "KeyCount" << QVariant(8);
    // KeyCount, Speed and Language are cut to their low byte before the range is applied: 261 is
    // 256 + 5 and gives 5, which lies within 3 to 10 and stays.
    QTest::newRow("key count low byte") << QByteArray("[Options]\nKeyCount=261\n") << "KeyCount" << QVariant(5);
    QTest::newRow("key count 2 raised to 3") << QByteArray("[Options]\nKeyCount=2\n") << "KeyCount" << QVariant(3);
    QTest::newRow("key count 0 raised to 3") << QByteArray("[Options]\nKeyCount=0\n") << "KeyCount" << QVariant(3);
    QTest::newRow("key count 11 lowered to 10") << QByteArray("[Options]\nKeyCount=11\n") << "KeyCount" << QVariant(10);
    QTest::newRow("key count -1 is 255, lowered") << QByteArray("[Options]\nKeyCount=-1\n") << "KeyCount" << QVariant(10);
    QTest::newRow("speed 0 raised to 1") << QByteArray("[Options]\nSpeed=0\n") << "Speed" << QVariant(1);
    QTest::newRow("speed 25 lowered to 24") << QByteArray("[Options]\nSpeed=25\n") << "Speed" << QVariant(24);
    // 280 is 256 + 24. The low byte is already the upper limit, so nothing is lowered here, unlike
    // in the row for 25.
    QTest::newRow("speed 280 is 24") << QByteArray("[Options]\nSpeed=280\n") << "Speed" << QVariant(24);
    QTest::newRow("language 0") << QByteArray("[Options]\nLanguage=0\n") << "Language" << QVariant(0);
    // Language has no nearest value to move to: what is neither 0 nor 1 after the cut to a byte
    // becomes 0.
    QTest::newRow("language 2 becomes 0") << QByteArray("[Options]\nLanguage=2\n") << "Language" << QVariant(0);
    QTest::newRow("language 257 is 1") << QByteArray("[Options]\nLanguage=257\n") << "Language" << QVariant(1);
    QTest::newRow("MIDI input off") << QByteArray("[Options]\nMidiInput=0\n") << "MidiInput" << QVariant(false);
    QTest::newRow("no MIDI entry: on") << QByteArray("[Options]\nHints=0\n") << "MidiInput" << QVariant(true);
    QTest::newRow("MIDI junk keeps on") << QByteArray("[Options]\nMidiInput=maybe\n") << "MidiInput" << QVariant(true);
    QTest::newRow("microphone off") << QByteArray("[Options]\nMicrophone=0\n") << "Microphone" << QVariant(false);
    // Digits with a letter behind them are no number; the 2 in front does not count as a true
    // value.
    QTest::newRow("microphone junk keeps on") << QByteArray("[Options]\nMicrophone=2x\n") << "Microphone" << QVariant(true);
    // The length has to be given, because the bytes start with a NUL and would otherwise be taken
    // for an empty string. The 12 includes the NUL that closes the literal.
    QTest::newRow("garbage file") << QByteArray("\x00\xff\xfe[[[==\n\n\x01", 12) << "Speed" << QVariant(12);

    // The instrument: a file of before it reads as square at full volume
    // with the system's SoundFont; what is out of range or no number gives
    // the same, never the low byte of it.
    QTest::newRow("no voice entry: square") << QByteArray("[Options]\nHints=0\n") << "Voice" << QVariant(0);
    QTest::newRow("voice piano") << QByteArray("[Options]\nVoice=2\n") << "Voice" << QVariant(2);
    QTest::newRow("voice 3: square") << QByteArray("[Options]\nVoice=3\n") << "Voice" << QVariant(0);
    // 258 has the low byte 2, which would be the piano of the row above. Voice is checked as a
    // whole number, unlike KeyCount and Speed, and so gives 0.
    QTest::newRow("voice 258: square") << QByteArray("[Options]\nVoice=258\n") << "Voice" << QVariant(0);
    QTest::newRow("voice -1: square") << QByteArray("[Options]\nVoice=-1\n") << "Voice" << QVariant(0);
    QTest::newRow("voice junk: square") << QByteArray("[Options]\nVoice=piano\n") << "Voice" << QVariant(0);
    QTest::newRow("no volume entry: 100") << QByteArray("[Options]\nHints=0\n") << "Volume" << QVariant(100);
    QTest::newRow("volume 0") << QByteArray("[Options]\nVolume=0\n") << "Volume" << QVariant(0);
    QTest::newRow("volume 50") << QByteArray("[Options]\nVolume=50\n") << "Volume" << QVariant(50);
    QTest::newRow("volume 101: 100") << QByteArray("[Options]\nVolume=101\n") << "Volume" << QVariant(100);
    QTest::newRow("volume -5: 100") << QByteArray("[Options]\nVolume=-5\n") << "Volume" << QVariant(100);
    // The number is not read up to the first odd character: 50% counts as junk and does not give
    // 50.
    QTest::newRow("volume junk: 100") << QByteArray("[Options]\nVolume=50%\n") << "Volume" << QVariant(100);
    QTest::newRow("no SoundFont entry: the system's")
        << QByteArray("[Options]\nHints=0\n") << "SoundFont" << QVariant(QByteArray());
    // A lone E9 byte is not valid UTF-8. The path is compared as bytes because decoding it could
    // lose the file's real name.
    QTest::newRow("SoundFont as bytes") << QByteArray("[Options]\nSoundFont=/x/Caf\xe9.sf2\n")
                                        << "SoundFont" << QVariant(QByteArray("/x/Caf\xe9.sf2"));
    // 2001 bytes with the slash. Font names are cut to a length; a path must not be, since a
    // shortened one would name another file.
    QTest::newRow("SoundFont past 1023 bytes kept whole")
        << QByteArray("[Options]\nSoundFont=/" + QByteArray(2000, 'a') + "\n")
        << "SoundFont" << QVariant(QByteArray("/" + QByteArray(2000, 'a')));
    // The slash and PATH_MAX letters are one byte more than PATH_MAX. Such a path cannot be
    // opened, so the entry counts as empty and is not cut to fit.
    QTest::newRow("SoundFont past PATH_MAX: the system's")
        << QByteArray("[Options]\nSoundFont=/" + QByteArray(PATH_MAX, 'a') + "\n")
        << "SoundFont" << QVariant(QByteArray());
}

// Loads each row's file twice into the sample values: once to check the field the row names, once
// to check that its neighbours were left alone.
void TstSettingsFile::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    WriteBytes(Path("t.ini"), file);
    TStoredSettings values = Sample();
    LoadSettingsFile(Path("t.ini"), values);
    QCOMPARE(Field(values, field), expected);

    // Everything else stays as it was.
    TStoredSettings others = Sample();
    LoadSettingsFile(Path("t.ini"), others);
    // FontSize is not in this list and cannot simply be added: the row "bold missing keeps
    // current" loads Size=3 under the field FontBold and would then fail here.
    for (const char *name : {"Left", "Width", "FontName", "FontColor", "FontBold", "FontItalic",
                             "Toolbar", "KeyCount", "FixedStart", "Speed", "Language", "MidiInput",
                             "Voice", "Volume", "SoundFont", "Microphone"}) {
        if (field != name)
            QCOMPARE(Field(others, name), Field(Sample(), name));
    }
}

// Nothing there to read is the normal first start, so the values in hand must come through
// untouched; a folder at the path changes them no more than a missing file does.
void TstSettingsFile::missingFileKeepsEverything()
{
    TStoredSettings values = Sample();
    LoadSettingsFile(Path("none.ini"), values);
    QCOMPARE(values, Sample());
    LoadSettingsFile(FDir->path(), values); // a directory
    QCOMPARE(values, Sample());
}

// A file that is there but cannot be read: the start says so in one line,
// the game runs on the values it had, and the close names the read as the
// reason the file is left as it was.
void TstSettingsFile::unreadableFileIsNamedAtOnceAndKept_data()
{
    // Picks how the test makes the path unreadable. The reasons are the system's words for the
    // failed call, apart from the size limit, which is the loader's own.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a directory") << "directory"
                                 << "Is a directory";
    QTest::newRow("a link to itself") << "loop"
                                      << "Too many levels of symbolic links";
    QTest::newRow("over the size limit") << "large"
                                         << "Larger than 1 MiB";
    QTest::newRow("no read permission") << "unreadable"
                                        << "Permission denied";
}

// Follows one unreadable file from start to close: the load returns the reason, logs it and leaves
// the values alone; the later save is refused for the same reason; and the path is afterwards what
// it was before.
void TstSettingsFile::unreadableFileIsNamedAtOnceAndKept()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString path = Path("cantorel.ini");
    // The window's bounds come first, as in a file the program wrote.
    const QByteArray large = "[Position]\nLeft=5\nTop=5\nWidth=700\nHeight=400\n"
                             + QByteArray(1024 * 1024, ';') + "\n";
    if (kind == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "loop") {
        // A symbolic link whose target is its own path: the system gives up following it, so
        // opening fails although the name exists.
        QVERIFY(QFile::link(path, path));
    } else if (kind == "large") {
        // The semicolons alone are 1 MiB, so the lines before them put the file over the limit.
        // Those lines hold bounds that differ from Sample(), 5 against 10 for Left, so a loader
        // that used the first part of the file would be caught.
        WriteBytes(path, large);
    } else {
        if (::geteuid() == 0)
            QSKIP("root reads a file whatever its mode; e2e_unreadable_settings runs this case as nobody");
        WriteBytes(path, SampleText);
        QVERIFY(QFile::setPermissions(path, {}));
    }

    TStoredSettings values = Sample();
    // Placed around the load alone, since the log is compared as a whole below: a second line,
    // from whatever source, would fail the test.
    TStderrCapture capture;
    const QString said = LoadSettingsFile(path, values);
    const QString log = capture.Release();
    QCOMPARE(said, reason);
    QCOMPARE(values, Sample());
    QCOMPARE(log, "cantorel: unable to read " + path + ": " + reason
                      + "; the default settings are used, and the file is left as it is\n");

    values.Game.Speed = 20; // a change made while the game ran
    QString error;
    // The save has to read the old file before it can update it. Writing without that would
    // replace settings nobody has seen by defaults, so it must fail here even where the path could
    // be written.
    QVERIFY(!SaveSettingsFile(path, values, &error));
    QCOMPARE(error, "Unable to write to " + path + "\nIt could not be read: " + reason);
    // Reading is allowed again so that the bytes can be compared below; without this, ReadBytes()
    // would return its marker.
    if (kind == "unreadable")
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    const QFileInfo after(path);
    if (kind == "directory")
        QVERIFY(after.isDir());
    else if (kind == "loop")
        QCOMPARE(after.symLinkTarget(), path);
    else
        QCOMPARE(ReadBytes(path), kind == "large" ? large : SampleText);
    // QDir::System is needed for the link to itself: Qt leaves links that lead nowhere out of a
    // listing without it. A second name in the list would be something the refused save left
    // behind.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{"cantorel.ini"});
}

// Rows for the ends of the number range, odd line ends and odd bytes. Each gives the value after
// the load and a piece of the text after the next save, so a value that was corrected or refused
// is also seen to be written back in its corrected form.
void TstSettingsFile::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("read");
    QTest::addColumn<QByteArray>("saved"); // what the next save's text holds
    // Sample() is the state before loading; numbers are the file's signed
    // 32-bit values, and a number beyond them keeps the current value.
    const QByteArray mib(1024 * 1024 - 64, 'x');

    QTest::newRow("largest bound") << QByteArray("[Position]\nLeft=2147483647\n")
                                   << "Left" << QVariant(2147483647) << QByteArray("\nLeft=2147483647\n");
    QTest::newRow("smallest bound") << QByteArray("[Position]\nTop=-2147483648\n")
                                    << "Top" << QVariant(int(-2147483648LL)) << QByteArray("\nTop=-2147483648\n");
    // Hex is accepted when reading but not kept: the save writes the value in decimal.
    QTest::newRow("hex bound") << QByteArray("[Position]\nWidth=0x7FFFFFFF\n")
                               << "Width" << QVariant(2147483647) << QByteArray("\nWidth=2147483647\n");
    QTest::newRow("bound one past the largest") << QByteArray("[Position]\nHeight=2147483648\n")
                                                << "Height" << QVariant(480) << QByteArray("\nHeight=480\n");
    // This is 2 to the power of 32. Kept to 32 bits it would turn into 0; the expected 10 shows
    // that it is refused and the current value stays.
    QTest::newRow("bound of nine hex digits") << QByteArray("[Position]\nLeft=0x100000000\n")
                                              << "Left" << QVariant(10) << QByteArray("\nLeft=10\n");
    QTest::newRow("bound of twenty digits") << QByteArray("[Position]\nLeft=-99999999999999999999\n")
                                            << "Left" << QVariant(10) << QByteArray("\nLeft=10\n");
    QTest::newRow("largest size") << QByteArray("[Font]\nSize=2147483647\n")
                                  << "FontSize" << QVariant(2147483647) << QByteArray("\nSize=2147483647\n");
    QTest::newRow("smallest size") << QByteArray("[Font]\nSize=-2147483648\n")
                                   << "FontSize" << QVariant(int(-2147483648LL)) << QByteArray("\nSize=-2147483648\n");
    QTest::newRow("overflowing size") << QByteArray("[Font]\nSize=4294967306\n")
                                      << "FontSize" << QVariant(10) << QByteArray("\nSize=10\n");
    // A dollar sign marks hex as 0x does. All 32 bits set are -1 as a signed number, and that is
    // what the save writes.
    QTest::newRow("colour of all ones") << QByteArray("[Font]\nColor=$FFFFFFFF\n")
                                        << "FontColor" << QVariant(-1) << QByteArray("\nColor=-1\n");
    // The number is 0x80000000, so its low byte is 0, and that is raised to the smallest speed.
    // The sign plays no part.
    QTest::newRow("smallest speed is 0, raised") << QByteArray("[Options]\nSpeed=-2147483648\n")
                                                 << "Speed" << QVariant(1) << QByteArray("\nSpeed=1\n");
    // The low byte is 255, which is lowered to 10.
    QTest::newRow("key count of all ones, lowered") << QByteArray("[Options]\nKeyCount=0xFFFFFFFF\n")
                                                    << "KeyCount" << QVariant(10) << QByteArray("\nKeyCount=10\n");
    QTest::newRow("language's low byte") << QByteArray("[Options]\nLanguage=0x80000001\n")
                                         << "Language" << QVariant(1) << QByteArray("\nLanguage=1\n");
    // CR, LF and CR LF each end a line, and a save keeps the ending of each line that is there,
    // even where one file mixes them, as in the next row.
    QTest::newRow("lone CR line ends") << QByteArray("[Options]\rSpeed=5\rKeyCount=4\r")
                                       << "Speed" << QVariant(5) << QByteArray("\rSpeed=5\rKeyCount=4\r");
    QTest::newRow("mixed line ends") << QByteArray("[Options]\r\nSpeed=5\nKeyCount=4\r")
                                     << "Speed" << QVariant(5) << QByteArray("\r\nSpeed=5\nKeyCount=4\r");
    // New lines copy the ending the file uses: the first CR here ends the last line of [Options],
    // the second is the blank line before the new section.
    QTest::newRow("CR-only file gains CR lines") << QByteArray("[Options]\rSpeed=5\r")
                                                 << "Speed" << QVariant(5) << QByteArray("\r\r[Font]\rName=Arial\r");
    // The whole file is 1048543 bytes, 33 below the 1 MiB limit, so it is read. The entry after
    // the long line shows that the parser gets past it; the name is cut to 31 characters and saved
    // that way.
    QTest::newRow("a line of almost 1 MiB") << QByteArray("[Font]\nName=" + mib + "\n[Options]\nSpeed=5\n")
                                            << "FontName" << QVariant(QString(31, u'x'))
                                            << QByteArray("\nName=" + QByteArray(31, 'x') + "\n");
    // The literal is split because \02 would be read as a single octal escape. With the length
    // given, the 20 bytes include the NUL, which makes the entry no number: Speed is neither 1 nor
    // 12 by way of the digits but keeps the 12 it had.
    QTest::newRow("NUL in a number") << QByteArray("[Options]\nSpeed=1\0"
                                                   "2\n",
                                                   20)
                                     << "Speed" << QVariant(12) << QByteArray("\nSpeed=12\n");
    QTest::newRow("NUL in a name is kept") << QByteArray("[Font]\nName=Ar\0ial\n", 19)
                                           << "FontName" << QVariant(QString("Ar") + QChar(0) + "ial")
                                           << QByteArray("\nName=Ar\0ial\n", 12);
    // Names are stored in Windows-1252, where E9 is é and 80 is €, and are written back in the
    // same bytes, not as UTF-8.
    QTest::newRow("cp1252 name") << QByteArray("[Font]\nName=Caf\xe9 \x80\n")
                                 << "FontName" << QVariant(QString::fromUtf8("Café €"))
                                 << QByteArray("\nName=Caf\xe9 \x80\n");
    // Quotes around a value protect blanks at its ends: they are taken off when reading and put
    // back when saving, as the blanks would otherwise be lost.
    QTest::newRow("quoted name with blanks") << QByteArray("[Font]\nName=\" Arial \"\n")
                                             << "FontName" << QVariant(" Arial ")
                                             << QByteArray("\nName=\" Arial \"\n");
    // One pair of quotes is taken off and no more. The single quotes are part of the path and have
    // to survive the next save, which therefore adds the outer pair again.
    QTest::newRow("quoted SoundFont keeps its quotes' inside")
        << QByteArray("[Options]\nSoundFont=\"'/a b/c.sf2'\"\n")
        << "SoundFont" << QVariant(QByteArray("'/a b/c.sf2'")) << QByteArray("\nSoundFont=\"'/a b/c.sf2'\"\n");
}

// Runs load, save, load, save. The first load may correct what the file says; from then on nothing
// may change, neither the values nor a single byte, or settings would drift a little with each
// start of the program.
void TstSettingsFile::hostileFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, field);
    QFETCH(QVariant, read);
    QFETCH(QByteArray, saved);
    WriteBytes(Path("t.ini"), file);
    TStoredSettings values = Sample();
    LoadSettingsFile(Path("t.ini"), values);
    QCOMPARE(Field(values, field), read);

    QVERIFY(SaveSettingsFile(Path("t.ini"), values, nullptr));
    const QByteArray text = ReadBytes(Path("t.ini"));
    // The message is cut to 400 bytes because one of the rows works with a file of almost 1 MiB.
    QVERIFY2(text.contains(saved), text.left(400).constData());
    // What was saved reads back as it was and saves the same bytes again.
    TStoredSettings again = Sample();
    // Makes sure the name really comes from the saved file and not from the sample values.
    again.FontName = "Other";
    LoadSettingsFile(Path("t.ini"), again);
    QCOMPARE(again, values);
    QVERIFY(SaveSettingsFile(Path("t.ini"), again, nullptr));
    QCOMPARE(ReadBytes(Path("t.ini")), text);
}

void TstSettingsFile::twoCopiesTheLastToCloseWins()
{
    // Both copies read the file at start; each writes all of its own at close.
    TStoredSettings first = Sample(), second = Sample();
    first.Game.KeyCount = 4;
    first.FontName = "First";
    second.Game.Speed = 20;
    second.Left = -5;
    WriteBytes(Path("t.ini"), "; mine\n");
    QVERIFY(SaveSettingsFile(Path("t.ini"), first, nullptr));
    QVERIFY(SaveSettingsFile(Path("t.ini"), second, nullptr));
    TStoredSettings loaded;
    LoadSettingsFile(Path("t.ini"), loaded);
    // No mixing of the two: the first copy's KeyCount of 4 and its font name are gone, replaced by
    // the second's 8 and Arial, although the second never changed those. The user's comment line
    // survives both saves.
    QCOMPARE(loaded, second);
    QVERIFY(ReadBytes(Path("t.ini")).startsWith("; mine\n"));
}

// Each row prepares a different obstacle and gives the second line of the message that the user
// must get.
void TstSettingsFile::saveFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the system's own words
    // Neither can be read either, and the read is named as the cause.
    QTest::newRow("path is a directory") << "directory"
                                         << "It could not be read: Is a directory";
    QTest::newRow("parent is a regular file") << "parent file"
                                              << "It could not be read: Not a directory";
    QTest::newRow("read-only file") << "read-only file"
                                    << "Permission denied";
    QTest::newRow("read-only file system") << "read-only fs"
                                           << "Read-only file system";
    QTest::newRow("full file system") << "full"
                                      << "No space left on device";
}

// A save that fails must return false, name the path and the reason, and leave the old file and
// its folder as they were. The obstacle is built first, then the save is tried once.
void TstSettingsFile::saveFailure()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // More than 8000 bytes, far longer than the new text, so a file that was cut short or partly
    // overwritten before the failure would not compare equal.
    const QByteArray old = "; the user's own\n[Options]\nSpeed=3\n" + QByteArray(8000, ';') + "\n";
    QString dir = Path("d");
    QVERIFY(QDir().mkpath(dir));
    QString path = dir + "/cantorel.ini";
    // Declared outside the branches so that the file system stays mounted during the checks. It is
    // unmounted when the test returns, before the next init() removes the folder below it.
    std::unique_ptr<TScratchMount> mount;

    if (kind == "directory") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "parent file") {
        WriteBytes(dir + "/file", old);
        path = dir + "/file/cantorel.ini";
    } else if (kind == "read-only file") {
        WriteBytes(path, old);
        // The folder itself stays writable, so the file could be replaced by a new one; the
        // missing write permission has to be respected all the same. There is no skip for root:
        // the refusal is expected whoever runs the test.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (kind == "read-only fs") {
        mount = std::make_unique<TScratchMount>(dir, "size=64k");
        if (!mount->Failure().isEmpty())
            QSKIP(qPrintable(mount->Failure()));
        // The old file has to be written before the remount, which takes away the means to do it.
        WriteBytes(path, old);
        QVERIFY(mount->RemountReadOnly());
    } else if (kind == "full") {
        mount = std::make_unique<TScratchMount>(dir, "size=64k");
        if (!mount->Failure().isEmpty())
            QSKIP(qPrintable(mount->Failure()));
        WriteBytes(path, old);
        // The old file went in first and then every block left is used up, so there is no room for
        // a second file beside it.
        QVERIFY(FillUp(dir));
    }
    // Taken after the set-up, so that the filler file counts as belonging there and a temporary
    // file of the save would stand out.
    const QStringList entriesBefore =
        QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QString error;
    const bool saved = SaveSettingsFile(path, Sample(), &error);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(error, "Unable to write to " + path + "\n" + reason);

    if (kind == "directory")
        QVERIFY(QFileInfo(path).isDir());
    else if (kind == "parent file")
        QCOMPARE(ReadBytes(dir + "/file"), old);
    else
        QCOMPARE(ReadBytes(path), old);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             entriesBefore);
}

// The same situation with two sizes of file system: in one the new text can be written over the
// old, in the other it cannot.
void TstSettingsFile::inPlaceWhereTheFolderTakesNoNewFile_data()
{
    QTest::addColumn<int>("roomKiB"); // the scratch file system's size
    QTest::addColumn<bool>("saved");
    QTest::newRow("room for the new text") << 64 << true;
    QTest::newRow("no room: refused before a byte changes") << 4 << false; // one page
}

// Covers a folder in which no second file can be made, so the save cannot write a new file and
// swap it in; it has to change the old one where it is. It must then drop what is left of a longer
// old text, and must find out that there is too little room before it touches anything.
void TstSettingsFile::inPlaceWhereTheFolderTakesNoNewFile()
{
    QFETCH(int, roomKiB);
    QFETCH(bool, saved);
    const QString dir = Path("d");
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + "/cantorel.ini";
    // Where there is room the old text is the longer (its rest must go);
    // where there is none the new one is, and does not fit.
    QByteArray old = SampleText;
    TStoredSettings values = Sample();
    // About 3 KiB of old text becomes about 250 bytes when saved, which shows the cut at the end.
    // The other way round, 6000 letters cannot fit into 4 KiB, while the old sample text does.
    if (saved)
        old.replace("Name=Arial", "Name=" + QByteArray(3000, 'x'));
    else
        values.FontName = QString(6000, u'n');
    std::unique_ptr<TScratchMount> mount;
    if (RunningAsRoot()) {
        // Root may create files anywhere; a file system with one inode for
        // the folder and one for the file may not.
        mount = std::make_unique<TScratchMount>(dir, QString("size=%1k,nr_inodes=2").arg(roomKiB));
        if (!mount->Failure().isEmpty())
            QSKIP(qPrintable(mount->Failure()));
        WriteBytes(path, old);
    } else {
        if (!saved)
            QSKIP("a full file system needs root");
        WriteBytes(path, old);
        // Reading and entering the folder are allowed, making files in it is not; the file keeps
        // its own write permission and can still be changed.
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    }

    QString error;
    // The result is kept and checked after the permissions are back, because a failed check
    // returns at once and would leave a folder that cannot be cleaned up.
    const bool result = SaveSettingsFile(path, values, &error);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(result, saved);
    // An exact comparison in both cases: no rest of the long name after a save, no changed byte
    // after a refusal.
    QCOMPARE(ReadBytes(path), saved ? SampleText : old);
    if (!saved)
        QCOMPARE(error, "Unable to write to " + path + "\nNo space left on device");
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"cantorel.ini"});
}

// The column beside says whether the settings belong next to the program or in the user's config
// folder. They go beside it if the folder takes new files or the settings file is already there,
// and to the config folder otherwise.
void TstSettingsFile::settingsFilePath_data()
{
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QString>("dirKind");
    QTest::addColumn<bool>("iniThere");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<QString>("iniName");

    QTest::newRow("writable, extension replaced") << "cantorel.bin"
                                                  << "writable" << false << true << "cantorel.ini";
    QTest::newRow("writable, no extension") << "cantorel"
                                            << "writable" << false << true << "cantorel.ini";
    // Only what follows the last dot is taken for the extension, so cantorel.x86.64 gives
    // cantorel.x86.ini.
    QTest::newRow("two dots, last replaced") << "cantorel.x86.64"
                                             << "writable" << false << true << "cantorel.x86.ini";
    // The folder is my.app/bin and the program has no dot. Looking for the last dot in the whole
    // path would find the one in the folder's name and cut the path there.
    QTest::newRow("dotted directory") << "cantorel"
                                      << "dotted" << false << true << "cantorel.ini";
    // A file that is already beside the program is used even if it cannot be written, so its
    // settings are still read.
    QTest::newRow("read-only, file there") << "cantorel"
                                           << "read-only" << true << true << "cantorel.ini";
    QTest::newRow("read-only, no file") << "cantorel"
                                        << "read-only" << false << false << "cantorel.ini";
}

void TstSettingsFile::settingsFilePath()
{
    QFETCH(QString, exeName);
    QFETCH(QString, dirKind);
    QFETCH(bool, iniThere);
    QFETCH(bool, beside);
    QFETCH(QString, iniName);

    const QString dir = Path(dirKind == "dotted" ? "my.app/bin" : "bin");
    QVERIFY(QDir().mkpath(dir));
    const QString config = Path("config/Cantorel");
    std::unique_ptr<TScratchMount> mount;
    // The literal is split because the E would otherwise be read as another hex digit of the
    // escape.
    WriteBytes(dir + "/" + exeName, "\x7f"
                                    "ELF");
    if (iniThere)
        WriteBytes(dir + "/" + iniName, "[Options]\n");

    if (dirKind == "read-only") {
        if (RunningAsRoot()) {
            // Copy what is there onto a scratch file system, then lock it.
            const QByteArray exe = ReadBytes(dir + "/" + exeName);
            // The mount hides what the folder held, so the program, and the settings file if the
            // row has one, are written again before the remount locks it.
            mount = std::make_unique<TScratchMount>(dir, "size=64k");
            if (!mount->Failure().isEmpty())
                QSKIP(qPrintable(mount->Failure()));
            WriteBytes(dir + "/" + exeName, exe);
            if (iniThere)
                WriteBytes(dir + "/" + iniName, "[Options]\n");
            QVERIFY(mount->RemountReadOnly());
        } else {
            QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
        }
    }

    const QByteArray path = SettingsFilePath(QFile::encodeName(dir + "/" + exeName), QFile::encodeName(config));
    // Opens the folder again ahead of the comparison, so that it can be removed even if the check
    // fails. On the locked scratch file system the call has no effect, and its result is not
    // needed.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QFile::decodeName(path), beside ? dir + "/" + iniName : config + "/cantorel.ini");
}

// Folder names that are awkward as text, with the form in which a message shows them: valid UTF-8
// stays as it is, other bytes and control characters become \x and two hex digits.
void TstSettingsFile::pathsAreTheSystemsBytes_data()
{
    QTest::addColumn<QByteArray>("folders"); // below the scratch folder
    QTest::addColumn<QString>("shown");      // how the error box shows the folders
    QTest::newRow("Latin-1 folder name") << QByteArray("caf\xe9") << "caf\\xE9";
    QTest::newRow("byte that is never UTF-8") << QByteArray("a\xff/b") << "a\\xFF/b";
    QTest::newRow("UTF-8 stays text") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("café");
    QTest::newRow("markup") << QByteArray("<b>bold</b>") << "<b>bold</b>";
    QTest::newRow("line break") << QByteArray("two\nlines") << "two\\x0Alines";
    // A path as long as the system takes: PATH_MAX counts the closing NUL.
    QByteArray deep;
    // Leaves 64 bytes for the temporary folder's own name, the slashes and the file name. With a
    // PATH_MAX of 4096 and /tmp as the place for temporary files, room is 4096 - 1 - 4 - 64 =
    // 4027.
    const qsizetype room = PATH_MAX - 1 - QFile::encodeName(QDir::tempPath()).size() - 64;
    // One folder name may not be longer than 255 bytes on common file systems, so the length is
    // made of pieces of 200 and a slash. For a room of 4027, 20 pieces make 4020 and the last
    // folder gets the remaining 7; the strict comparison always leaves it at least one byte.
    while (deep.size() + 201 < room)
        deep += QByteArray(200, 'd') + '/';
    deep += QByteArray(room - deep.size(), 'e');
    QTest::newRow("nearly PATH_MAX long") << deep << QString::fromLatin1(deep);
}

// Takes a path through locating, saving, loading and the error message as bytes. The folders are
// made with system calls, since a path that is not valid text might not come through a QString
// unchanged.
void TstSettingsFile::pathsAreTheSystemsBytes()
{
    QFETCH(QByteArray, folders);
    QFETCH(QString, shown);
    const QByteArray root = QFile::encodeName(FDir->path());
    const QByteArray dir = root + '/' + folders;
    // Makes the parent folders from the top down, one for each slash after the root. The first
    // round tries the root itself, which exists, so results are ignored here; the last folder is
    // made below, where the result is checked.
    for (qsizetype slash = root.size(); slash >= 0; slash = dir.indexOf('/', slash + 1))
        ::mkdir(dir.left(slash).constData(), 0755);
    QCOMPARE(::mkdir(dir.constData(), 0755), 0);
    const QByteArray exe = dir + "/cantorel";
    const QByteArray ini = dir + "/cantorel.ini";
    // Both the program's name and the longer one of the settings file must fit: .ini adds four
    // bytes and the closing NUL a fifth.
    QVERIFY2(exe.size() + 5 < PATH_MAX, QByteArray::number(exe.size()).constData());
    // One check for two calls: if the open fails it gives -1, and closing that fails too.
    QCOMPARE(::close(::open(exe.constData(), O_WRONLY | O_CREAT, 0755)), 0);

    // The folder takes a file, so the file beside the program is the one.
    QCOMPARE(SettingsFilePath(exe, "/nowhere"), ini);
    QVERIFY(SaveSettingsFile(ini, Sample(), nullptr));
    TStoredSettings loaded;
    LoadSettingsFile(ini, loaded);
    QCOMPARE(loaded, Sample());

    // The error box shows the path readably.
    QCOMPARE(::chmod(ini.constData(), 0444), 0);
    QString error;
    QVERIFY(!SaveSettingsFile(ini, Sample(), &error));
    // The root goes through DisplayPath() as well, because the place for temporary files is up to
    // the environment and may itself need escapes.
    QCOMPARE(error, "Unable to write to " + DisplayPath(root) + '/' + shown + "/cantorel.ini\nPermission denied");
}

// Bytes that only look like UTF-8 are escaped one by one, so two different paths that are not text
// do not end up looking the same in a message.
void TstSettingsFile::displayPath_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("/home/a/cantorel.ini") << "/home/a/cantorel.ini";
    QTest::newRow("UTF-8 of every length") << QByteArray("\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5")
                                           << QString::fromUtf8("é€🎵");
    // The first two bytes of a three-byte character. With the third missing, both are shown as
    // bytes and the letter before them is left alone.
    QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << "a\\xE2\\x82";
    // A two-byte form of the slash that UTF-8 forbids. Decoding it would show a folder separator
    // that is not in the path.
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\\xC0\\xAF";
    // Would decode to U+D800, half of a surrogate pair, which is no character of its own.
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "\\xED\\xA0\\x80";
    QTest::newRow("tab and DEL") << QByteArray("a\tb\x7f") << "a\\x09b\\x7F";
}

void TstSettingsFile::displayPath()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, shown);
    QCOMPARE(DisplayPath(path), shown);
}

// Two independent ways to the same path must agree: the program's own lookup and that of Qt,
// turned back into the bytes of the file system.
void TstSettingsFile::executablePath()
{
    QCOMPARE(ExecutablePath(), QFile::encodeName(QCoreApplication::applicationFilePath()));
}

// Makes a main() with a QCoreApplication and no window system, so the tests also run without a
// display. The moc output is included after it because the class with Q_OBJECT is declared in this
// source and not in a header.
QTEST_GUILESS_MAIN(TstSettingsFile)
#include "tst_settings_file.moc"
