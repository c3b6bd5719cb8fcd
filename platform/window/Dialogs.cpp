#include "Dialogs.h"

#include "Application.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWindow>

namespace {

// A message box that appears centred on the screen, whatever window is
// active: the toolkit would place it over the active window instead.
class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox(Icon icon, const QString &text) : QMessageBox(icon, Application->Title(), text, QMessageBox::Ok)
    {
        setTextFormat(Qt::PlainText);
        setEscapeButton(QMessageBox::Ok);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event); // settles the box's size
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
            const QSize outer = size().grownBy(frame);
            move(screen->geometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
        }
    }
};

} // namespace

void ShowMessage(const String &text)
{
    CentredMessageBox box(QMessageBox::NoIcon, text);
    box.exec();
}

String ErrorBoxText(const String &message)
{
    if (message.isEmpty() || message.at(message.size() - 1).unicode() <= '.')
        return message;
    return message + QLatin1Char('.');
}

void ShowErrorBox(const String &message)
{
    CentredMessageBox box(QMessageBox::Critical, ErrorBoxText(message));
    box.exec();
}
