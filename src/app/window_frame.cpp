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

// Qt counts in pixels of its own when it scales (a scale factor, or a font
// DPI forced on X11): a screen's area is scaled about its top left corner,
// which both counts share.
struct TScale {
    QPoint Origin;
    qreal Factor = 1;
};

TScale ScaleOf(const QScreen *screen)
{
    return screen ? TScale{screen->geometry().topLeft(), screen->devicePixelRatio()} : TScale{};
}

QRect Scaled(const QRect &r, const TScale &scale, qreal by)
{
    const QPointF topLeft = QPointF(scale.Origin) + QPointF(r.topLeft() - scale.Origin) * by;
    return QRect(topLeft.toPoint(), (QSizeF(r.size()) * by).toSize());
}

QRect ToDevice(const QRect &r, const TScale &scale) { return Scaled(r, scale, scale.Factor); }
QRect ToLogical(const QRect &r, const TScale &scale) { return Scaled(r, scale, 1 / scale.Factor); }

// The scale of the screen the bounds lie on, in the window system's pixels.
TScale ScaleAt(const QRect &device, const QScreen *fallback)
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        const TScale scale = ScaleOf(screen);
        if (ToDevice(screen->geometry(), scale).contains(device.center()))
            return scale;
    }
    return ScaleOf(fallback);
}

QList<QRect> DeviceAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << ToDevice(screen->availableGeometry(), ScaleOf(screen));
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
    if (!FPending || !FWindow.windowHandle()->isExposed())
        return;
    if (frame != FAppliedFrame)
        QMetaObject::invokeMethod(
            &FWindow, [this] { ApplyPendingBounds(); }, Qt::QueuedConnection);
    else if (!frame.isNull())
        FPending.reset(); // shown with the frame they were applied with
}

QRect TWindowFrame::OuterBounds() const
{
    // A maximised window keeps its normal bounds, so that a restart does not
    // give a normal window of maximised size.
    const QRect logical = FWindow.isMaximized() || FWindow.isFullScreen()
                              ? FWindow.normalGeometry().marginsAdded(FNormalFrame)
                              : FWindow.geometry().marginsAdded(FrameMargins());
    // Bounds from the file may fall between the scaled pixels: while the
    // window is where they put it, they are kept as they were.
    QRect bounds = FApplied && FApplied->Logical == logical ? FApplied->Device
                                                            : ToDevice(logical, ScaleOf(FWindow.screen()));
    if (FFilePosition)
        bounds.moveTopLeft(*FFilePosition);
    return bounds;
}

void TWindowFrame::Restore(const TStoredBounds &stored, const TBoundsGiven &given)
{
    if (!given.Any())
        return; // the window system's placement and the designed size
    // Nothing of the window's own bounds will do for an entry not given: it
    // has neither its frame nor its place yet.
    FPending = TPending{stored, given, FWindow.size()};
    if (PlatformPlacesWindows()) {
        const QRect current = OuterBounds();
        FFilePosition = QPoint(given.Left ? stored.Left : current.left(), given.Top ? stored.Top : current.top());
    }
    ApplyPendingBounds();
}

void TWindowFrame::ApplyPendingBounds()
{
    if (!FPending || FWindow.isMaximized() || FWindow.isFullScreen())
        return;
    const QMargins frame = FrameMargins();
    if (!FrameKnown(frame))
        return;
    // Applied before the window is shown too, so that it is placed there;
    // only an application to the exposed window counts as done.
    const bool exposed = FWindow.windowHandle()->isExposed();
    if (exposed)
        FAppliedFrame = frame;
    TPending &pending = *FPending;
    const bool placesItself = PlatformPlacesWindows();
    const QRect current = OuterBounds();
    if (!placesItself && (!pending.Given.Left || !pending.Given.Top)) {
        // A place left to the window system is the one it gives the window
        // of the designed size, as without a file: so nothing changes until
        // it has placed the window, and from then on that place is kept like
        // one from the file.
        if (!exposed)
            return;
        if (!pending.Given.Left)
            pending.Stored.Left = current.left();
        if (!pending.Given.Top)
            pending.Stored.Top = current.top();
        pending.Given.Left = pending.Given.Top = true;
    }
    TStoredBounds wanted = pending.Stored;
    const TScale scale = ScaleOf(FWindow.screen());
    const QRect designed = ToDevice(QRect(QPoint(), pending.DesignedSize.grownBy(frame)), scale);
    if (!pending.Given.Width)
        wanted.Width = designed.width();
    if (!pending.Given.Height)
        wanted.Height = designed.height();
    const QSize minimum = ToDevice(QRect(QPoint(), FMinimumOuterSize), scale).size();
    const QRect device = PlaceOnScreen(wanted, DeviceAreas(), minimum);
    // On the screen it goes to, where the window itself cannot choose.
    const QRect outer = ToLogical(device, placesItself ? scale : ScaleAt(device, FWindow.screen()));
    FApplied = TApplied{outer, device};
    // The client's own geometry: move() would take the frame from the
    // widget's copy, which lags behind the window manager.
    const QRect client = outer.marginsRemoved(frame);
    if (placesItself)
        FWindow.resize(client.size());
    else
        FWindow.setGeometry(client);
}
