#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

// Runs `act` on the next modal dialog as soon as it is open. A dialog that
// `act` leaves open (a failed check returns early) is cancelled, so that a
// failure cannot hang the test.
inline void OnModal(std::function<void(QWidget *)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            OnModal(act);
            return;
        }
        QPointer<QWidget> guard(modal);
        act(modal);
        if (auto *dialog = qobject_cast<QDialog *>(guard.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
}
