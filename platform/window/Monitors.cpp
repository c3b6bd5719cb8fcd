// Keeping a window that is shown on the monitor the user works on.
#include "Forms.h"

#include "FormWindow.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>

namespace {

// The monitor a rectangle lies on: the one it overlaps most, or else the
// nearest one.
QRect monitorOf(const QRect &bounds)
{
    QRect best;
    long long bestArea = -1;
    long long bestDistance = -1;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect monitor = screen->geometry();
        const QRect overlap = monitor.intersected(bounds);
        const long long area = overlap.isEmpty() ? 0 : (long long)overlap.width() * overlap.height();
        if (area > bestArea && area > 0) {
            best = monitor;
            bestArea = area;
            continue;
        }
        if (bestArea > 0)
            continue;
        const int dx = qMax(0, qMax(monitor.left() - bounds.right(), bounds.left() - monitor.right()));
        const int dy = qMax(0, qMax(monitor.top() - bounds.bottom(), bounds.top() - monitor.bottom()));
        const long long distance = (long long)dx * dx + (long long)dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            best = monitor;
            bestDistance = distance;
            bestArea = 0;
        }
    }
    return best;
}

} // namespace

QRect TForm::MoveOntoActiveMonitor()
{
    if (QGuiApplication::screens().size() < 2)
        return QRect();
    const QWidget *active = QApplication::activeWindow();
    if (!active || active == window_)
        return QRect();
    const QRect target = monitorOf(active->frameGeometry());
    QRect bounds(Left(), Top(), Width(), Height());
    // A window the window manager has not framed yet has no frame size of
    // its own; it will get the frame that forms shown before it got.
    if (!shownOnce_)
        bounds.setSize(QSize(ClientWidth(), ClientHeight()).grownBy(Frame()));
    const QRect current = monitorOf(bounds);
    if (target.isNull() || current.isNull() || target == current)
        return QRect();
    // Same offset from the monitor's top-left corner, pulled back inside its
    // right and bottom edges.
    int left = target.left() + (bounds.left() - current.left());
    int top = target.top() + (bounds.top() - current.top());
    if (left + bounds.width() > target.left() + target.width())
        left = target.left() + target.width() - bounds.width();
    if (top + bounds.height() > target.top() + target.height())
        top = target.top() + target.height() - bounds.height();
    SetLeft(left);
    SetTop(top);
    return target;
}

void TForm::KeepInsideRightAndBottom(const QRect &monitor)
{
    // Once shown, the frame's real size is known and may differ from what
    // was assumed for the move.
    if (Left() + Width() > monitor.left() + monitor.width())
        SetLeft(monitor.left() + monitor.width() - Width());
    if (Top() + Height() > monitor.top() + monitor.height())
        SetTop(monitor.top() + monitor.height() - Height());
}
