// The Options menu's microphone: on or off, greyed while the pitch library
// is missing, and why it is not heard in a greyed line below it.
#include "app/command_bar.h"
#include "app/game_view.h"
#include "app/main_window.h"
#include "app/mic_keys.h"

#include <QAction>
#include <QMenu>

void TMainWindow::CreateMicrophoneReason()
{
    QMenu *options = FCommands->Menu("MnuOptions");
    QAction *item = FCommands->Action("MnuOptMicrophone");
    const QList<QAction *> actions = options->actions();
    const qsizetype at = actions.indexOf(item);
    FMicReason = new QAction(options);
    FMicReason->setObjectName(QStringLiteral("MnuOptMicrophoneReason"));
    FMicReason->setEnabled(false); // information, not a command
    FMicReason->setVisible(false);
    options->insertAction(at + 1 < actions.size() ? actions[at + 1] : nullptr, FMicReason);
    connect(options, &QMenu::aboutToShow, this, &TMainWindow::ShowMicrophone);
    connect(&FView->Mic(), &TMicKeys::StateChanged, this, &TMainWindow::ShowMicrophone);
}

void TMainWindow::ShowMicrophone()
{
    const TMicKeys &mic = FView->Mic();
    FCommands->Action("MnuOptMicrophone")->setEnabled(!mic.Unavailable());
    const QString reason = FState.Options().Microphone ? mic.Reason() : QString();
    FMicReason->setText(reason);
    FMicReason->setVisible(!reason.isEmpty());
}

void TMainWindow::MnuOptMicrophoneClick()
{
    bool &wanted = FState.Options().Microphone;
    wanted = !wanted;
    FView->Mic().SetEnabled(wanted);
    SyncToolButtons();
    ShowMicrophone();
}
