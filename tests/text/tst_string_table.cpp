/*
 * Checks the table of user-visible texts in English and Dutch, and how the current language picks
 * between them. One test is data-driven: its data slot lists an id with both expected texts, and
 * the test itself runs once for each row, asking for each language explicitly. The other two go
 * through the global Language, which they change only under a TLanguageGuard so that the change
 * does not reach the next test. Changing a text in the table means changing its row here as well.
 */
#include "language_guard.h"
#include "text/string_table.h"

#include <QTest>

// QTest keeps the data columns by meta type, so TText has to be known there before it can be a
// column.
Q_DECLARE_METATYPE(TText)

class TstStringTable : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs the two slots by name: the one ending in _data fills the table first, then its
    // partner runs for each row. Renaming one means renaming both.
    void everyRowInBothLanguages_data();
    void everyRowInBothLanguages();
    void languageSelectsTheColumn();
    void strayLanguageReadsAsEnglish();
};

// A row's tag is the number of its id, not its position in this list: the tag after 69 is 75. A
// new row therefore takes the enum value of its id as its tag, and an id inserted in the middle of
// the enum shifts the tags of those after it.
void TstStringTable::everyRowInBothLanguages_data()
{
    // The rows must give their values in this order and with these types, and the test fetches
    // them by these column names.
    QTest::addColumn<TText>("id");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("dutch");
    QTest::newRow("0") << TText::ReleaseDate << QStringLiteral("Mar 12, 2000") << QStringLiteral("12 maart 2000");
    QTest::newRow("1") << TText::AppTitle << QStringLiteral("Cantorel") << QStringLiteral("Kantorel");
    // The ampersand is part of the text: Qt underlines the letter after it and makes it the
    // shortcut, here G in English and S in Dutch. Moving it is a change of text and fails the row.
    QTest::newRow("2") << TText::MnuGame << QStringLiteral("&Game") << QStringLiteral("&Spel");
    QTest::newRow("3") << TText::MnuGameStart << QStringLiteral("&Start") << QStringLiteral("&Begin spel");
    QTest::newRow("4") << TText::MnuGameExit << QStringLiteral("E&xit") << QStringLiteral("E&xit");
    QTest::newRow("5") << TText::MnuOptions << QStringLiteral("&Options") << QStringLiteral("&Opties");
    QTest::newRow("6") << TText::MnuOptToolBar << QStringLiteral("&Toolbar") << QStringLiteral("&Knoppenbalk");
    QTest::newRow("7") << TText::MnuOptHints << QStringLiteral("&Hints") << QStringLiteral("&Hints");
    QTest::newRow("8") << TText::MnuOptFont << QStringLiteral("&Font") << QStringLiteral("&Font");
    QTest::newRow("9") << TText::MnuOptSetting << QStringLiteral("Game &settings...") << QStringLiteral("&Instelling...");
    QTest::newRow("10") << TText::MnuOptLanguage << QStringLiteral("&Language") << QStringLiteral("&Taal");
    QTest::newRow("11") << TText::MnuHelp << QStringLiteral("&Help") << QStringLiteral("&Help");
    QTest::newRow("12") << TText::MnuHelpRules << QStringLiteral("&Rules") << QStringLiteral("&Spelregels");
    QTest::newRow("13") << TText::MnuHelpAbout << QStringLiteral("&About") << QStringLiteral("&Info");
    QTest::newRow("14") << TText::HintExit << QStringLiteral("Exit") << QStringLiteral("Exit");
    QTest::newRow("15") << TText::HintHints << QStringLiteral("Hints") << QStringLiteral("Hints");
    QTest::newRow("16") << TText::HintFont << QStringLiteral("Font") << QStringLiteral("Font");
    QTest::newRow("17") << TText::HintSetting << QStringLiteral("Settings") << QStringLiteral("Instelling");
    // This text is the name of the rules, not the word Help, in both languages.
    QTest::newRow("18") << TText::HintHelp << QStringLiteral("Rules") << QStringLiteral("Spelregels");
    // The same words as MnuGameStart, but a row of its own: changing one leaves the other as it
    // was.
    QTest::newRow("19") << TText::BtnStart << QStringLiteral("&Start") << QStringLiteral("&Begin spel");
    QTest::newRow("20") << TText::StatusNotes << QStringLiteral("notes") << QStringLiteral("noten");
    QTest::newRow("21") << TText::StatusScore << QStringLiteral("Score:") << QStringLiteral("Score:");
    QTest::newRow("22") << TText::StatusBestScore << QStringLiteral("Best score:") << QStringLiteral("Beste score:");
    QTest::newRow("23") << TText::SettingCaption << QStringLiteral("Game settings") << QStringLiteral("Instellingen");
    QTest::newRow("24") << TText::SettingKeyCount << QStringLiteral("Number of &keys") << QStringLiteral("&Aantal toetsen");
    QTest::newRow("25") << TText::SettingFixedStart << QStringLiteral("&Fixed melody start") << QStringLiteral("&Vaste beginmelodie");
    QTest::newRow("26") << TText::SettingPlayTunes << QStringLiteral("Play &tunes") << QStringLiteral("&Herkenningsmelodie");
    QTest::newRow("27") << TText::SettingBlackKeys << QStringLiteral("Show &black keys") << QStringLiteral("Toon &zwarte toetsen");
    QTest::newRow("28") << TText::SettingSpeed << QStringLiteral("&Speed") << QStringLiteral("&Snelheid");
    QTest::newRow("29") << TText::SettingSlow << QStringLiteral("slow") << QStringLiteral("langzaam");
    QTest::newRow("30") << TText::SettingFast << QStringLiteral("fast") << QStringLiteral("snel");
    QTest::newRow("31") << TText::SettingDefault << QStringLiteral("&Default") << QStringLiteral("&Beginwaarden");
    QTest::newRow("32") << TText::SettingCancel << QStringLiteral("Cancel") << QStringLiteral("Annuleren");
    QTest::newRow("33") << TText::SettingOK << QStringLiteral("OK") << QStringLiteral("OK");
    QTest::newRow("34") << TText::AboutCaption << QStringLiteral("About") << QStringLiteral("Info");
    // The Dutch prompt quotes the caption of rows 3 and 19 without its ampersand. A new caption
    // there needs this text changed too, and the Rules text in row 42, which quotes it as well.
    QTest::newRow("35") << TText::PromptIdle << QStringLiteral("Press Start to begin") << QStringLiteral("Kies \"Begin spel\"");
    QTest::newRow("36") << TText::PromptListening << QStringLiteral("Listen carefully ...") << QStringLiteral("Luister goed ...");
    QTest::newRow("37") << TText::PromptPlayerTurn << QStringLiteral("Your turn ...") << QStringLiteral("Speel het na ...");
    QTest::newRow("38") << TText::GameOver << QStringLiteral("Game over") << QStringLiteral("Einde spel");
    // The space at the end belongs to the text in both languages; trimming it in the table fails
    // this row.
    QTest::newRow("39") << TText::MailSubject << QStringLiteral("About ") << QStringLiteral("Over ");
    QTest::newRow("40") << TText::MailFailed << QStringLiteral("failed to create e-mail") << QStringLiteral("kan e-mail programma niet starten");
    QTest::newRow("41") << TText::WebFailed << QStringLiteral("failed to launch web browser") << QStringLiteral("kan web-browser niet starten");
    QTest::newRow("42") << TText::Rules << QStringLiteral("Chose \"Start\". Listen well, then play the same melody, using the mouse or the numerical keys.") << QStringLiteral("Kies \"Begin spel\". Luister goed en speel de melodie na met de muis of met de cijfertoetsen.");
    QTest::newRow("43") << TText::MnuOptMidi << QStringLiteral("&MIDI keyboard") << QStringLiteral("&MIDI-toetsenbord");
    QTest::newRow("44") << TText::MnuOptMidiInput << QStringLiteral("&Play on MIDI keyboards") << QStringLiteral("&Spelen op MIDI-toetsenborden");
    QTest::newRow("45") << TText::MidiNone << QStringLiteral("No MIDI keyboard connected") << QStringLiteral("Geen MIDI-toetsenbord aangesloten");
    QTest::newRow("46") << TText::MidiNeedsPipeWire << QStringLiteral("MIDI needs PipeWire") << QStringLiteral("MIDI werkt alleen met PipeWire");
    QTest::newRow("47") << TText::MnuGameHighScores << QStringLiteral("&High scores...") << QStringLiteral("&Topscores...");
    QTest::newRow("48") << TText::HighScoresCaption << QStringLiteral("High scores") << QStringLiteral("Topscores");
    QTest::newRow("49") << TText::HighScoresKeys << QStringLiteral("Number of &keys:") << QStringLiteral("&Aantal toetsen:");
    QTest::newRow("50") << TText::ColumnScore << QStringLiteral("Score") << QStringLiteral("Score");
    QTest::newRow("51") << TText::ColumnSpeed << QStringLiteral("Speed") << QStringLiteral("Snelheid");
    QTest::newRow("52") << TText::ColumnFixedStart << QStringLiteral("Fixed start") << QStringLiteral("Vast begin");
    QTest::newRow("53") << TText::ColumnBlackKeys << QStringLiteral("Black keys") << QStringLiteral("Zwarte toetsen");
    QTest::newRow("54") << TText::ColumnDate << QStringLiteral("Date") << QStringLiteral("Datum");
    QTest::newRow("55") << TText::Yes << QStringLiteral("yes") << QStringLiteral("ja");
    QTest::newRow("56") << TText::No << QStringLiteral("no") << QStringLiteral("nee");
    // %1 is a place marker in the style of QString::arg(), and a translation has to keep it.
    QTest::newRow("57") << TText::HighScoresTable << QStringLiteral("Five best games with %1 keys") << QStringLiteral("Vijf beste spellen met %1 toetsen");
    QTest::newRow("58") << TText::HistoryChart << QStringLiteral("Scores of the games with %1 keys over time") << QStringLiteral("Scores van de spellen met %1 toetsen in de loop van de tijd");
    // The markers carry the same numbers in both languages, so one order of values serves both:
    // 12, 9 and 4 give "12 games, best score 9, last score 4" and "12 spellen, beste score 9,
    // laatste score 4".
    QTest::newRow("59") << TText::HistorySummary << QStringLiteral("%1 games, best score %2, last score %3") << QStringLiteral("%1 spellen, beste score %2, laatste score %3");
    QTest::newRow("60") << TText::HistoryNone << QStringLiteral("No games with %1 keys yet") << QStringLiteral("Nog geen spellen met %1 toetsen");
    QTest::newRow("61") << TText::HistoryScore << QStringLiteral("score") << QStringLiteral("score");
    QTest::newRow("62") << TText::HistoryBest << QStringLiteral("best so far") << QStringLiteral("beste tot dan toe");
    QTest::newRow("63") << TText::HighScoresClear << QStringLiteral("&Clear...") << QStringLiteral("&Wissen...");
    QTest::newRow("64") << TText::HighScoresClose << QStringLiteral("Close") << QStringLiteral("Sluiten");
    QTest::newRow("65") << TText::ClearQuestion << QStringLiteral("Clear the high scores and the history of games, for every number of keys?") << QStringLiteral("De topscores en de geschiedenis van de spellen wissen, voor elk aantal toetsen?");
    QTest::newRow("66") << TText::ClearConfirm << QStringLiteral("Clear") << QStringLiteral("Wissen");
    QTest::newRow("67") << TText::MnuGameHearAgain << QStringLiteral("Hear it &again") << QStringLiteral("Nog eens &horen");
    QTest::newRow("68") << TText::KeyDue << QStringLiteral("the key that was due") << QStringLiteral("de toets die aan de beurt was");
    QTest::newRow("69") << TText::KeyWrong << QStringLiteral("the key you pressed") << QStringLiteral("de toets die je indrukte");
    // The tag follows the enum here, not the row above.
    QTest::newRow("75") << TText::MnuOptSound << QStringLiteral("S&ound...") << QStringLiteral("&Geluid...");
    QTest::newRow("76") << TText::SoundCaption << QStringLiteral("Sound") << QStringLiteral("Geluid");
}

