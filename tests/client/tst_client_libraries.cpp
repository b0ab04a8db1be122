/*
 * Checks that client libraries can be opened at run time and their functions found by name, with
 * failures told as text. The first tests use the C library through TSharedLibrary, where an empty
 * Error() means success. The later ones call the Open functions, which likewise return an empty
 * string or a reason, and then look at the function pointers in the tables. The last test starts
 * this same program as a child with a changed library path.
 */
#include "client/aubio_library.h"
#include "client/pipewire_library.h"
#include "client/pulse_library.h"
#include "client/shared_library.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TstClientLibraries : public QObject {
    Q_OBJECT

private slots:
    void opensAndFinds_data();
    void opensAndFinds();
    void namesTheFirstFunctionMissing();
    void installedLibrariesHaveEveryFunction();
    void brokenPitchLibraryIsNamed();
};

void TstClientLibraries::opensAndFinds_data()
{
    QTest::addColumn<QByteArray>("soname");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QString>("error"); // a part of it; empty: none at all

    QTest::newRow("library and function there") << QByteArray("libc.so.6") << QByteArray("strlen") << QString();
    QTest::newRow("no such library") << QByteArray("libcantorel-none.so.0") << QByteArray("strlen")
                                     << QString("libcantorel-none.so.0");
    QTest::newRow("no such function") << QByteArray("libc.so.6") << QByteArray("cantorel_none")
                                      << QString("libc.so.6 has no cantorel_none");
}

void TstClientLibraries::opensAndFinds()
{
    QFETCH(QByteArray, soname);
    QFETCH(QByteArray, function);
    QFETCH(QString, error);

    TSharedLibrary library(soname.constData());
    // Starts null, so a non-null value afterwards can only come from Find(). The type must match
    // strlen, since the pointer is really called below: "four" gives 4.
    std::size_t (*found)(const char *) = nullptr;
    library.Find(function.constData(), found);
    const QString said = QString::fromStdString(library.Error());
    if (error.isEmpty()) {
        QVERIFY2(said.isEmpty(), qPrintable(said));
        QVERIFY(found);
        QCOMPARE(found("four"), std::size_t(4));
    } else {
        QVERIFY2(said.contains(error), qPrintable(said));
        QVERIFY(!found);
    }
}

void TstClientLibraries::namesTheFirstFunctionMissing()
{
    // Both lookups fail, and the error must still name the first one: a later miss may not
    // overwrite it.
    TSharedLibrary library("libc.so.6");
    void (*first)() = nullptr;
    void (*second)() = nullptr;
    library.Find("cantorel_first", first);
    library.Find("cantorel_second", second);
    QCOMPARE(QString::fromStdString(library.Error()), QString("libc.so.6 has no cantorel_first"));
}

// Every name in the tables is in the installed client libraries: a name
// that only a newer release has would leave the game silent.
void TstClientLibraries::installedLibrariesHaveEveryFunction()
{
    QVERIFY2(OpenPipeWireLibrary().empty(), OpenPipeWireLibrary().c_str());
    QVERIFY2(OpenPulseLibrary().empty(), OpenPulseLibrary().c_str());
// The list macro applies this check to each function name in it, and #name makes the missing
// function's name the failure text. The table is read only after the open above has succeeded.
#define CANTOREL_CHECK(name) QVERIFY2(Pw().name, #name);
    CANTOREL_PIPEWIRE_FUNCTIONS(CANTOREL_CHECK)
#undef CANTOREL_CHECK
#define CANTOREL_CHECK(name) QVERIFY2(Pa().name, #name);
    CANTOREL_PULSE_FUNCTIONS(CANTOREL_CHECK)
#undef CANTOREL_CHECK
    QVERIFY2(OpenAubioLibrary().empty(), OpenAubioLibrary().c_str());
#define CANTOREL_CHECK(name) QVERIFY2(Aubio().name, #name);
    CANTOREL_AUBIO_FUNCTIONS(CANTOREL_CHECK)
#undef CANTOREL_CHECK
}

// An empty file found first under the pitch library's name: the reason
// names the library, so the menu and stderr can say what is missing. The
// loader reads LD_LIBRARY_PATH once, so the test runs itself again.
void TstClientLibraries::brokenPitchLibraryIsNamed()
{
    // Set only in the child's environment below. Without this branch each run would start another
    // one.
    if (qEnvironmentVariableIsSet("CANTOREL_BROKEN_AUBIO")) {
        const QString said = QString::fromStdString(OpenAubioLibrary());
        QVERIFY2(said.contains("libaubio.so.5"), qPrintable(said));
        QVERIFY(!Aubio().aubio_pitch_do);
        return;
    }
    QTemporaryDir broken;
    QVERIFY(broken.isValid());
    // With no bytes in it the file can be opened but not loaded as a library.
    QFile empty(broken.filePath("libaubio.so.5"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces any inherited value for the child alone; the rest of the environment is kept.
    environment.insert("LD_LIBRARY_PATH", broken.path());
    environment.insert("CANTOREL_BROKEN_AUBIO", "1");
    child.setProcessEnvironment(environment);
    // The argument limits the child to this one test function.
    child.start(QCoreApplication::applicationFilePath(), {"brokenPitchLibraryIsNamed"});
    QVERIFY(child.waitForFinished(30000));
    // The exit code means something only after a normal exit, so a crash is ruled out first. On
    // failure the child's own output becomes the message.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
}

QTEST_GUILESS_MAIN(TstClientLibraries)
#include "tst_client_libraries.moc"
