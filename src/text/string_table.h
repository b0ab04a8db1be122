#pragma once

#include <QString>
#include <cstdint>

// The interface language as the settings file keeps it: 0 English, 1 Dutch.
// Windows read it through CurrentLanguage and GetText and relabel when told
// of a switch (ui/relabel.h), so none keeps a language of its own.
extern std::uint8_t Language;

enum class TLanguage : std::uint8_t {
    English = 0,
    Dutch = 1,
};

// Language as a TLanguage. Any byte other than Dutch's reads as English, so a
// stray value can never index past the table.
TLanguage CurrentLanguage();
// Sets Language; the windows relabel only when they are told.
void SetCurrentLanguage(TLanguage language);

// The rows of the string table, in the table's order; each value is the row's number.
enum class TText : std::uint8_t {
    ReleaseDate, // the About box's identification line
    AppTitle,    // application title, window caption
    MnuGame,
    MnuGameStart,
    MnuGameExit,
    MnuOptions,
    MnuOptToolBar,
    MnuOptHints,
    MnuOptFont,
    MnuOptSetting,
    MnuOptLanguage,
    MnuHelp,
    MnuHelpRules,
    MnuHelpAbout,
    HintExit,
    HintHints,
    HintFont,
    HintSetting,
    HintHelp,
    BtnStart,
    StatusNotes,
    StatusScore,
    StatusBestScore,
    SettingCaption,
    SettingKeyCount,
    SettingFixedStart,
    SettingPlayTunes,
    SettingBlackKeys,
    SettingSpeed,
    SettingSlow,
    SettingFast,
    SettingDefault,
    SettingCancel,
    SettingOK,
    AboutCaption,
    PromptIdle,
    PromptListening,
    PromptPlayerTurn,
    GameOver,
    MailSubject, // start of the mail subject; ends in a space
    MailFailed,
    WebFailed,
    Rules,
    MnuOptMidi,      // the Options menu's MIDI submenu
    MnuOptMidiInput, // turns MIDI input on and off
    MidiNone,        // no source linked
    MidiNeedsPipeWire,
    MnuGameHighScores, // the Game menu's command
    HighScoresCaption,
    HighScoresKeys,
    ColumnScore,
    ColumnSpeed,
    ColumnFixedStart,
    ColumnBlackKeys,
    ColumnDate,
    Yes,
    No,
    HighScoresTable, // %1: the number of keys
    HistoryChart,
    HistorySummary,
    HistoryNone,
    HistoryScore, // the chart's legend
    HistoryBest,
    HighScoresClear,
    HighScoresClose,
    ClearQuestion,
    ClearConfirm,
    MnuGameHearAgain, // the Game menu's command: the last game's melody again
    KeyDue,           // a key's description: the note the game wanted
    KeyWrong,         // a key's description: the note played instead
    MnuOptMicrophone, // turns the microphone on and off
    MicListening,     // the status bar while the microphone is heard
    MicNoDevice,      // the menu's reasons the microphone is not heard
    MicNoServer,
    MicNoLibrary,
    MnuOptSound, // the Options menu's command that opens the sound dialog
    SoundCaption,
    SoundVoice,
    SoundSquare,
    SoundSoft,
    SoundPiano,
    SoundVolume,
    SoundSoundFont,
    SoundFontDefault,
    SoundFontOwn,
    SoundFontBrowse,
    SoundFontChoose, // the file chooser's caption
    SoundFontFilter, // the file chooser's filter
    SoundTry,
    SoundLoading, // %1: the per cent read
    SoundReady,
    SoundFailed, // %1: the file, %2: why
};

constexpr int TextCount = static_cast<int>(TText::SoundFailed) + 1;

// The text of a row in the interface language.
QString GetText(TText id);

// The text of a row in the given language, whichever is in force.
QString GetText(TText id, TLanguage language);
