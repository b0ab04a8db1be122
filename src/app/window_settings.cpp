// The main window's state in the settings file: read once at first show,
// written on every close request.
#include "app/font_dialog.h"
#include "app/main_window.h"
#include "settings/game_settings.h"
#include "settings/settings_file.h"
#include "text/string_table.h"
#include "ui/error_dialog.h"
#include "ui/font_size.h"
#include "ui/wait_cursor.h"

namespace {
constexpr int MaxFontSize = 400;
} // namespace

TStoredSettings TMainWindow::StoredSettings() const
{
    TStoredSettings values;
    const QRect bounds = FFrame.OuterBounds();
    values.Left = bounds.left();
    values.Top = bounds.top();
    values.Width = bounds.width();
    values.Height = bounds.height();
    const QFont font = FontDialog->Font();
    values.FontName = font.family();
    values.FontSize = FontSizeFromHeight(font.pixelSize());
    values.FontColor = FontDialog->Color();
    values.FontBold = font.bold();
    values.FontItalic = font.italic();
    values.Toolbar = ToolBar->isVisibleTo(this);
    values.Hints = FShowHint;
    values.Game = Settings;
    values.Language = Language;
    values.MidiInput = FMidiWanted;
    return values;
}

void TMainWindow::LoadSettings()
{
    TWaitCursor wait;
    TStoredSettings values = StoredSettings();
    TBoundsGiven given;
    LoadSettingsFile(FSettingsPath, values, &given);
    FFrame.Restore({values.Left, values.Top, values.Width, values.Height}, given);

    // Underline and strike-out are not stored, so they go.
    QFont font = FontDialog->Font();
    font.setFamily(values.FontName);
    if (values.FontSize > 0 && values.FontSize <= MaxFontSize)
        font.setPixelSize(FontHeightFromSize(values.FontSize));
    font.setBold(values.FontBold);
    font.setItalic(values.FontItalic);
    font.setUnderline(false);
    font.setStrikeOut(false);
    FontDialog->SetFont(font);
    FontDialog->SetColor(values.FontColor);
    ApplyFont();

    ToolBar->setVisible(values.Toolbar);
    FShowHint = values.Hints;
    Settings = values.Game;
    Language = values.Language;
    FMidiWanted = values.MidiInput;
    SyncToolButtons();
}

bool TMainWindow::SaveSettings()
{
    QString error;
    bool written = false;
    {
        TWaitCursor wait;
        written = SaveSettingsFile(FSettingsPath, StoredSettings(), &error);
    }
    if (written)
        return true;
    // Nobody answers a box when a signal or the session asks: the reason is
    // in the log, the file as it was, and the exit status says so.
    if (FUnattended) {
        FExitStatus = 1;
        return true;
    }
    // After a failed write the user decides: OK closes anyway, Cancel stays.
    return AskErrorOkCancel(this, error);
}

void TMainWindow::FormCloseQuery(bool &canClose)
{
    FGame.ResetGame();
    PnlPrompt->SetCaption(QString());
    canClose = SaveSettings();
}