// Compares the id's number with the row's tag first, so an enum out of step with the list shows as
// a wrong number, not just as a puzzling text. A failed comparison leaves this row's remaining
// checks out, but the other rows still run. Row 5, for example, needs MnuOptions to be 5, then
// "&Options" and "&Opties".
void TstStringTable::everyRowInBothLanguages()
{
    QFETCH(TText, id);
    QFETCH(QString, english);
    QFETCH(QString, dutch);
    // Each name stands for the row whose number the row's tag gives.
    QCOMPARE(static_cast<int>(id), QByteArray(QTest::currentDataTag()).toInt());
    // The language is passed in, so this test neither depends on the global Language nor changes
    // it.
    QCOMPARE(GetText(id, TLanguage::English), english);
    QCOMPARE(GetText(id, TLanguage::Dutch), dutch);
}

void TstStringTable::languageSelectsTheColumn()
{
    {
        // The guard needs a name: an unnamed one would end at the semicolon, before the checks.
        // The inner block ends it ahead of the English checks below.
        const TLanguageGuard dutch(TLanguage::Dutch);
        // QCOMPARE wants the same type on both sides, hence the cast of the number.
        QCOMPARE(Language, std::uint8_t(1)); // as the settings file stores it
        QCOMPARE(GetText(TText::SettingCaption), QStringLiteral("Instellingen"));
    }
    QCOMPARE(Language, std::uint8_t(0));
    // Without a language argument GetText() goes by the global Language, which the guard's end has
    // put back to English.
    QCOMPARE(GetText(TText::SettingCaption), QStringLiteral("Game settings"));
}

void TstStringTable::strayLanguageReadsAsEnglish()
{
    // Stands before the assignment so that the stray value is undone when the test ends, also when
    // a failed check returns early.
    const TLanguageGuard guard;
    Language = 7; // only a hand-edited settings file could hold it
    QVERIFY(CurrentLanguage() == TLanguage::English);
    QCOMPARE(GetText(TText::GameOver), QStringLiteral("Game over"));
    // A null QString equals an empty one, so either result passes.
    QCOMPARE(GetText(TText(TextCount)), QString()); // past the table: nothing, never a stray read
}

// No application object is created: these tests need only the table and the global language, no
// window or event loop. The moc file is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_APPLESS_MAIN(TstStringTable)
#include "tst_string_table.moc"
