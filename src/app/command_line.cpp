#include "app/command_line.h"

#include "identity/app_identity.h"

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
    text.replace(0, text.indexOf(u'\n'), QStringLiteral("Usage: cantorel [options]"));
    text += QStringLiteral("\nQt's own options, such as -platform NAME, -display DISPLAY, -style STYLE\n"
                           "and -reverse, are passed on to Qt. Every setting comes from the settings\n"
                           "file; see cantorel(6).\n");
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
                            .arg(TypedOption(arguments, parser.unknownOptionNames())));
        // "Missing value after '-platform'." and the like.
        QString what = parser.errorText();
        if (what.endsWith(u'.'))
            what.chop(1);
        if (!what.isEmpty())
            what[0] = what[0].toLower();
        return fail(what);
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().constFirst()));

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
