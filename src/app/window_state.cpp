#include "app/window_state.h"

#include "app/font_dialog.h"
#include "app/window_frame.h"
#include "settings/game_settings.h"
#include "text/string_table.h"
#include "ui/error_dialog.h"
#include "ui/font_size.h"
#include "ui/wait_cursor.h"

namespace {
constexpr int MaxFontSize = 400;
} // namespace

TWindowState::TWindowState(const QByteArray &path, TWindowFrame &frame, TFontDialog &fontDialog)
    : FPath(path)
    , FFrame(frame)
    , FFontDialog(fontDialog)
{
}

TStoredSettings TWindowState::Current() const
{
    TStoredSettings values = FOptions;
    const QRect bounds = FFrame.OuterBounds();
    values.Left = bounds.left();
    values.Top = bounds.top();
    values.Width = bounds.width();
    values.Height = bounds.height();
    const QFont font = FFontDialog.Font();
    values.FontName = font.family();
    values.FontSize = FontSizeFromHeight(font.pixelSize());
    values.FontColor = FFontDialog.Color();
    values.FontBold = font.bold();
    values.FontItalic = font.italic();
    values.Game = Settings;
    values.Language = Language;
    return values;
}

void TWindowState::Load()
{
    TWaitCursor wait;
    TStoredSettings values = Current();
    TBoundsGiven given;
    LoadSettingsFile(FPath, values, &given);
    FFrame.Restore({values.Left, values.Top, values.Width, values.Height}, given);

    // Underline and strike-out are not stored, so they go.
    QFont font = FFontDialog.Font();
    font.setFamily(values.FontName);
    if (values.FontSize > 0 && values.FontSize <= MaxFontSize)
        font.setPixelSize(FontHeightFromSize(values.FontSize));
    font.setBold(values.FontBold);
    font.setItalic(values.FontItalic);
    font.setUnderline(false);
    font.setStrikeOut(false);
    FFontDialog.SetFont(font);
    FFontDialog.SetColor(values.FontColor);

    Settings = values.Game;
    Language = values.Language;
    FOptions = values;
}

bool TWindowState::Save(QWidget *asker)
{
    QString error;
    bool written = false;
    {
        TWaitCursor wait;
        written = SaveSettingsFile(FPath, Current(), &error);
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
    return AskErrorOkCancel(asker, error);
}
