// The command line as the parser reads it: what each form asks for, the
// error line, and what goes on to Qt.
#include "app/command_line.h"

#include <QProcess>
#include <QTest>

using TAction = TCommandLine::TAction;
// The action column of actions_data() travels through QVariant, and this registration lets QTest
// store and fetch the enum there. It stands outside any namespace because the macro specialises a
// Qt template that lives in the global one.
Q_DECLARE_METATYPE(TCommandLine::TAction)

class TstCommandLine : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs each _data slot with the slot of the same name without the suffix and runs that
    // one once per row, so the two names must be changed together.
    void actions_data();
    void actions();
    void errors_data();
    void errors();
    void errorsShowWhatWasTyped_data();
    void errorsShowWhatWasTyped();
    void bytesReachQtAsTyped_data();
    void bytesReachQtAsTyped();
    void qtOptions_data();
    void qtOptions();
    void helpListsOptions();
};

namespace {
// Builds the argument list as a program gets it: its own path first, then the line split at
// blanks. Double quotes hold an argument together, so -qwindowtitle "two words" gives two
// arguments, and an empty line leaves only the path.
TCommandLine Parse(const QString &line)
{
    return ParseCommandLine(QStringList{QStringLiteral("/usr/games/cantorel")} + QProcess::splitCommand(line),
                            QStringLiteral("1.1"));
}
} // namespace

void TstCommandLine::actions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<TAction>("action");
    QTest::newRow("nothing") << "" << TAction::Run;
    QTest::newRow("-h") << "-h" << TAction::Help;
    QTest::newRow("--help") << "--help" << TAction::Help;
    QTest::newRow("-help") << "-help" << TAction::Help;
    QTest::newRow("-v") << "-v" << TAction::Version;
    QTest::newRow("--version") << "--version" << TAction::Version;
    QTest::newRow("--settings-path") << "--settings-path" << TAction::SettingsPath;
    // Help wins by rank, not by position: it comes second here and is still the action.
    QTest::newRow("help before version") << "--version --help" << TAction::Help;
    // The value xcb must be taken together with -platform. Read on its own it would be a stray
    // argument and turn the result into an error.
    QTest::newRow("with a Qt option") << "-platform xcb --version" << TAction::Version;
}

void TstCommandLine::actions()
{
    QFETCH(QString, line);
    QFETCH(TAction, action);
    const TCommandLine commandLine = Parse(line);
    QCOMPARE(commandLine.Action, action);
    if (action == TAction::Version)
        QCOMPARE(commandLine.Text, QStringLiteral("cantorel 1.1\n"));
}

void TstCommandLine::errors_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("what");
    QTest::newRow("long") << "--frobnicate"
                          << "unknown option '--frobnicate'";
    // Only the name is reported; the =3 is cut off before the message is made.
    QTest::newRow("long with a value") << "--frobnicate=3"
                                       << "unknown option '--frobnicate'";
    QTest::newRow("short") << "-x"
                           << "unknown option '-x'";
    // Short options cannot be joined: -hv is one unknown option, not -h followed by -v.
    QTest::newRow("letters run together") << "-hv"
                                          << "unknown option '-hv'";
    // An error outranks a valid option, even one that comes before it.
    QTest::newRow("second of two") << "--help --frobnicate"
                                   << "unknown option '--frobnicate'";
    QTest::newRow("stray") << "melody.txt"
                           << "unexpected argument 'melody.txt'";
    // Set apart by a blank, the 2 is an argument of its own and therefore a stray one. Joined as
    // --version=2, in the last row, it is a value that the option does not take, with a different
    // message.
    QTest::newRow("stray after an option") << "--version 2"
                                           << "unexpected argument '2'";
    // After -- nothing counts as an option any more. As the program takes no plain arguments, even
    // --help is then an error.
    QTest::newRow("after --") << "-- --help"
                              << "unexpected argument '--help'";
    QTest::newRow("a lone dash") << "-"
                                 << "unexpected argument '-'";
    QTest::newRow("Qt option without its value") << "-platform"
                                                 << "missing value after '-platform'";
    QTest::newRow("value where none is taken") << "--version=2"
                                               << "unexpected value after '--version'";
}

