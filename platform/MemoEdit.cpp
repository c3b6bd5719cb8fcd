#include "MemoEdit.h"

#include "Memo.h"

#include <QKeyEvent>
#include <QTextBlock>

MemoEdit::MemoEdit(TMemo *memo, QWidget *parent) : QPlainTextEdit(parent), memo_(memo)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus instead of being typed.
    setTabChangesFocus(true);
    // A classic sunken border, two pixels wide.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { memo_->WidgetEdited(); });
}

QString MemoEdit::textWithCrLf() const
{
    // The raw text keeps every character as typed (no-break spaces, held
    // bytes); only paragraph ends are translated.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    // Shift+Enter breaks the line like Enter does, rather than inserting the
    // toolkit's soft line separator, which would not survive a save.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ShiftModifier)) {
        textCursor().insertBlock();
        ensureCursorVisible();
        event->accept();
        return;
    }
    // Tab is never typed: it would move the focus, and the memo is the
    // window's only control, so the focus stays where it is.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
