// The main window's state in the settings file: read once at first show,
// written on every close request.
#include "app/font_dialog.h"
#include "app/main_window.h"
#include "app/window_placement.h"
#include "settings/game_settings.h"
#include "settings/native_path.h"
#include "settings/settings_file.h"
#include "text/string_table.h"
#include "ui/error_dialog.h"
#include "ui/font_size.h"
#include "ui/wait_cursor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

namespace {
QString &FileOverride()
{
    static QString path;
    return path;
}

constexpr int MaxFontSize = 400;

// The folder the program is installed in belongs to the system, even when
// root could write there: run from it, the program keeps its settings only
// in the user's configuration directory. That is the configured folder, or
// any folder with our desktop entry where the install puts it, as after
// cmake --install --prefix elsewhere.
bool RunsFromInstallFolder()
{
    const QString here = QCoreApplication::applicationDirPath();
    const QString installed = QFileInfo(QStringLiteral(CANTOREL_INSTALL_BINDIR)).canonicalFilePath();
    if (!installed.isEmpty() && QFileInfo(here).canonicalFilePath() == installed)
        return true;
    return QFileInfo(here + QStringLiteral("/" CANTOREL_DESKTOP_ENTRY_FROM_BINDIR)).isFile();
}

} // namespace

void SetSettingsFileOverride(const QString &path)
{
    FileOverride() = path;
}

QByteArray TMainWindow::ComputeIniFileName()
{
    if (!FileOverride().isEmpty())
        return QFile::encodeName(FileOverride());
    // Without an executable path the file is the one in the configuration directory.
    const QByteArray executable = RunsFromInstallFolder() ? QByteArray() : ExecutablePath();
    return SettingsFilePath(executable, QFile::encodeName(QStandardPaths::writableLocation(
                                            QStandardPaths::AppConfigLocation)));
}

namespace {
// Wayland lets no client know or choose where its window is.
bool PlatformPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QList<QRect> AvailableAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}
} // namespace

// While the window manager builds its frame, the frame may read smaller
// than the window; the real one follows.
bool TMainWindow::FrameKnown(const QMargins &frame)
{
    return frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
}

QMargins TMainWindow::FrameMargins() const
{
    // The platform window's own figure: the widget's copy lags until the next move.
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

void TMainWindow::FrameMayHaveChanged()
{
    const QMargins frame = FrameMargins();
    if (!FrameKnown(frame))
        return;
    if (!isMaximized() && !isFullScreen())
        FNormalFrame = frame;
    UpdateMinimumSize();
    // A window manager still taking the window on may drop what is asked of
    // it, so only bounds applied to the window on the screen count.
    if (!FPendingBounds || !windowHandle()->isExposed())
        return;
    if (frame != FAppliedFrame)
        QMetaObject::invokeMethod(this, &TMainWindow::ApplyPendingBounds, Qt::QueuedConnection);
    else if (!frame.isNull())
        FPendingBounds.reset(); // shown with the frame they were applied with
}

QRect TMainWindow::OuterBounds() const
{
    // A maximised window keeps its normal bounds, so that a restart does not
    // give a normal window of maximised size.
    QRect bounds = isMaximized() || isFullScreen() ? normalGeometry().marginsAdded(FNormalFrame)
                                                   : geometry().marginsAdded(FrameMargins());
    if (FFilePosition)
        bounds.moveTopLeft(*FFilePosition);
    return bounds;
}

void TMainWindow::SetOuterBounds(const QRect &bounds)
{
    FPendingBounds = bounds;
    ApplyPendingBounds();
}

void TMainWindow::ApplyPendingBounds()
{
    if (!FPendingBounds || isMaximized() || isFullScreen())
        return;
    const QMargins frame = FrameMargins();
    if (!FrameKnown(frame))
        return;
    // Applied before the window is shown too, so that it is placed there;
    // only an application to the exposed window counts as done.
    if (windowHandle()->isExposed())
        FAppliedFrame = frame;
    // The client's own geometry: move() would take the frame from the
    // widget's copy, which lags behind the window manager.
    const QRect client = FPendingBounds->marginsRemoved(frame);
    if (PlatformPlacesWindows())
        resize(client.size());
    else
        setGeometry(client);
}

TStoredSettings TMainWindow::StoredSettings() const
{
    TStoredSettings values;
    const QRect bounds = OuterBounds();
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
    const TStoredSettings current = StoredSettings();
    TStoredSettings values = current;
    LoadSettingsFile(IniFileName, values);

    if (PlatformPlacesWindows())
        FFilePosition = QPoint(values.Left, values.Top);
    const TStoredBounds stored{values.Left, values.Top, values.Width, values.Height};
    if (values.Left != current.Left || values.Top != current.Top || values.Width != current.Width
        || values.Height != current.Height)
        SetOuterBounds(PlaceOnScreen(stored, AvailableAreas(), MinimumOuterSize));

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
        written = SaveSettingsFile(IniFileName, StoredSettings(), &error);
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
