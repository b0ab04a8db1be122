// The user's folders for the settings and the score files, from the
// environment by the XDG base directory rules, for the scores too, which
// the command line and a start-up do not show.
#include "app/settings_location.h"

#include <QTest>

#include <pwd.h>
#include <unistd.h>

// Runs UserFolders against eight environments and compares its Config and Data folders with the
// expected ones, then checks that LocateScoresFolder leads from the one to the other. folders()
// puts HOME and the two XDG variables in the process environment before that call. The environment
// outlives a row, so each row sets or unsets all three.
class TstUserFolders : public QObject {
    Q_OBJECT
private slots:
    void folders_data();
    void folders();
};

void TstUserFolders::folders_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("configFolder");
    QTest::addColumn<QByteArray>("scoresFolder");
    // "-" leaves the variable unset; "~" in a folder is the password database's home.
    QTest::newRow("the defaults") << QByteArray("/h") << QByteArray("-") << QByteArray("-")
                                  << QByteArray("/h/.config/cantorel") << QByteArray("/h/.local/share/cantorel");
    // Slashes at the end of a variable are dropped: "/d//" gives "/d/cantorel".
    QTest::newRow("both set") << QByteArray("/h") << QByteArray("/c/") << QByteArray("/d//")
                              << QByteArray("/c/cantorel") << QByteArray("/d/cantorel");
    // A relative path counts as unset, so both folders fall back to those under HOME.
    QTest::newRow("relative variables") << QByteArray("/h") << QByteArray("c") << QByteArray("./d")
                                        << QByteArray("/h/.config/cantorel") << QByteArray("/h/.local/share/cantorel");
    // Set but empty counts as unset too.
    QTest::newRow("empty variables") << QByteArray("/h/") << QByteArray("") << QByteArray("")
                                     << QByteArray("/h/.config/cantorel") << QByteArray("/h/.local/share/cantorel");
    QTest::newRow("HOME unset") << QByteArray("-") << QByteArray("-") << QByteArray("rel")
                                << QByteArray("~/.config/cantorel") << QByteArray("~/.local/share/cantorel");
    // A relative HOME is passed over for the password database, as an unset one is.
    QTest::newRow("HOME relative") << QByteArray("h") << QByteArray("-") << QByteArray("-")
                                   << QByteArray("~/.config/cantorel") << QByteArray("~/.local/share/cantorel");
    // The root folder is no home either, but an absolute XDG_DATA_HOME still holds.
    QTest::newRow("HOME the root folder") << QByteArray("//") << QByteArray("-") << QByteArray("/d")
                                          << QByteArray("~/.config/cantorel") << QByteArray("/d/cantorel");
    QTest::newRow("HOME unset, both set") << QByteArray("-") << QByteArray("/c") << QByteArray("/d")
                                          << QByteArray("/c/cantorel") << QByteArray("/d/cantorel");
}

void TstUserFolders::folders()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, configFolder);
    QFETCH(QByteArray, scoresFolder);
    const passwd *entry = ::getpwuid(::getuid());
    // Rows without "~" run even for a user with no entry; entry is tested before pw_dir is read.
    if ((configFolder.startsWith('~') || scoresFolder.startsWith('~')) && !(entry && entry->pw_dir[0] == '/'))
        QSKIP("this user has no home in the password database");
    // A copy, since getpwuid returns static storage that a later call may overwrite.
    const QByteArray passwordHome = entry ? QByteArray(entry->pw_dir) : QByteArray();
    configFolder.replace('~', passwordHome);
    scoresFolder.replace('~', passwordHome);
    // "-" unsets the variable, while an empty value is really set, which keeps those two cases
    // apart.
    const auto set = [](const char *name, const QByteArray &value) {
        if (value == "-")
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("HOME", home);
    set("XDG_CONFIG_HOME", config);
    set("XDG_DATA_HOME", data);

    const TUserFolders folders = UserFolders();
    QCOMPARE(folders.Config, configFolder);
    QCOMPARE(folders.Data, scoresFolder);
    // A settings file in the configuration folder has its scores in the data folder.
    QCOMPARE(LocateScoresFolder(folders.Config + "/cantorel.ini"), scoresFolder);
}

QTEST_GUILESS_MAIN(TstUserFolders)
#include "tst_user_folders.moc"
