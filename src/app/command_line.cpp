#include "app/command_line.h"

#include "identity/app_identity.h"
#include "settings/native_path.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

// The options that QGuiApplication, QApplication and the X11 platform read
// from argv. The parser must know them, or it would call them unknown before
// the toolkit ever sees them.
struct TQtOption {
    const char *Name;
    bool TakesValue;
};
constexpr TQtOption QtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"style", true},
    {"stylesheet", true},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    // X11 only.
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"dograb", false},
    {"nograb", false},
};

constexpr char16_t FirstEscape = 0xDC80; // stands for the byte 0x80, up to 0xDCFF for 0xFF

// Length of the UTF-8 sequence at `i` when it is well formed, otherwise 0.
qsizetype Utf8Length(QByteArrayView bytes, qsizetype i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const qsizetype length = lead < 0x80 ? 1 : lead < 0xC2 ? 0
                                           : lead < 0xE0   ? 2
                                           : lead < 0xF0   ? 3
                                           : lead < 0xF5   ? 4
                                                           : 0;
    if (length <= 1 || i + length > bytes.size())
        return length == 1 ? 1 : 0;
    // The decoder replaces what is not UTF-8 (overlong forms, surrogates), so
    // only a well-formed sequence comes back as itself.
    const QByteArrayView sequence = bytes.sliced(i, length);
    return QString::fromUtf8(sequence).toUtf8() == sequence ? length : 0;
}

// An argument for the one error line, as the bytes typed.
QString Shown(const QString &argument) { return ShownValue(ArgumentBytes(argument), MaxShownArgument); }

QString ErrorLine(const QString &what)
{
    return QStringLiteral(CANTOREL_LOG_PREFIX "%1; '" CANTOREL_COMMAND " --help' lists the options\n").arg(what);
}

// The first unknown option as it was typed, dashes and all.
QString TypedOption(const QStringList &arguments, const QStringList &unknownNames)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (argument.size() < 2 || !argument.startsWith(u'-'))
            continue;
        const QString typed = argument.section(u'=', 0, 0);
        QString name = typed;
        while (name.startsWith(u'-'))
            name.remove(0, 1);
        if (unknownNames.contains(name))
            return typed;
    }
    return QLatin1Char('-') + unknownNames.constFirst();
}

QString HelpText(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    // Qt names the program after argv[0] only once an application object
    // exists; there is none yet.
    text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: " CANTOREL_COMMAND " [options]"));
    text += QStringLiteral("\nQt's own options, such as -platform NAME, -display DISPLAY, -style STYLE\n"
                           "and -reverse, are passed on to Qt. Every setting comes from the settings\n"
                           "file; see " CANTOREL_COMMAND "(6).\n");
    return text;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &arguments, const QString &version)
{
    QCommandLineParser parser;
    // "-platform" is a word, as Qt spells its options, not six letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("A melody memory game: play back the melodies it plays."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Print the version and exit."));
    const QCommandLineOption settingsPath(QStringLiteral("settings-path"),
                                          QStringLiteral("Print where the settings file is, or would be "
                                                         "written, and exit."));
    parser.addOptions({help, versionOption, settingsPath});

    QList<QCommandLineOption> qtOptions;
    for (const TQtOption &qt : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.Name));
        if (qt.TakesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
        qtOptions << option;
    }

    TCommandLine result;
    const auto fail = [&result](const QString &what) {
        result.Action = TCommandLine::TAction::Error;
        result.Text = ErrorLine(what);
        return result;
    };
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            return fail(QStringLiteral("unknown option '%1'")
                            .arg(Shown(TypedOption(arguments, parser.unknownOptionNames()))));
        // "Missing value after '-platform'." and the like.
        QString what = parser.errorText();
        if (what.endsWith(u'.'))
            what.chop(1);
        if (!what.isEmpty())
            what[0] = what[0].toLower();
        return fail(what);
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'").arg(Shown(parser.positionalArguments().constFirst())));

    if (parser.isSet(help)) {
        result.Action = TCommandLine::TAction::Help;
        result.Text = HelpText(parser);
    } else if (parser.isSet(versionOption)) {
        result.Action = TCommandLine::TAction::Version;
        result.Text = QStringLiteral(CANTOREL_COMMAND " %1\n").arg(version);
    } else if (parser.isSet(settingsPath)) {
        result.Action = TCommandLine::TAction::SettingsPath;
    }

    // Qt reads "-name value" but not every option in the "--name=value" form
    // that the parser also takes, so each goes on in Qt's own spelling.
    for (qsizetype i = 0; i < qtOptions.size(); ++i) {
        const QCommandLineOption &option = qtOptions[i];
        if (!parser.isSet(option))
            continue;
        const QString dashed = QLatin1Char('-') + option.names().constFirst();
        if (!QtOptions[i].TakesValue) {
            result.QtArguments << dashed;
            continue;
        }
        for (const QString &value : parser.values(option))
            result.QtArguments << dashed << value;
        if (option.names().constFirst() == QLatin1String("platform")
            || option.names().constFirst() == QLatin1String("display"))
            result.DisplayGiven = true;
    }
    return result;
}

QString ArgumentText(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype length = Utf8Length(bytes, i);
        if (length == 0) {
            text += QChar(char16_t(FirstEscape + static_cast<unsigned char>(bytes[i]) - 0x80));
            ++i;
            continue;
        }
        text += QString::fromUtf8(bytes.sliced(i, length));
        i += length;
    }
    return text;
}

QByteArray ArgumentBytes(const QString &text)
{
    QByteArray bytes;
    qsizetype start = 0; // of the text not yet encoded
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c)) {
            ++i; // a character beyond U+FFFF, whose second half may look like a byte
            continue;
        }
        if (c < FirstEscape || c > FirstEscape + 0x7F)
            continue;
        bytes += QStringView(text).sliced(start, i - start).toUtf8();
        bytes += char(c - FirstEscape + 0x80);
        start = i + 1;
    }
    return bytes + QStringView(text).sliced(start).toUtf8();
}
