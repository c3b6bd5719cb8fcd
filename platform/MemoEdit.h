#pragma once
// The text widget behind TMemo.
#include <QPlainTextEdit>

class TMemo;

class MemoEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    MemoEdit(TMemo *memo, QWidget *parent);

    // The widget's text with CR LF between paragraphs.
    QString textWithCrLf() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TMemo *memo_;
};
