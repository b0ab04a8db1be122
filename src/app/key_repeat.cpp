#include "app/key_repeat.h"

#include <QCoreApplication>
#include <QKeyEvent>

TKeyRepeat::TKeyRepeat(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool TKeyRepeat::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        FReleasedKey = key->key();
        FReleasedAt = key->timestamp();
        FRepeating = false;
        break;
    }
    // A shortcut is looked up after its override is asked for, so this is
    // known before any shortcut of the press is activated.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        FRepeating = key->isAutoRepeat() || (key->timestamp() != 0 && key->timestamp() == FReleasedAt && key->key() == FReleasedKey);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
