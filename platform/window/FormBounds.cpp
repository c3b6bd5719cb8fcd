// A form's outer bounds, frame included, and the frame they depend on.
#include "Forms.h"

#include "FormWindow.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

// The frame around the client area: known once the window manager has
// framed a window. Forms not shown yet assume the frame of the last form of
// the same border style that was, or else of any form that was.
QMargins lastKnownFrame[2];

} // namespace

QMargins TForm::Frame() const
{
    if (window_->windowHandle() && window_->isVisible()) {
        const QMargins m = window_->windowHandle()->frameMargins();
        if (!m.isNull())
            lastKnownFrame[design_.BorderStyle] = m;
        return m;
    }
    const QMargins &same = lastKnownFrame[design_.BorderStyle];
    return same.isNull() ? lastKnownFrame[design_.BorderStyle == bsToolWindow ? bsSizeToolWin : bsToolWindow] : same;
}

bool TForm::BoundsKnown() const
{
    return shownOnce_ && (exposed_ || !Frame().isNull());
}

void TForm::Loaded()
{
    if (design_.Scaled)
        ScaleToScreen();
    if (design_.AutoSize)
        FitToControls();
    ApplyClientSize();
    const QMargins frame = Frame();
    width_ = clientWidth_ + frame.left() + frame.right();
    height_ = clientHeight_ + frame.top() + frame.bottom();
}

int TForm::Left() const
{
    return shownOnce_ ? window_->frameGeometry().x() : left_;
}

int TForm::Top() const
{
    return shownOnce_ ? window_->frameGeometry().y() : top_;
}

int TForm::Width() const
{
    return shownOnce_ ? window_->frameGeometry().width() : width_;
}

int TForm::Height() const
{
    return shownOnce_ ? window_->frameGeometry().height() : height_;
}

int TForm::ClientWidth() const
{
    return clientWidth_;
}

int TForm::ClientHeight() const
{
    return clientHeight_;
}

void TForm::SetLeft(int value)
{
    left_ = value;
    if (shownOnce_)
        window_->move(value, Top());
}

void TForm::SetTop(int value)
{
    top_ = value;
    if (shownOnce_)
        window_->move(Left(), value);
}

void TForm::SetWidth(int value)
{
    // A form fitted to its controls keeps its fitted size.
    if (design_.AutoSize)
        return;
    width_ = value;
    outerSizeRequested_ = true;
    appliedFrameWidth_ = -1;
    if (shownOnce_)
        ApplyPendingOuterSize();
}

void TForm::SetHeight(int value)
{
    if (design_.AutoSize)
        return;
    height_ = value;
    outerSizeRequested_ = true;
    appliedFrameHeight_ = -1;
    if (shownOnce_)
        ApplyPendingOuterSize();
}

void TForm::ApplyPendingOuterSize()
{
    // Asked on every move and resize, so that the frame is known from the
    // moment the window manager has framed the window, also to forms that
    // are not shown yet.
    const QMargins frame = Frame();
    if (!outerSizeRequested_ || !shownOnce_)
        return;
    // On X11 the window manager frames a window a moment after it is mapped.
    // A size worked out before then leaves the frame out, and a resize that
    // reaches the window manager while it takes the window over can move the
    // window by the frame's size. The size waits for the frame: the window
    // moves when it is framed, and its move event brings it here again.
    if (frame.isNull() && QGuiApplication::platformName() == QLatin1String("xcb"))
        return;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    if (frameWidth == appliedFrameWidth_ && frameHeight == appliedFrameHeight_)
        return;
    appliedFrameWidth_ = frameWidth;
    appliedFrameHeight_ = frameHeight;
    clientWidth_ = qMax(1, width_ - frameWidth);
    clientHeight_ = qMax(1, height_ - frameHeight);
    ApplyClientSize();
}
