/*
 * Checks TIniFile and the cp1252 conversion against exact bytes on disk. A typical test writes a
 * file with WriteBytes, opens it through TIniFile, reads or changes values, calls UpdateFile and
 * compares the outcome with ReadBytes. Where a written value has to come back, a second TIniFile
 * reads it, so that the answer stems from the file and not from the first object's memory. init
 * gives each row an empty directory of its own, which lets the tests reuse the name t.ini.
 */
#include "settings/cp1252.h"
#include "settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces the whole file, with no line-end translation. A failing check returns from this helper
// only; the test is marked failed but carries on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Section, key and value of one write, as "Section/Key=Value".
struct TWrite {
    QString Section, Key, Value;
};

// Splits at the first slash and the first equals sign, so a value may hold more of either, but a
// section cannot contain a slash nor a key an equals sign. For "Position/Top=99" slash is 8 and eq
// is 12: mid(9, 3) is "Top" and mid(13) is "99".
QList<TWrite> Writes(const QStringList &entries)
{
    QList<TWrite> writes;
    for (const QString &entry : entries) {
        const qsizetype slash = entry.indexOf(u'/');
        const qsizetype eq = entry.indexOf(u'=');
        writes.append({entry.left(slash), entry.mid(slash + 1, eq - slash - 1), entry.mid(eq + 1)});
    }
    return writes;
}

} // namespace

class TstIniFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void inPlaceUpdate_data();
    void inPlaceUpdate();
    void readString_data();
    void readString();
    void readNumbers_data();
    void readNumbers();

    void valueCutAt1023();
    void stringsSurviveAsTheyAre_data();
    void stringsSurviveAsTheyAre();
    void cp1252RoundTrip();
    void cp1252EveryByteSurvives();

    void symlinkWritesThrough();
    void notOursIsNeverWritten_data();
    void notOursIsNeverWritten();
    void sizeCap();
    void binaryFileKeptByteForByte();
    void permissionsKept();

private:
    // Owns the directory of the current row; assigning a new one in init deletes the old directory
    // with its files.
    std::unique_ptr<QTemporaryDir> FDir;
    QString Path(const QString &name) const { return FDir->filePath(name); }
};

