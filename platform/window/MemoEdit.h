#pragma once
// The text widget behind TMemo.
#include <QPlainTextEdit>

class TMemo;

class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    MemoEdit(TMemo *memo, QWidget *parent);

    // Words wrap at the widget's width; a word longer than a line breaks
    // anywhere.
    static constexpr QTextOption::WrapMode WrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;

    // Puts the widget's text, with CR LF between paragraphs, into `text`,
    // reusing its storage where it can.
    void textWithCrLf(QString &text) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TMemo *memo_;
};
