// The main window's state in the settings file: read once at first show,
// written on every close request.
#include "app/font_dialog.h"
#include "app/main_window.h"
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

QByteArray IniFileName;

namespace {
QString &fileOverride()
{
    static QString path;
    return path;
}

constexpr int MaxFontSize = 400;

// The folder the program is installed in belongs to the system, even when
// root could write there: run from it, the program keeps its settings only
// in the user's configuration directory.
bool RunsFromInstallFolder()
{
    const QString installed = QFileInfo(QStringLiteral(CANTOREL_INSTALL_BINDIR)).canonicalFilePath();
    return !installed.isEmpty()
        && QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath() == installed;
}

// A window that no screen shows comes back onto the screen nearest to it.
QRect OntoAScreen(const QRect &bounds)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return bounds;
    QScreen *nearest = screens.front();
    qint64 best = -1;
    for (QScreen *screen : screens) {
        const QRect area = screen->availableGeometry();
        if (area.intersects(bounds))
            return bounds;
        const QPoint d = area.center() - bounds.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (best < 0 || distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    const QRect area = nearest->availableGeometry();
    QRect moved = bounds;
    moved.setSize(bounds.size().boundedTo(area.size()));
    moved.moveLeft(qBound(area.left(), bounds.left(), area.right() - moved.width() + 1));
    moved.moveTop(qBound(area.top(), bounds.top(), area.bottom() - moved.height() + 1));
    return moved;
}
} // namespace

void SetSettingsFileOverride(const QString &path)
{
    fileOverride() = path;
}

QByteArray TMainWindow::ComputeIniFileName()
{
    if (!fileOverride().isEmpty())
        return QFile::encodeName(fileOverride());
    // Without an executable path the file is the one in the configuration directory.
    const QByteArray executable = RunsFromInstallFolder() ? QByteArray() : ExecutablePath();
    return SettingsFilePath(executable, QFile::encodeName(QStandardPaths::writableLocation(
                                            QStandardPaths::AppConfigLocation)));
}

QRect TMainWindow::OuterBounds() const
{
    // A maximised window keeps its normal bounds, so that a restart does not
    // give a normal window of maximised size.
    if (!isMaximized() && !isFullScreen())
        return frameGeometry();
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    return normalGeometry().adjusted(frame.left() - client.left(), frame.top() - client.top(),
                                     frame.right() - client.right(), frame.bottom() - client.bottom());
}

void TMainWindow::SetOuterBounds(const QRect &bounds)
{
    const QSize frame = frameGeometry().size() - size();
    // Some platforms (Wayland) do not let a window place itself; the stored
    // position then stays as it was in the file.
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        move(bounds.topLeft());
    resize(bounds.size() - frame);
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
    return values;
}

void TMainWindow::LoadSettings()
{
    TWaitCursor wait;
    const TStoredSettings current = StoredSettings();
    TStoredSettings values = current;
    LoadSettingsFile(IniFileName, values);

    const QRect bounds(values.Left, values.Top, values.Width, values.Height);
    if (bounds != QRect(current.Left, current.Top, current.Width, current.Height))
        SetOuterBounds(OntoAScreen(bounds));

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