void TstIniFile::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TstIniFile::inPlaceUpdate_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("only the value changes")
        << QByteArray("; Cantorel\n\n[Position]\nLeft=10\n; keep me\nTop=20\n\n[Mine]\nfoo=bar\n")
        << QStringList{"Position/Top=99"}
        << QByteArray("; Cantorel\n\n[Position]\nLeft=10\n; keep me\nTop=99\n\n[Mine]\nfoo=bar\n");
    QTest::newRow("case-changed names keep their spelling and spacing")
        << QByteArray("[options]\n  keycount = 5  \n")
        << QStringList{"Options/KeyCount=8"}
        << QByteArray("[options]\n  keycount = 8\n");
    // Top goes after the comment that closes [Position] but before the blank line, so the gap
    // between the sections stays where it was.
    QTest::newRow("missing entry at the end of its section")
        << QByteArray("[Position]\nLeft=1\n; about fonts\n\n[Font]\nName=Arial\n")
        << QStringList{"Position/Top=2", "Font/Size=9"}
        << QByteArray("[Position]\nLeft=1\n; about fonts\nTop=2\n\n[Font]\nName=Arial\nSize=9\n");
    // A new section is set off by one blank line, and the second write has to find the section
    // that the first has just made.
    QTest::newRow("missing section at the end of the file")
        << QByteArray("[Position]\nLeft=1\n")
        << QStringList{"Options/Speed=12", "Options/Hints=0"}
        << QByteArray("[Position]\nLeft=1\n\n[Options]\nSpeed=12\nHints=0\n");
    QTest::newRow("CRLF file stays CRLF")
        << QByteArray("[Font]\r\nName=Arial\r\n")
        << QStringList{"Font/Name=Tahoma", "Font/Size=9", "Options/Hints=1"}
        << QByteArray("[Font]\r\nName=Tahoma\r\nSize=9\r\n\r\n[Options]\r\nHints=1\r\n");
    QTest::newRow("mixed line ends kept line by line")
        << QByteArray("[Font]\nName=Arial\r\nSize=8\n")
        << QStringList{"Font/Name=Tahoma", "Font/Size=9"}
        << QByteArray("[Font]\nName=Tahoma\r\nSize=9\n");
    QTest::newRow("lone CR file stays lone CR")
        << QByteArray("[Font]\rName=Arial\r")
        << QStringList{"Font/Name=Tahoma", "Font/Size=9", "Options/Hints=1"}
        << QByteArray("[Font]\rName=Tahoma\rSize=9\r\r[Options]\rHints=1\r");
    // The first line ends in CRLF, so the added lines, the blank one included, do too, whatever
    // their neighbours use. Size=8 keeps its lone CR.
    QTest::newRow("new lines take the first line's end")
        << QByteArray("[Font]\r\nName=Arial\nSize=8\r")
        << QStringList{"Font/Name=Tahoma", "Font/Bold=1", "Options/Hints=1"}
        << QByteArray("[Font]\r\nName=Tahoma\nSize=8\rBold=1\r\n\r\n[Options]\r\nHints=1\r\n");
    // The first line would give the blank line an LF, but straight after the CR of X the two bytes
    // would read as one CRLF and the blank line would vanish. It therefore gets a CR, while the
    // two lines after it take LF as usual.
    QTest::newRow("a blank line after a lone CR stays a line")
        << QByteArray("[Font]\nName=Arial\nX\r")
        << QStringList{"Options/Hints=1"}
        << QByteArray("[Font]\nName=Arial\nX\r\r[Options]\nHints=1\n");
    // The same trap from the other side: Size=9 would take the first line's CR, which would merge
    // with the LF of the blank line after it. Ending it in CRLF keeps both lines.
    QTest::newRow("a lone CR line before a blank LF line")
        << QByteArray("[Font]\rName=Arial\n\n[Options]\r")
        << QStringList{"Font/Size=9"}
        << QByteArray("[Font]\rName=Arial\nSize=9\r\n\n[Options]\r");
    // The unfinished last line is given an LF before anything is added, or Size would run on from
    // Arial.
    QTest::newRow("no final line break")
        << QByteArray("[Font]\nName=Arial")
        << QStringList{"Font/Size=9"}
        << QByteArray("[Font]\nName=Arial\nSize=9\n");
    QTest::newRow("first of duplicate sections and keys")
        << QByteArray("[A]\nk=1\nk=2\n[a]\nk=3\n")
        << QStringList{"A/k=9"}
        << QByteArray("[A]\nk=9\nk=2\n[a]\nk=3\n");
    QTest::newRow("lines before the first section belong to none")
        << QByteArray("Left=5\n[Position]\n")
        << QStringList{"Position/Left=6"}
        << QByteArray("Left=5\n[Position]\nLeft=6\n");
    QTest::newRow("a commented-out entry is not the entry")
        << QByteArray("[Options]\n;Speed=3\n")
        << QStringList{"Options/Speed=12"}
        << QByteArray("[Options]\n;Speed=3\nSpeed=12\n");
    // Each CR and each LF becomes one blank: the LF after a gives one, the CRLF after [Options]
    // gives two. The text stays in the value and cannot open a section.
    QTest::newRow("a line break in a value adds no line")
        << QByteArray("[Font]\nName=Arial\n")
        << QStringList{"Font/Name=a\n[Options]\r\nSpeed=1"}
        << QByteArray("[Font]\nName=a [Options]  Speed=1\n");
    QTest::newRow("bytes of another encoding are kept")
        << QByteArray("; caf\xc3\xa9 in UTF-8\n[Font]\nName=x\n")
        << QStringList{"Font/Name=y"}
        << QByteArray("; caf\xc3\xa9 in UTF-8\n[Font]\nName=y\n");
    QTest::newRow("empty file")
        << QByteArray()
        << QStringList{"Font/Name=Arial"}
        << QByteArray("[Font]\nName=Arial\n");
}

void TstIniFile::inPlaceUpdate()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, after);
    WriteBytes(Path("t.ini"), before);

    TIniFile ini(Path("t.ini"));
    for (const TWrite &w : Writes(writes))
        ini.WriteString(w.Section, w.Key, w.Value);
    QVERIFY2(ini.UpdateFile(), qPrintable(ini.ErrorString()));
    QCOMPARE(ReadBytes(Path("t.ini")), after);
}

void TstIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[Font]\nName=Arial\n") << "Arial";
    QTest::newRow("missing key") << QByteArray("[Font]\nSize=9\n") << "<default>";
    QTest::newRow("missing section") << QByteArray("[Fonts]\nName=Arial\n") << "<default>";
    // A key that is there with no value yields the empty string; the default is for a key or
    // section that is absent.
    QTest::newRow("present but empty") << QByteArray("[Font]\nName=\n") << "";
    QTest::newRow("names in another case") << QByteArray("[FONT]\nnAmE=Arial\n") << "Arial";
    QTest::newRow("blanks around everything")
        << QByteArray("  [ Font ]  \n\tName =  Liberation Sans \t\n") << "Liberation Sans";
    QTest::newRow("CRLF") << QByteArray("[Font]\r\nName=Arial\r\n") << "Arial";
    QTest::newRow("lone CR ends a line") << QByteArray("[Options]\rX=1\r[Font]\rName=Arial\rSize=9") << "Arial";
    QTest::newRow("quotes around the value go") << QByteArray("[Font]\nName=\" Arial \"\n") << " Arial ";
    QTest::newRow("single quotes too") << QByteArray("[Font]\nName='Arial'\n") << "Arial";
    // Only the outer pair comes off, which is what lets a written value keep quotes of its own.
    QTest::newRow("one pair only") << QByteArray("[Font]\nName=\"\"a\"\"\n") << "\"a\"";
    QTest::newRow("unmatched quotes stay") << QByteArray("[Font]\nName=\"Arial'\n") << "\"Arial'";
    // A single character is both first and last, so a check of the two ends alone would take it
    // for a pair.
    QTest::newRow("a lone quote stays") << QByteArray("[Font]\nName=\"\n") << "\"";
    QTest::newRow("equals sign in the value") << QByteArray("[Font]\nName=a=b\n") << "a=b";
    QTest::newRow("Windows-1252") << QByteArray("[Font]\nName=Caf\xe9 \x80\n")
                                  << QString::fromUtf8("Café €");
    QTest::newRow("later section does not leak")
        << QByteArray("[Font]\n[Other]\nName=x\n") << "<default>";
    QTest::newRow("not INI at all") << QByteArray("\x7f"
                                                  "ELF\x01\x00\x00=\n]][[\n")
                                    << "<default>";
}

void TstIniFile::readString()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    WriteBytes(Path("t.ini"), file);
    QCOMPARE(TIniFile(Path("t.ini")).ReadString("Font", "Name", "<default>"), expected);
}

void TstIniFile::readNumbers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolean");

    // Defaults: 7 for the integer, true for the boolean.
    QTest::newRow("hex after blanks the file layer drops") << QByteArray(" 0x10 ") << 16 << true;
    // An empty or non-numeric value falls back to the default in both readers; true in the boolean
    // column of these two rows is that default, not a reading of the text.
    QTest::newRow("empty gives the default") << QByteArray("") << 7 << true;
    QTest::newRow("letters give the default") << QByteArray("many") << 7 << true;
    QTest::newRow("zero is false") << QByteArray("0") << 0 << false;
    QTest::newRow("two is true") << QByteArray("2") << 2 << true;
    QTest::newRow("negative is true") << QByteArray("-1") << -1 << true;
}

void TstIniFile::readNumbers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    WriteBytes(Path("t.ini"), "[Options]\nV=" + value + "\n");
    const TIniFile ini(Path("t.ini"));
    QCOMPARE(ini.ReadInteger("Options", "V", 7), integer);
    QCOMPARE(ini.ReadBool("Options", "V", true), boolean);
    QCOMPARE(ini.ReadInteger("Options", "Missing", 7), 7);
    QCOMPARE(ini.ReadBool("Options", "Missing", false), false);
}

void TstIniFile::valueCutAt1023()
{
    // 1200 characters in two unlike halves, so that the cut shows where it fell: the first 1023
    // are 600 a and 423 b.
    const QString longValue = QString(600, u'a') + QString(600, u'b');
    {
        TIniFile ini(Path("t.ini"));
        ini.WriteString("Font", "Name", longValue);
        QVERIFY(ini.UpdateFile());
    }
    // Stored whole, read cut.
    QVERIFY(ReadBytes(Path("t.ini")).contains(longValue.toLatin1()));
    QCOMPARE(TIniFile(Path("t.ini")).ReadString("Font", "Name", {}), longValue.left(1023));
}