void TstCommandLine::errors()
{
    QFETCH(QString, line);
    QFETCH(QString, what);
    const TCommandLine commandLine = Parse(line);
    QCOMPARE(commandLine.Action, TAction::Error);
    QCOMPARE(commandLine.Text, "cantorel: " + what + "; 'cantorel --help' lists the options\n");
}

// Arguments as the system hands them over: bytes, not always UTF-8, of any
// length. The error line stays one readable line of bounded length.
void TstCommandLine::errorsShowWhatWasTyped_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QString>("what");
    const QByteArray x(200000, 'x');
    const QString ellipsis(QChar(0x2026));
    // A byte that is not part of valid UTF-8 is shown as a backslash, x and two upper-case hex
    // digits, while the letters around it stay as they are.
    QTest::newRow("not UTF-8") << QByteArray("--fr\xffob") << "unknown option '--fr\\xFFob'";
    QTest::newRow("a cut sequence") << QByteArray("--caf\xc3") << "unknown option '--caf\\xC3'";
    // A lax decoder would read these two bytes as a slash. Here both have to appear as escapes.
    QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << "unexpected argument '\\xC0\\xAF'";
    // These three bytes would encode U+D800, half of a surrogate pair, which UTF-8 does not allow.
    // Each of them gets its own escape.
    QTest::newRow("a surrogate") << QByteArray("--\xed\xa0\x80") << "unknown option '--\\xED\\xA0\\x80'";
    QTest::newRow("UTF-8 stays text") << QByteArray("--caf\xc3\xa9\xf0\x9f\x8e\xb5")
                                      << QString::fromUtf8("unknown option '--café🎵'");
    QTest::newRow("a line break") << QByteArray("--a\nb") << "unknown option '--a\\x0Ab'";
    // U+009B, which a terminal may take for the start of a command, and ESC.
    QTest::newRow("C1 and C0 controls") << QByteArray("--a\xc2\x9b"
                                                      "2J\x1b[0m")
                                        << "unknown option '--a\\xC2\\x9B2J\\x1B[0m'";
    // The shown argument has at most 80 characters, the ellipsis included: two dashes, 77 times x
    // and the ellipsis make 80, however long the input was.
    QTest::newRow("131,000 characters") << "--" + x.left(131000 - 2)
                                        << "unknown option '--" + QString(77, u'x') + ellipsis + "'";
    QTest::newRow("80 characters, whole") << "--" + x.left(78) << "unknown option '--" + QString(78, u'x') + "'";
    QTest::newRow("81 characters, cut") << "--" + x.left(79) << "unknown option '--" + QString(77, u'x') + ellipsis + "'";
    // The dashes and 76 times x make 78 characters. The escape for the byte FF needs four more,
    // which would pass the limit, so it is dropped whole and the ellipsis follows at once.
    QTest::newRow("no half escape at the cut") << "--" + x.left(76) + "\xff" + "y"
                                               << "unknown option '--" + QString(76, u'x') + ellipsis + "'";
    QTest::newRow("a long stray") << x << "unexpected argument '" + QString(79, u'x') + ellipsis + "'";
}

void TstCommandLine::errorsShowWhatWasTyped()
{
    QFETCH(QByteArray, argument);
    QFETCH(QString, what);
    // The list is put together by hand instead of through Parse(), which takes text and would
    // split it at blanks. ArgumentText() is the step under test: it turns the raw bytes into the
    // string that the parser sees.
    const TCommandLine commandLine = ParseCommandLine({QStringLiteral("cantorel"), ArgumentText(argument)},
                                                      QStringLiteral("1.1"));
    QCOMPARE(commandLine.Action, TAction::Error);
    QCOMPARE(commandLine.Text, "cantorel: " + what + "; 'cantorel --help' lists the options\n");
}

