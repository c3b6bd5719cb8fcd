#include "FormWindow.h"

#include "Forms.h"
#include "X11Window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QKeyEvent>

namespace {

// A form's window is announced to assistive technology as a window (a frame
// on AT-SPI), which the toolkit gives only to its own main windows; a plain
// widget would pass for a client area inside some other window.
QAccessibleInterface *AccessibleFormWindow(const QString &className, QObject *object)
{
    if (className == QLatin1String(FormWindow::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

FormWindow::FormWindow(TForm *form, Qt::WindowFlags flags) : QWidget(nullptr, flags), form_(form)
{
    static const bool accessibleAsWindow = (QAccessible::installFactory(AccessibleFormWindow), true);
    Q_UNUSED(accessibleAsWindow);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
}

void FormWindow::setExactTitle(const QString &title)
{
    title_ = title;
    setWindowTitle(title);
    // The toolkit puts the program's name in place of an empty title on X11.
    if (title.isEmpty())
        SetX11TitleExactly(this, title);
}

bool FormWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WinIdChange:
    case QEvent::Show: {
        const bool result = QWidget::event(event);
        if (title_.isEmpty())
            SetX11TitleExactly(this, title_);
        // Sent before the window is mapped: its exposure is watched from
        // here on.
        if (windowHandle() && windowHandle() != watchedWindow_) {
            watchedWindow_ = windowHandle();
            watchedWindow_->installEventFilter(this);
        }
        return result;
    }
    case QEvent::Move:
    case QEvent::Resize: {
        const bool result = QWidget::event(event);
        form_->ApplyPendingOuterSize();
        return result;
    }
    case QEvent::WindowActivate: {
        const bool result = QWidget::event(event);
        // The memo has the keyboard focus whenever its window is active.
        form_->Activated();
        return result;
    }
    default:
        return QWidget::event(event);
    }
}

bool FormWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed())
        form_->Exposed();
    return QWidget::eventFilter(watched, event);
}

void FormWindow::closeEvent(QCloseEvent *event)
{
    bool accepted = false;
    form_->HandleCloseRequest(accepted);
    if (accepted)
        event->accept();
    else
        event->ignore();
}

void FormWindow::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers other =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier);
    QString text = event->text();
    if (text.isEmpty() && event->key() > 0x20 && event->key() < 0x10000)
        text = QChar(event->key());
    bool handled = false;
    if (other == Qt::NoModifier && !text.isEmpty())
        form_->HandleKey(text, handled);
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