// Quotes are added when reading back would otherwise change the value: when a blank or tab stands
// at an end, or when the text itself begins and ends with a matching pair, which reading would
// strip.
void TstIniFile::stringsSurviveAsTheyAre_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("plain, no quotes added") << "Arial" << QByteArray("Arial");
    QTest::newRow("leading blank") << " Arial" << QByteArray("\" Arial\"");
    QTest::newRow("trailing tab") << "Arial\t" << QByteArray("\"Arial\t\"");
    QTest::newRow("quotes of its own") << "\"Arial\"" << QByteArray("\"\"Arial\"\"");
    QTest::newRow("single quotes of its own") << "'x'" << QByteArray("\"'x'\"");
    QTest::newRow("a quote inside") << "a\"b" << QByteArray("a\"b");
    QTest::newRow("only blanks") << "   " << QByteArray("\"   \"");
    QTest::newRow("cp1252 and blanks") << QString::fromUtf8(" Café € ") << QByteArray("\" Caf\xe9 \x80 \"");
    // 1 + 1021 + 1 is 1023 characters, 1025 bytes with the quotes. It has to come back whole, so
    // the limit counts the value without its quotes.
    const QString limit = u' ' + QString(1021, u'x') + u' ';
    QTest::newRow("1023 characters with blanks at both ends") << limit << ('"' + limit.toLatin1() + '"');
}

void TstIniFile::stringsSurviveAsTheyAre()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, stored);
    {
        TIniFile ini(Path("t.ini"));
        ini.WriteString("Font", "Name", value);
        QVERIFY(ini.UpdateFile());
    }
    QCOMPARE(ReadBytes(Path("t.ini")), "[Font]\nName=" + stored + "\n");
    QCOMPARE(TIniFile(Path("t.ini")).ReadString("Font", "Name", {}), value);
}

void TstIniFile::cp1252RoundTrip()
{
    const QString text = QString::fromUtf8("é€ŠŸ… ſ日");
    {
        TIniFile ini(Path("t.ini"));
        ini.WriteString("Font", "Name", text);
        QVERIFY(ini.UpdateFile());
    }
    QCOMPARE(ReadBytes(Path("t.ini")), QByteArray("[Font]\nName=\xe9\x80\x8a\x9f\x85 ??\n"));
    QCOMPARE(TIniFile(Path("t.ini")).ReadString("Font", "Name", {}),
             QString::fromUtf8("é€ŠŸ… ??"));
}

void TstIniFile::cp1252EveryByteSurvives()
{
    // Five byte values, 0x81 among them, have no character in Windows-1252, and they too must come
    // back unchanged, or arbitrary bytes could not make the round trip.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Cp1252ToString(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(text[0x80], QChar(0x20AC));
    QCOMPARE(text[0x9F], QChar(0x0178));
    QCOMPARE(text[0xE9], QChar(0x00E9));
    QCOMPARE(StringToCp1252(text), all);
}

void TstIniFile::symlinkWritesThrough()
{
    QDir(FDir->path()).mkdir("real");
    const QString target = Path("real/t.ini");
    WriteBytes(target, "; mine\n[Font]\nName=Arial\n");
    QVERIFY(QFile::link(target, Path("link.ini")));
    QVERIFY(QFile::link(Path("link.ini"), Path("link2.ini")));

    for (const QString &name : {QStringLiteral("link.ini"), QStringLiteral("link2.ini")}) {
        TIniFile ini(Path(name));
        // The second pass reads what the first wrote through the other link, hence the expected
        // "link.ini".
        QCOMPARE(ini.ReadString("Font", "Name", {}), name == "link.ini" ? "Arial" : "link.ini");
        ini.WriteString("Font", "Name", name);
        QVERIFY2(ini.UpdateFile(), qPrintable(ini.ErrorString()));
        // Saving by renaming a new file over the path would leave a plain file in place of the
        // link.
        QVERIFY(QFileInfo(Path(name)).isSymLink());
        QCOMPARE(ReadBytes(target), "; mine\n[Font]\nName=" + name.toLatin1() + "\n");
    }
    QCOMPARE(QDir(Path("real")).entryList(QDir::Files), QStringList{"t.ini"});
}

void TstIniFile::notOursIsNeverWritten_data()
{
    // Only a word goes into the table; the test itself builds the obstacle, since init has not yet
    // made the row's directory when the table is filled.
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory in its place") << "directory";
    QTest::newRow("link to nothing") << "dangling";
    QTest::newRow("link to itself") << "loop";
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("unreadable file") << "unreadable";
}