// Qt's options go on in the bytes they were typed in: a window title in an
// old encoding is not replaced by U+FFFD.
void TstCommandLine::bytesReachQtAsTyped_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("ASCII") << QByteArray("plain");
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9");
    // The 128 bytes from 0x80 to 0xFF in rising order. No lead byte is followed by a continuation
    // byte, so none of them forms a valid UTF-8 character and each one has to survive by itself.
    QTest::newRow("every high byte") << [] {
        QByteArray bytes;
        for (int b = 0x80; b <= 0xFF; ++b)
            bytes += char(b);
        return bytes;
    }();
    // U+10080's second half is U+DC80, which must stay part of the character.
    QTest::newRow("beyond U+FFFF") << QByteArray("\xf0\x90\x82\x80\xf0\x9f\x8e\xb5");
    // A replacement character that was really typed must come back as its own three bytes and not
    // be taken for the mark of a failed decoding.
    QTest::newRow("the text U+FFFD") << QByteArray("\xef\xbf\xbd");
}

void TstCommandLine::bytesReachQtAsTyped()
{
    QFETCH(QByteArray, value);
    const TCommandLine commandLine = ParseCommandLine(
        {QStringLiteral("cantorel"), QStringLiteral("-qwindowtitle"), ArgumentText(value)}, QStringLiteral("1.1"));
    QCOMPARE(commandLine.Action, TAction::Run);
    // The option and its value, without the program's name. ArgumentBytes() has to undo
    // ArgumentText() exactly for the comparison below to hold.
    QCOMPARE(commandLine.QtArguments.size(), 2);
    QCOMPARE(ArgumentBytes(commandLine.QtArguments[1]), value);
}

void TstCommandLine::qtOptions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("qt");
    QTest::addColumn<bool>("displayGiven");
    QTest::newRow("none") << "" << QStringList() << false;
    QTest::newRow("-platform") << "-platform offscreen" << QStringList{"-platform", "offscreen"} << true;
    // Two dashes and the joined value are brought into one form for Qt: a single dash, with the
    // value as the next argument. The expected list is the same as in the row above.
    QTest::newRow("--platform=") << "--platform=offscreen" << QStringList{"-platform", "offscreen"} << true;
    QTest::newRow("-display") << "-display :3" << QStringList{"-display", ":3"} << true;
    // DisplayGiven is set by -platform and -display in this table; other options of Qt, such as
    // this one, leave it false.
    QTest::newRow("-style=") << "-style=fusion" << QStringList{"-style", "fusion"} << false;
    QTest::newRow("flag") << "-reverse" << QStringList{"-reverse"} << false;
    QTest::newRow("window title with spaces")
        << "-qwindowtitle \"two words\" -session abc"
        << QStringList{"-qwindowtitle", "two words", "-session", "abc"} << false;
}

void TstCommandLine::qtOptions()
{
    QFETCH(QString, line);
    QFETCH(QStringList, qt);
    QFETCH(bool, displayGiven);
    const TCommandLine commandLine = Parse(line);
    QCOMPARE(commandLine.Action, TAction::Run);
    QCOMPARE(commandLine.QtArguments, qt);
    QCOMPARE(commandLine.DisplayGiven, displayGiven);
}

void TstCommandLine::helpListsOptions()
{
    const QString text = Parse(QStringLiteral("--help")).Text;
    QVERIFY2(text.startsWith(QLatin1String("Usage: cantorel [options]\n")), qPrintable(text));
    // The option doubles as the failure message, so a failed check names the entry that the help
    // text lacks.
    for (const char *option : {"-h, --help", "-v, --version", "--settings-path", "-platform"})
        QVERIFY2(text.contains(QLatin1String(option)), option);
    // Qt's options are mentioned in prose, not listed as the program's own.
    QVERIFY(!text.contains(QLatin1String("--platform")));
    QVERIFY(text.endsWith(u'\n'));
}

// No application object is made, since the parser works on the string lists that the tests hand
// it. The test program's own arguments therefore do not mix with those being parsed.
QTEST_APPLESS_MAIN(TstCommandLine)
#include "tst_command_line.moc"
