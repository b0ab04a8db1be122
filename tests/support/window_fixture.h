#pragma once

#include "app/main_window.h"
#include "app/keyboard.h"
#include "app/piano_key.h"
#include "settings/game_settings.h"
#include "sound/recording_tone_sink.h"
#include "language_guard.h"
#include "ui/plain_message.h"
#include "window_parts.h"

#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// The real main window, shown and active on the offscreen platform, with its
// tones recorded (in `tones`, or in the sink a test gives it) and its plain
// messages captured instead of shown modally. It starts in English and leaves
// English behind, whatever the test switched to.
struct TWindowFixture {
    TLanguageGuard language; // first, so that it outlives the window
    QTemporaryDir settingsDir;
    TRecordingToneSink tones;
    QStringList messages;
    std::unique_ptr<TMainWindow> window;
    TWindowParts parts;

    explicit TWindowFixture(bool playTunes = false, TRecordingToneSink *sink = nullptr)
    {
        SetPlainMessageHandler([this](QWidget *, const QString &text) { messages << text; });
        window = std::make_unique<TMainWindow>(QFile::encodeName(IniPath()), sink ? sink : &tones);
        parts = TWindowParts(*window);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        if (!playTunes) {
            window->Game().ResetGame(); // silence the opening tune
            parts.Timer()->stop();
        }
        Settings.PlayTunes = playTunes;
        (sink ? sink : &tones)->Events.clear();
    }

    ~TWindowFixture()
    {
        SetPlainMessageHandler({});
    }

    // Resize the window so that the key panel gets the given size.
    void SetKeyPanelSize(int width, int height)
    {
        TKeyboard *panel = parts.PnlKeys();
        window->resize(window->width() + width - panel->width(), window->height() + height - panel->height());
        QTRY_COMPARE(panel->size(), QSize(width, height));
    }

    // The window's settings file: absent until a test writes it or the window closes.
    QString IniPath() const { return settingsDir.filePath(QStringLiteral("cantorel.ini")); }

    QString Prompt() const { return parts.PnlPrompt()->Caption(); }
};
