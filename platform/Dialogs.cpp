/*
 * Shows modal message boxes under the application's title, returning once the user closes them.
 */
#include "Dialogs.h"

#include "Application.h"

#include <QMessageBox>

void ShowMessage(const String &text)
{
    QMessageBox box(QMessageBox::NoIcon, Application->Title(), text, QMessageBox::Ok);
    // Keeps markup in the text, such as <b>, literal.
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

String ErrorBoxText(const String &message)
{
    // Compares character codes, so "Done!" stays as is while "Why?" becomes "Why?.".
    if (message.isEmpty() || message.at(message.size() - 1).unicode() <= '.')
        return message;
    return message + QLatin1Char('.');
}

void ShowErrorBox(const String &message)
{
    QMessageBox box(QMessageBox::Critical, Application->Title(), ErrorBoxText(message), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}
