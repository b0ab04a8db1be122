#include "text/string_table.h"

#include <QTest>

class TestStringTable : public QObject {
    Q_OBJECT
private slots:
    void everyRowInBothLanguages_data();
    void everyRowInBothLanguages();
    void languageSelectsTheColumn();
    void strayLanguageReadsAsEnglish();
};

void TestStringTable::everyRowInBothLanguages_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("dutch");
    QTest::newRow("0") << 0 << QStringLiteral("Mar 12, 2000") << QStringLiteral("12 maart 2000");
    QTest::newRow("1") << 1 << QStringLiteral("Cantorel") << QStringLiteral("Kantorel");
    QTest::newRow("2") << 2 << QStringLiteral("&Game") << QStringLiteral("&Spel");
    QTest::newRow("3") << 3 << QStringLiteral("&Start") << QStringLiteral("&Begin spel");
    QTest::newRow("4") << 4 << QStringLiteral("E&xit") << QStringLiteral("E&xit");
    QTest::newRow("5") << 5 << QStringLiteral("&Options") << QStringLiteral("&Opties");
    QTest::newRow("6") << 6 << QStringLiteral("&Toolbar") << QStringLiteral("&Knoppenbalk");
    QTest::newRow("7") << 7 << QStringLiteral("&Hints") << QStringLiteral("&Hints");
    QTest::newRow("8") << 8 << QStringLiteral("&Font") << QStringLiteral("&Font");
    QTest::newRow("9") << 9 << QStringLiteral("Game &settings...") << QStringLiteral("&Instelling...");
    QTest::newRow("10") << 10 << QStringLiteral("&Language") << QStringLiteral("&Taal");
    QTest::newRow("11") << 11 << QStringLiteral("&Help") << QStringLiteral("&Help");
    QTest::newRow("12") << 12 << QStringLiteral("&Rules") << QStringLiteral("&Spelregels");
    QTest::newRow("13") << 13 << QStringLiteral("&About") << QStringLiteral("&Info");
    QTest::newRow("14") << 14 << QStringLiteral("Exit") << QStringLiteral("Exit");
    QTest::newRow("15") << 15 << QStringLiteral("Hints") << QStringLiteral("Hints");
    QTest::newRow("16") << 16 << QStringLiteral("Font") << QStringLiteral("Font");
    QTest::newRow("17") << 17 << QStringLiteral("Settings") << QStringLiteral("Instelling");
    QTest::newRow("18") << 18 << QStringLiteral("Rules") << QStringLiteral("Spelregels");
    QTest::newRow("19") << 19 << QStringLiteral("&Start") << QStringLiteral("&Begin spel");
    QTest::newRow("20") << 20 << QStringLiteral("notes") << QStringLiteral("noten");
    QTest::newRow("21") << 21 << QStringLiteral("Score:") << QStringLiteral("Score:");
    QTest::newRow("22") << 22 << QStringLiteral("Best score:") << QStringLiteral("Beste score:");
    QTest::newRow("23") << 23 << QStringLiteral("Game settings") << QStringLiteral("Instellingen");
    QTest::newRow("24") << 24 << QStringLiteral("Number of &keys") << QStringLiteral("&Aantal toetsen");
    QTest::newRow("25") << 25 << QStringLiteral("&Fixed melody start") << QStringLiteral("&Vaste beginmelodie");
    QTest::newRow("26") << 26 << QStringLiteral("Play &tunes") << QStringLiteral("&Herkenningsmelodie");
    QTest::newRow("27") << 27 << QStringLiteral("Show &black keys") << QStringLiteral("Toon &zwarte toetsen");
    QTest::newRow("28") << 28 << QStringLiteral("&Speed") << QStringLiteral("&Snelheid");
    QTest::newRow("29") << 29 << QStringLiteral("slow") << QStringLiteral("langzaam");
    QTest::newRow("30") << 30 << QStringLiteral("fast") << QStringLiteral("snel");
    QTest::newRow("31") << 31 << QStringLiteral("&Default") << QStringLiteral("&Beginwaarden");
    QTest::newRow("32") << 32 << QStringLiteral("Cancel") << QStringLiteral("Annuleren");
    QTest::newRow("33") << 33 << QStringLiteral("OK") << QStringLiteral("OK");
    QTest::newRow("34") << 34 << QStringLiteral("About") << QStringLiteral("Info");
    QTest::newRow("35") << 35 << QStringLiteral("Press Start to begin") << QStringLiteral("Kies \"Begin spel\"");
    QTest::newRow("36") << 36 << QStringLiteral("Listen carefully ...") << QStringLiteral("Luister goed ...");
    QTest::newRow("37") << 37 << QStringLiteral("Your turn ...") << QStringLiteral("Speel het na ...");
    QTest::newRow("38") << 38 << QStringLiteral("Game over") << QStringLiteral("Einde spel");
    QTest::newRow("39") << 39 << QStringLiteral("About ") << QStringLiteral("Over ");
    QTest::newRow("40") << 40 << QStringLiteral("failed to create e-mail") << QStringLiteral("kan e-mail programma niet starten");
    QTest::newRow("41") << 41 << QStringLiteral("failed to launch web browser") << QStringLiteral("kan web-browser niet starten");
    QTest::newRow("42") << 42 << QStringLiteral("Chose \"Start\". Listen well, then play the same melody, using the mouse or the numerical keys.") << QStringLiteral("Kies \"Begin spel\". Luister goed en speel de melodie na met de muis of met de cijfertoetsen.");}

void TestStringTable::everyRowInBothLanguages()
{
    QFETCH(int, id);
    QFETCH(QString, english);
    QFETCH(QString, dutch);
    QCOMPARE(GetText(id, 0), english);
    QCOMPARE(GetText(id, 1), dutch);
}

void TestStringTable::languageSelectsTheColumn()
{
    Language = 1;
    QCOMPARE(GetText(23), QStringLiteral("Instellingen"));
    Language = 0;
    QCOMPARE(GetText(23), QStringLiteral("Game settings"));
}

void TestStringTable::strayLanguageReadsAsEnglish()
{
    QCOMPARE(GetText(38, 7), QStringLiteral("Game over"));
    QCOMPARE(GetText(43, 0), QString()); // past the table: nothing, never a stray read
}

QTEST_APPLESS_MAIN(TestStringTable)
#include "tst_string_table.moc"
