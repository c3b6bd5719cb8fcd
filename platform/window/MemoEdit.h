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

    // The widget's document ends a paragraph with U+2029, so a U+2029 of the
    // note's own is held in the document as this lone surrogate, which no
    // decoded note holds (held bytes are U+DC80 to U+DCFF), and given back
    // as itself.
    static constexpr char16_t ParagraphSeparatorStandIn = 0xDC29;

    // Fills the widget with `text`, CR LF between lines, every character
    // kept as it is.
    void setMemoText(const QString &text);
    // Puts the widget's text, with CR LF between paragraphs, into `text`,
    // reusing its storage where it can.
    void textWithCrLf(QString &text) const;
    // The same made of `raw`, the document's raw text as it was taken at
    // some moment; any thread may do this.
    static void crLfTextOf(const QString &raw, QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TMemo *memo_;
};
