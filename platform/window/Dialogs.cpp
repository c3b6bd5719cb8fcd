#include "Dialogs.h"

#include "Application.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <cstdio>

namespace {

// A message box that appears centred on the screen, whatever window is
// active: the toolkit would place it over the active window instead.
class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox(Icon icon, const QString &text, StandardButtons buttons = QMessageBox::Ok)
        : QMessageBox(icon, Application->Title(), text, buttons)
    {
        setTextFormat(Qt::PlainText);
        if (buttons == QMessageBox::Ok)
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

void ShowNotice(const String &text)
{
    if (Application->Unattended()) {
        std::fprintf(stderr, "%s: %s\n", Application->Title().toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
        return;
    }
    ShowMessage(text);
}

void ShowMessage(const String &text)
{
    CentredMessageBox box(QMessageBox::NoIcon, text);
    box.exec();
}

Answer AskYesNo(const String &text)
{
    CentredMessageBox box(QMessageBox::NoIcon, text, QMessageBox::Yes | QMessageBox::No);
    // Labelled as the Japanese system labels them, with their access keys.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    // The box is left without a button pressed when the event loops end
    // under it (the session ends).
    QAbstractButton *pressed = box.clickedButton();
    if (!pressed)
        return Answer::None;
    return pressed == box.button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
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
