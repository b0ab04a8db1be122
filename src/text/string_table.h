#pragma once

#include <QString>
#include <cstdint>

// The interface language: 0 English, 1 Dutch. The main window keeps it and
// hands it to its dialogs and messages.
extern std::uint8_t Language;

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
};

constexpr int TextCount = static_cast<int>(TText::ClearConfirm) + 1;

// The text of a row in the given language. Any language other than 1 reads
// as English, so a stray value can never index past the table.
QString GetText(TText id, std::uint8_t language);

// The same in the interface language: for the main window, which keeps it.
QString GetText(TText id);
