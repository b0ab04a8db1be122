/*
 * Keeps the program's texts in English and Dutch in one constant table and hands them out by id.
 * The id is itself the row number, so a lookup is an index and not a search, and two compile-time
 * checks stop the build when the table and TText disagree. The short GetText asks CurrentLanguage,
 * which reads what SetCurrentLanguage stored, so a text already fetched keeps its language until
 * it is fetched again. Marks such as & and %1 are returned as they stand, for the caller to use,
 * fill in or strip.
 */
#include "text/string_table.h"

#include <iterator>

// A plain byte without a lock, so it should be set and read on one thread. It is visible outside
// this file and can hold a number that is no TLanguage; CurrentLanguage copes with that.
std::uint8_t Language = 0;

namespace {

struct TRow {
    // GetText never reads this: it finds the row by position, and the id is there for RowsInOrder
    // to compare.
    TText Id;
    // Decoded as UTF-8 in GetText, so a letter outside ASCII must be saved in that encoding.
    const char *English;
    // Needs the same %1, %2 and %3 as the English text, because callers fill them in without
    // knowing the language; their order in the sentence is free. The letter after & belongs to
    // each language, and two controls of one window should not share it: "&Vierkant" and "V&olume"
    // stand in the same dialog. In a file filter the ";;" and the patterns in brackets are syntax
    // and stay untranslated.
    const char *Dutch;
};

// One row for every TText, in its order (checked below), English before Dutch.
constexpr TRow Table[] = {
    {TText::ReleaseDate, "Mar 12, 2000", "12 maart 2000"},
    {TText::AppTitle, "Cantorel", "Kantorel"},
    {TText::MnuGame, "&Game", "&Spel"},
    {TText::MnuGameStart, "&Start", "&Begin spel"},
    {TText::MnuGameExit, "E&xit", "E&xit"},
    {TText::MnuOptions, "&Options", "&Opties"},
    {TText::MnuOptToolBar, "&Toolbar", "&Knoppenbalk"},
    {TText::MnuOptHints, "&Hints", "&Hints"},
    {TText::MnuOptFont, "&Font", "&Font"},
    {TText::MnuOptSetting, "Game &settings...", "&Instelling..."},
    {TText::MnuOptLanguage, "&Language", "&Taal"},
    {TText::MnuHelp, "&Help", "&Help"},
    {TText::MnuHelpRules, "&Rules", "&Spelregels"},
    {TText::MnuHelpAbout, "&About", "&Info"},
    {TText::HintExit, "Exit", "Exit"},
    {TText::HintHints, "Hints", "Hints"},
    {TText::HintFont, "Font", "Font"},
    {TText::HintSetting, "Settings", "Instelling"},
    {TText::HintHelp, "Rules", "Spelregels"},
    {TText::BtnStart, "&Start", "&Begin spel"},
    {TText::StatusNotes, "notes", "noten"},
    {TText::StatusScore, "Score:", "Score:"},
    {TText::StatusBestScore, "Best score:", "Beste score:"},
    {TText::SettingCaption, "Game settings", "Instellingen"},
    {TText::SettingKeyCount, "Number of &keys", "&Aantal toetsen"},
    {TText::SettingFixedStart, "&Fixed melody start", "&Vaste beginmelodie"},
    {TText::SettingPlayTunes, "Play &tunes", "&Herkenningsmelodie"},
    {TText::SettingBlackKeys, "Show &black keys", "Toon &zwarte toetsen"},
    {TText::SettingSpeed, "&Speed", "&Snelheid"},
    {TText::SettingSlow, "slow", "langzaam"},
    {TText::SettingFast, "fast", "snel"},
    {TText::SettingDefault, "&Default", "&Beginwaarden"},
    {TText::SettingCancel, "Cancel", "Annuleren"},
    {TText::SettingOK, "OK", "OK"},
    {TText::AboutCaption, "About", "Info"},
    {TText::PromptIdle, "Press Start to begin", "Kies \"Begin spel\""},
    {TText::PromptListening, "Listen carefully ...", "Luister goed ..."},
    {TText::PromptPlayerTurn, "Your turn ...", "Speel het na ..."},
    {TText::GameOver, "Game over", "Einde spel"},
    {TText::MailSubject, "About ", "Over "},
    {TText::MailFailed, "failed to create e-mail", "kan e-mail programma niet starten"},
    {TText::WebFailed, "failed to launch web browser", "kan web-browser niet starten"},
    {TText::Rules, "Chose \"Start\". Listen well, then play the same melody, using the mouse or the numerical keys.", "Kies \"Begin spel\". Luister goed en speel de melodie na met de muis of met de cijfertoetsen."},
    {TText::MnuOptMidi, "&MIDI keyboard", "&MIDI-toetsenbord"},
    {TText::MnuOptMidiInput, "&Play on MIDI keyboards", "&Spelen op MIDI-toetsenborden"},
    {TText::MidiNone, "No MIDI keyboard connected", "Geen MIDI-toetsenbord aangesloten"},
    {TText::MidiNeedsPipeWire, "MIDI needs PipeWire", "MIDI werkt alleen met PipeWire"},
    {TText::MnuGameHighScores, "&High scores...", "&Topscores..."},
    {TText::HighScoresCaption, "High scores", "Topscores"},
    {TText::HighScoresKeys, "Number of &keys:", "&Aantal toetsen:"},
    {TText::ColumnScore, "Score", "Score"},
    {TText::ColumnSpeed, "Speed", "Snelheid"},
    {TText::ColumnFixedStart, "Fixed start", "Vast begin"},
    {TText::ColumnBlackKeys, "Black keys", "Zwarte toetsen"},
    {TText::ColumnDate, "Date", "Datum"},
    {TText::Yes, "yes", "ja"},
    {TText::No, "no", "nee"},
    {TText::HighScoresTable, "Five best games with %1 keys", "Vijf beste spellen met %1 toetsen"},
    {TText::HistoryChart, "Scores of the games with %1 keys over time", "Scores van de spellen met %1 toetsen in de loop van de tijd"},
    {TText::HistorySummary, "%1 games, best score %2, last score %3", "%1 spellen, beste score %2, laatste score %3"},
    {TText::HistoryNone, "No games with %1 keys yet", "Nog geen spellen met %1 toetsen"},
    {TText::HistoryScore, "score", "score"},
    {TText::HistoryBest, "best so far", "beste tot dan toe"},
    {TText::HighScoresClear, "&Clear...", "&Wissen..."},
    {TText::HighScoresClose, "Close", "Sluiten"},
    {TText::ClearQuestion, "Clear the high scores and the history of games, for every number of keys?", "De topscores en de geschiedenis van de spellen wissen, voor elk aantal toetsen?"},
    {TText::ClearConfirm, "Clear", "Wissen"},
    {TText::MnuGameHearAgain, "Hear it &again", "Nog eens &horen"},
    {TText::KeyDue, "the key that was due", "de toets die aan de beurt was"},
    {TText::KeyWrong, "the key you pressed", "de toets die je indrukte"},
    {TText::MnuOptMicrophone, "Mi&crophone", "Mi&crofoon"},
    {TText::MicListening, "Listening to the microphone", "Luistert naar de microfoon"},
    {TText::MicNoDevice, "No microphone found", "Geen microfoon gevonden"},
    {TText::MicNoServer, "No sound server for the microphone", "Geen geluidsserver voor de microfoon"},
    {TText::MicNoLibrary, "Needs the aubio library (libaubio5)", "Vereist de bibliotheek aubio (libaubio5)"},
    {TText::MnuOptSound, "S&ound...", "&Geluid..."},
    {TText::SoundCaption, "Sound", "Geluid"},
    {TText::SoundVoice, "Voice", "Klank"},
    {TText::SoundSquare, "&Square", "&Vierkant"},
    {TText::SoundSoft, "S&oft", "&Zacht"},
    {TText::SoundPiano, "&Piano", "&Piano"},
    {TText::SoundVolume, "&Volume", "V&olume"},
    {TText::SoundSoundFont, "The piano's SoundFont", "SoundFont van de piano"},
    {TText::SoundFontDefault, "The system's &default", "Standaard van het &systeem"},
    {TText::SoundFontOwn, "A file of &my own:", "Een &eigen bestand:"},
    {TText::SoundFontBrowse, "&Browse...", "&Bladeren..."},
    {TText::SoundFontChoose, "Choose a SoundFont", "Kies een SoundFont"},
    {TText::SoundFontFilter, "SoundFonts (*.sf2 *.SF2);;All files (*)", "SoundFonts (*.sf2 *.SF2);;Alle bestanden (*)"},
    {TText::SoundTry, "&Try", "P&roberen"},
    {TText::SoundLoading, "Loading the piano: %1 %", "De piano wordt geladen: %1 %"},
    {TText::SoundReady, "The piano is ready.", "De piano is klaar."},
    {TText::SoundFailed, "The piano cannot use %1: %2. The square voice plays instead.", "De piano kan %1 niet gebruiken: %2. In plaats daarvan klinkt de vierkante toon."},
};

// Catches what the order check below cannot: with only the last row missing, every remaining row
// would still be in its place.
static_assert(std::size(Table) == TextCount, "a row for every TText");

// Compares each row's id with its position: ReleaseDate must be 0, AppTitle 1, MnuGame 2, and so
// on. If the rows of SoundSquare and SoundSoft were swapped, GetText would label the square voice
// "Soft"; here the first of the two ends the loop with false and the build stops.
constexpr bool RowsInOrder()
{
    for (std::size_t row = 0; row < std::size(Table); ++row)
        if (static_cast<std::size_t>(Table[row].Id) != row)
            return false;
    return true;
}
static_assert(RowsInOrder(), "the rows in the order of TText, so that a text id is its row");

} // namespace

