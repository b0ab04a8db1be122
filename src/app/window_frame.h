#pragma once

#include "app/window_placement.h"
#include "settings/settings_file.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

// A top-level window's outer bounds, frame included, as the settings file
// keeps them: in the window system's pixels, which are Qt's own unless Qt
// scales, so that scaling moves no window. The window manager's frame comes late and may change, so bounds
// from the file are applied again until the window shows with the frame they
// were applied with; the minimum size is kept on the outer size as well.
class TWindowFrame {
public:
    TWindowFrame(QWidget &window, QSize minimumOuterSize);

    // The bounds to keep; a maximised window keeps its normal ones.
    QRect OuterBounds() const;
    // Bounds read from the file: placed on the screens, and applied now and
    // again once the frame is known. Each one the file did not give is what
    // the window has without a file: the designed size with the frame
    // around it, and the place the window system gives the window.
    void Restore(const TStoredBounds &stored, const TBoundsGiven &given);

    // Called on the window's moves and resizes and on its platform window's
    // exposures, moves and resizes: the frame may come with any of them.
    void FrameMayHaveChanged();
    void UpdateMinimumSize();

private:
    QMargins FrameMargins() const;
    static bool FrameKnown(const QMargins &frame);
    void ApplyPendingBounds();

    QWidget &FWindow;
    const QSize FMinimumOuterSize;
    // Outer bounds from the file, applied again once the window manager has
    // framed the window and its frame is known.
    struct TPending {
        TStoredBounds Stored;
        TBoundsGiven Given;
        QSize DesignedSize; // the client area's, for a size not given
    };
    std::optional<TPending> FPending;
    // The outer bounds last applied, as the window has them and as the file
    // gave them in the window system's pixels.
    struct TApplied {
        QRect Logical, Device;
    };
    std::optional<TApplied> FApplied;
    // The frame they were last applied with while the window was exposed.
    std::optional<QMargins> FAppliedFrame;
    // The frame of the window when not maximised, for its normal bounds.
    QMargins FNormalFrame;
    // Where a platform that does not let a window place itself keeps the
    // position from the file.
    std::optional<QPoint> FFilePosition;
};
