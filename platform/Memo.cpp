#include "Memo.h"

#include "Exceptions.h"
#include "Forms.h"
#include "FormWindow.h"
#include "MemoEdit.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

constexpr int MaxLineBytes = 4096;

// The displayed lines of `paragraph` (which holds no line break) in a text
// widget like `edit` whose text area is `width` pixels wide. The lines are
// broken the way the widget's own layout breaks them: the document's text
// option and font, the line width less the document margin on both sides.
// Stops after `maxLines` lines.
QList<int> displayedLineLengths(const QString &paragraph, const MemoEdit *edit, int width, int maxLines)
{
    const QTextDocument *doc = edit->document();
    QTextLayout layout(paragraph, doc->defaultFont());
    layout.setTextOption(doc->defaultTextOption());
    layout.setCacheEnabled(false);
    const qreal lineWidth = qMax<qreal>(0, width - 2 * doc->documentMargin());
    QList<int> lengths;
    layout.beginLayout();
    while (lengths.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        lengths << line.textLength();
    }
    layout.endLayout();
    if (lengths.isEmpty())
        lengths << paragraph.size();
    return lengths;
}

int lineBreakAt(const QString &text, int from, int limit)
{
    const QChar *data = text.constData();
    for (int i = from; i < limit; ++i) {
        if (data[i] == QLatin1Char('\r') || data[i] == QLatin1Char('\n'))
            return i;
    }
    return -1;
}

// `line` cut so that it takes at most MaxLineBytes bytes in `codePage`.
QString limitToLineBytes(QString line, const TCodePage &codePage)
{
    RawBytes bytes;
    if (line.size() * 4 <= MaxLineBytes)
        return line;
    while (!line.isEmpty()) {
        if (!codePage.Encode(line, bytes))
            TCodePage::Utf8().Encode(line, bytes);
        if (int(bytes.size()) <= MaxLineBytes)
            break;
        // Drop about as many characters as there are bytes too many.
        const int excess = int(bytes.size()) - MaxLineBytes;
        int cut = line.size() - qMax(1, excess / 4);
        if (cut > 0 && line.at(cut - 1).isHighSurrogate())
            --cut;
        line.truncate(qMax(0, cut));
    }
    return line;
}

} // namespace

int TMemoLines::Count() const
{
    const String text = memo_->Text();
    if (text.isEmpty())
        return 0;
    int count = 1;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n') || (text.at(i) == QLatin1Char('\r') && (i + 1 == text.size() || text.at(i + 1) != QLatin1Char('\n'))))
            ++count;
    }
    if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        --count;
    return count;
}

String TMemoLines::Strings(int index) const
{
    if (index == 0)
        return memo_->FirstDisplayedLine();
    // Other lines: walk the paragraphs and their displayed lines.
    const String text = memo_->Text();
    int start = 0;
    int line = 0;
    while (start <= text.size()) {
        int end = lineBreakAt(text, start, text.size());
        if (end < 0)
            end = text.size();
        const QString paragraph = text.mid(start, end - start);
        const QList<int> lengths = paragraph.isEmpty()
                                       ? QList<int>{0}
                                       : displayedLineLengths(paragraph, static_cast<MemoEdit *>(memo_->widget()),
                                                              memo_->WrapWidth(), index - line + 1);
        if (index < line + lengths.size()) {
            int offset = 0;
            for (int i = 0; i < index - line; ++i)
                offset += lengths.at(i);
            return paragraph.mid(offset, lengths.at(index - line));
        }
        line += lengths.size();
        if (end == text.size())
            break;
        start = end + ((text.at(end) == QLatin1Char('\r') && end + 1 < text.size() && text.at(end + 1) == QLatin1Char('\n')) ? 2 : 1);
    }
    return String();
}

TMemo::TMemo(TForm *owner, const TControlDesign &design, TColor color)
    : TControl(owner, design, new MemoEdit(this, owner->window())),
      Lines(new TMemoLines(this)),
      edit_(static_cast<MemoEdit *>(widget_)),
      color_(color),
      codePage_(TCodePage::System())
{
    QPalette palette = edit_->palette();
    const QColor base = ColorToQColor(color, palette);
    const QColor text = ColorToQColor(design.Font.Color, palette);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Text, text);
    }
    // The selection is hidden while the memo has no focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, base);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    edit_->setPalette(palette);
    SetFontHeight(design.Font.Height);
}

TMemo::~TMemo()
{
    delete Lines;
}

String TMemo::Text() const
{
    if (textStale_) {
        text_ = edit_->textWithCrLf();
        textStale_ = false;
    }
    return text_;
}

void TMemo::SetText(const String &text, const String &source)
{
    if (text.size() > Capacity)
        throw EMemoCapacityError(source.isEmpty() ? name_ : source, text.size(), Capacity);
    text_ = text;
    textStale_ = false;
    if (filled_) {
        filled_ = false;
        EnsureFilled();
    }
}

void TMemo::SetFocus()
{
    edit_->setFocus(Qt::OtherFocusReason);
}

void TMemo::EnsureFilled()
{
    if (filled_)
        return;
    filling_ = true;
    edit_->setPlainText(text_);
    filling_ = false;
    filled_ = true;
    textStale_ = false;
}

void TMemo::WidgetEdited()
{
    if (!filling_)
        textStale_ = true;
}

int TMemo::WrapWidth() const
{
    return Width() - 2 * edit_->frameWidth();
}

String TMemo::FirstDisplayedLine() const
{
    // Only the start of the first paragraph is laid out: the first line never
    // reaches beyond it, and laying out a paragraph of many megabytes would
    // cost time for nothing. The window is widened until the first line ends
    // inside it.
    const String text = filled_ && textStale_ ? edit_->document()->firstBlock().text() : text_;
    int window = 1024;
    for (;;) {
        int limit = qMin<qsizetype>(window, text.size());
        if (limit < text.size() && text.at(limit - 1).isHighSurrogate())
            ++limit;
        const int lineBreak = lineBreakAt(text, 0, limit);
        const bool whole = lineBreak >= 0 || limit == text.size();
        const int end = lineBreak >= 0 ? lineBreak : limit;
        if (end == 0)
            return String();
        const QString paragraph = text.left(end);
        const int first = displayedLineLengths(paragraph, edit_, WrapWidth(), 1).first();
        if (whole || first < end)
            return limitToLineBytes(paragraph.left(first), codePage_);
        window *= 4;
    }
}

void TMemo::FontChanged()
{
    // The widget hands its font to its document itself.
}