TLanguage CurrentLanguage()
{
    // Compared rather than cast, so callers get one of the two languages even from a number that
    // is neither; whatever is not Dutch counts as English.
    return Language == static_cast<std::uint8_t>(TLanguage::Dutch) ? TLanguage::Dutch : TLanguage::English;
}

void SetCurrentLanguage(TLanguage language)
{
    // Only stores the choice and tells nobody. A window already open shows its old texts until it
    // asks for them again, as TSoundDialog does in Relabel.
    Language = static_cast<std::uint8_t>(language);
}

// Leaves the current language out of it, so a text can be had in either one without switching.
// Each call builds a new string, which the caller may change freely.
QString GetText(TText id, TLanguage language)
{
    // AppTitle is row 1, for example, which gives "Kantorel" in Dutch and "Cantorel" in English.
    const auto row = static_cast<std::size_t>(id);
    // Without this the lookup would read past the table. A negative id would turn into a huge row
    // number here, so the one comparison covers both ends, and the caller gets an empty string.
    if (row >= std::size(Table)) // only a cast can make one
        return {};
    return QString::fromUtf8(language == TLanguage::Dutch ? Table[row].Dutch : Table[row].English);
}

QString GetText(TText id)
{
    // The language is read at each call, so a change holds from the next text on.
    return GetText(id, CurrentLanguage());
}
