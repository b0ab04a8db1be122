#include "app/window_frame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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

TWindowFrame::TWindowFrame(QWidget &window, QSize minimumOuterSize)
    : FWindow(window)
    , FMinimumOuterSize(minimumOuterSize)
{
}

// While the window manager builds its frame, the frame may read smaller
// than the window; the real one follows.
bool TWindowFrame::FrameKnown(const QMargins &frame)
{
    return frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
}

QMargins TWindowFrame::FrameMargins() const
{
    // The platform window's own figure: the widget's copy lags until the next move.
    return FWindow.windowHandle() ? FWindow.windowHandle()->frameMargins() : QMargins();
}

void TWindowFrame::UpdateMinimumSize()
{
    // The limit is on the outer size; Qt's is on the client area.
    const QMargins frame = FrameMargins();
    if (FrameKnown(frame))
        FWindow.setMinimumSize(FMinimumOuterSize.shrunkBy(frame));
}

void TWindowFrame::FrameMayHaveChanged()
{
    const QMargins frame = FrameMargins();
    if (!FrameKnown(frame))
        return;
    if (!FWindow.isMaximized() && !FWindow.isFullScreen())
        FNormalFrame = frame;
    UpdateMinimumSize();
    // A window manager still taking the window on may drop what is asked of
    // it, so only bounds applied to the window on the screen count.
    if (!FPendingBounds || !FWindow.windowHandle()->isExposed())
        return;
    if (frame != FAppliedFrame)
        QMetaObject::invokeMethod(
            &FWindow, [this] { ApplyPendingBounds(); }, Qt::QueuedConnection);
    else if (!frame.isNull())
        FPendingBounds.reset(); // shown with the frame they were applied with
}

QRect TWindowFrame::OuterBounds() const
{
    // A maximised window keeps its normal bounds, so that a restart does not
    // give a normal window of maximised size.
    QRect bounds = FWindow.isMaximized() || FWindow.isFullScreen()
                       ? FWindow.normalGeometry().marginsAdded(FNormalFrame)
                       : FWindow.geometry().marginsAdded(FrameMargins());
    if (FFilePosition)
        bounds.moveTopLeft(*FFilePosition);
    return bounds;
}

void TWindowFrame::Restore(const TStoredBounds &stored)
{
    const QRect current = OuterBounds();
    if (PlatformPlacesWindows())
        FFilePosition = QPoint(stored.Left, stored.Top);
    if (stored.Left == current.left() && stored.Top == current.top() && stored.Width == current.width()
        && stored.Height == current.height())
        return;
    FPendingBounds = PlaceOnScreen(stored, AvailableAreas(), FMinimumOuterSize);
    ApplyPendingBounds();
}

void TWindowFrame::ApplyPendingBounds()
{
    if (!FPendingBounds || FWindow.isMaximized() || FWindow.isFullScreen())
        return;
    const QMargins frame = FrameMargins();
    if (!FrameKnown(frame))
        return;
    // Applied before the window is shown too, so that it is placed there;
    // only an application to the exposed window counts as done.
    if (FWindow.windowHandle()->isExposed())
        FAppliedFrame = frame;
    // The client's own geometry: move() would take the frame from the
    // widget's copy, which lags behind the window manager.
    const QRect client = FPendingBounds->marginsRemoved(frame);
    if (PlatformPlacesWindows())
        FWindow.resize(client.size());
    else
        FWindow.setGeometry(client);
}