void TstIniFile::notOursIsNeverWritten()
{
    QFETCH(QString, kind);
    const QString path = Path("t.ini");
    if (kind == "directory") {
        QVERIFY(QDir(FDir->path()).mkdir("t.ini"));
        WriteBytes(path + "/inside", "x");
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(Path("nowhere/t.ini"), path));
    } else if (kind == "loop") {
        QVERIFY(QFile::link(path, path));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind == "unreadable") {
        if (::geteuid() == 0)
            QSKIP("root reads a file whatever its permission bits say");
        WriteBytes(path, "[Font]\nName=Arial\n");
        // Write permission without read permission: overwriting would succeed although the old
        // content could not be read, so the refusal must come from the failed read.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    }
    const QFileInfo before(path);

    // Reading a pipe would block; a plain default proves it was not opened.
    TIniFile ini(path);
    QCOMPARE(ini.ReadString("Font", "Name", "<default>"), "<default>");
    QCOMPARE(ini.ReadInteger("Font", "Size", 7), 7);
    ini.WriteString("Font", "Name", "Tahoma");
    QVERIFY(!ini.UpdateFile());
    QVERIFY(!ini.ErrorString().isEmpty());

    const QFileInfo after(path);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
    if (kind == "directory")
        QCOMPARE(ReadBytes(path + "/inside"), "x");
    if (kind == "unreadable") {
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(ReadBytes(path), "[Font]\nName=Arial\n");
    }
    // No temporary file left behind, no link target created.
    QCOMPARE(QDir(FDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList{"t.ini"});
}

void TstIniFile::sizeCap()
{
    // The leading line break ends the long comment line of semicolons put in front, so [Font]
    // starts a line of its own.
    const QByteArray entry = "\n[Font]\nName=Arial\n";
    QByteArray atCap = QByteArray(TIniFile::MaxFileSize - entry.size(), ';') + entry;
    QCOMPARE(atCap.size(), TIniFile::MaxFileSize);
    WriteBytes(Path("t.ini"), atCap);
    QCOMPARE(TIniFile(Path("t.ini")).ReadString("Font", "Name", {}), "Arial");

    // One byte more: defaults, and the user's file is not cut down by a save.
    const QByteArray overCap = ';' + atCap;
    WriteBytes(Path("t.ini"), overCap);
    TIniFile ini(Path("t.ini"));
    QCOMPARE(ini.ReadString("Font", "Name", "<default>"), "<default>");
    ini.WriteString("Font", "Name", "Tahoma");
    QVERIFY(!ini.UpdateFile());
    QCOMPARE(ReadBytes(Path("t.ini")), overCap);
}

void TstIniFile::binaryFileKeptByteForByte()
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(6);
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
    garbage.replace('[', '{'); // no section header by chance
    WriteBytes(Path("t.ini"), garbage);

    TIniFile ini(Path("t.ini"));
    QCOMPARE(ini.ReadInteger("Options", "Speed", 12), 12);
    ini.WriteInteger("Options", "Speed", 16);
    QVERIFY(ini.UpdateFile());

    const QByteArray after = ReadBytes(Path("t.ini"));
    // Checked at both ends only; which line breaks separate the garbage from the new section is
    // left open.
    QVERIFY(after.startsWith(garbage));
    QVERIFY(after.endsWith("[Options]\nSpeed=16\n"));
    QCOMPARE(TIniFile(Path("t.ini")).ReadInteger("Options", "Speed", 12), 16);
}

void TstIniFile::permissionsKept()
{
    WriteBytes(Path("t.ini"), "[Font]\n");
    // This is 0640, which differs from both 0600 and 0644, so neither a private temporary file's
    // mode nor the usual one for new files would pass.
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(Path("t.ini"), mode));
    TIniFile ini(Path("t.ini"));
    ini.WriteString("Font", "Name", "Arial");
    QVERIFY(ini.UpdateFile());
    // Qt also reports what the current user may do in the User flags, which are not in mode and
    // are masked out.
    QCOMPARE(QFile::permissions(Path("t.ini")) & ~(QFile::ReadUser | QFile::WriteUser), mode);

    // A new file gets the usual mode, not that of a private temporary file.
    const mode_t old = ::umask(022);
    // With umask 022, the usual 0666 for new files becomes 0644.
    TIniFile fresh(Path("new.ini"));
    fresh.WriteString("Font", "Name", "Arial");
    QVERIFY(fresh.UpdateFile());
    ::umask(old);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(Path("new.ini")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
}

// No widgets are involved, so a QCoreApplication is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_ini_file.moc"
