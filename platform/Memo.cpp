#include "Memo.h"

#include "Exceptions.h"
#include "Forms.h"
#include "FormWindow.h"
#include "MemoEdit.h"
#include "TextMeasures.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int MaxLineBytes = 4096;

// Characters a line must end before the end of a cut-off paragraph for the
// cut to be sure not to matter: shaping looks a few characters ahead.
constexpr int UnseenContext = 16;

// The displayed lines of `paragraph` (which holds no line break), broken as
// the memo's widget breaks them under `how`. Stops after `maxLines` lines.
QList<int> displayedLineLengths(const QString &paragraph, const TMemo::LineLayout &how, int maxLines)
{
    QTextLayout layout(paragraph, how.font);
    layout.setTextOption(how.option);
    layout.setCacheEnabled(false);
    const qreal lineWidth = qMax<qreal>(0, how.lineWidth);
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

// The length of the first displayed line of `paragraph` under `how`, the
// same from one start to the next while the fonts are.
int firstLineLength(const QString &paragraph, const TMemo::LineLayout &how)
{
    const QTextOption &option = how.option;
    const QByteArray key = "first line " + how.font.key().toUtf8() + ' ' + QByteArray::number(int(option.wrapMode()))
                           + ' ' + QByteArray::number(int(option.flags())) + ' '
                           + QByteArray::number(int(option.alignment())) + ' '
                           + QByteArray::number(int(option.textDirection())) + ' '
                           + QByteArray::number(option.tabStopDistance()) + ' '
                           + QByteArray::number(int(option.useDesignMetrics())) + ' '
                           + QByteArray::number(how.lineWidth) + ' '
                           + QByteArray(reinterpret_cast<const char *>(paragraph.constData()),
                                        paragraph.size() * qsizetype(sizeof(QChar)));
    return RememberedTextMeasure(key, [paragraph, how] { return displayedLineLengths(paragraph, how, 1).first(); });
}

// The index of the first CR or LF at or after `from` in u[0..limit), or -1.
qsizetype lineBreakAt(const char16_t *u, qsizetype from, qsizetype limit)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    for (; i + 8 <= limit; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf)));
        if (mask != 0)
            return i + qsizetype(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    for (; i < limit; ++i) {
        if (u[i] == u'\r' || u[i] == u'\n')
            return i;
    }
    return -1;
}

int lineBreakAt(const QString &text, int from, int limit)
{
    return int(lineBreakAt(reinterpret_cast<const char16_t *>(text.constData()), from, limit));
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

// Delivers the move and resize events that a widget not shown yet holds back
// until it is shown, as showing it would.
void sendPendingGeometry(QWidget *widget)
{
    if (widget->testAttribute(Qt::WA_PendingMoveEvent)) {
        QMoveEvent move(widget->pos(), widget->pos());
        QCoreApplication::sendEvent(widget, &move);
        widget->setAttribute(Qt::WA_PendingMoveEvent, false);
    }
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent resize(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resize);
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
}

} // namespace

int TMemoLines::Count() const
{
    const String text = memo_->Text();
    const auto *u = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    if (n == 0)
        return 0;
    // Every LF ends a line, and so does every CR that no LF follows.
    int count = 1;
    for (qsizetype i = lineBreakAt(u, 0, n); i >= 0; i = lineBreakAt(u, i + 1, n)) {
        if (u[i] == u'\n' || i + 1 == n || u[i + 1] != u'\n')
            ++count;
    }
    if (u[n - 1] == u'\n' || u[n - 1] == u'\r')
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
                                       : displayedLineLengths(paragraph, memo_->TextLayout(), index - line + 1);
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
    : TControl(owner, design, nullptr),
      Lines(new TMemoLines(this)),
      color_(color),
      textColor_(design.Font.Color),
      codePage_(TCodePage::System())
{
}

MemoEdit *TMemo::Edit() const
{
    if (edit_)
        return edit_;
    auto *edit = new MemoEdit(const_cast<TMemo *>(this), owner_->window());
    AdoptWidget(edit);
    edit->setFont(Font());
    QPalette palette = edit->palette();
    const QColor base = ColorToQColor(color_, palette);
    const QColor text = ColorToQColor(textColor_, palette);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Text, text);
    }
    // The selection is hidden while the memo has no focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, base);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    edit->setPalette(palette);
    edit->setAccessibleName(accessibleName_);
    edit_ = edit;
    // A child made after its window appeared stays hidden until told.
    if (owner_->window()->isVisible())
        edit->show();
    return edit_;
}

QWidget *TMemo::widget() const
{
    return Edit();
}

void TMemo::SetAccessibleName(const String &name)
{
    accessibleName_ = name;
    if (edit_)
        edit_->setAccessibleName(name);
}

TMemo::LineLayout TMemo::TextLayout() const
{
    if (edit_) {
        const QTextDocument *doc = edit_->document();
        return {doc->defaultFont(), doc->defaultTextOption(), WrapWidth() - 2 * doc->documentMargin()};
    }
    // Without a widget yet: what the widget will take, a plain document's
    // text option and margin with the memo's wrapping, and the memo's font.
    struct Defaults {
        QTextOption option;
        qreal margin;
    };
    static const Defaults defaults = [] {
        const QTextDocument doc;
        return Defaults{doc.defaultTextOption(), doc.documentMargin()};
    }();
    QTextOption option = defaults.option;
    option.setWrapMode(MemoEdit::WrapMode);
    return {Font(), option, WrapWidth() - 2 * defaults.margin};
}

TMemo::~TMemo()
{
    delete Lines;
}

String TMemo::Text() const
{
    if (deferred_) {
        text_ = deferred_->Whole();
        deferred_.reset();
    }
    if (textStale_) {
        edit_->textWithCrLf(text_);
        textStale_ = false;
    }
    return text_;
}

void TMemo::SetText(const String &text, const String &source)
{
    if (text.size() > Capacity)
        throw EMemoCapacityError(source.isEmpty() ? name_ : source, Capacity);
    text_ = text;
    deferred_.reset();
    textStale_ = false;
    if (filled_) {
        filled_ = false;
        EnsureFilled();
    }
}

void TMemo::SetDeferredText(TDeferredText text, const String &source)
{
    if (text.Length > Capacity)
        throw EMemoCapacityError(source.isEmpty() ? name_ : source, Capacity);
    text_.clear();
    deferred_ = std::move(text);
    textStale_ = false;
    if (filled_) {
        filled_ = false;
        EnsureFilled();
    }
}

void TMemo::SetFocus()
{
    Edit()->setFocus(Qt::OtherFocusReason);
}

void TMemo::EnsureFilled()
{
    if (filled_)
        return;
    // The widget learns its size first, as showing it would tell it: filled
    // before, it would lay out a long paragraph at a provisional width, and
    // then again at its own when shown.
    MemoEdit *edit = Edit();
    sendPendingGeometry(edit);
    sendPendingGeometry(edit->viewport());
    filling_ = true;
    edit->setPlainText(Text());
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
    return Width() - 2 * FrameWidth;
}

String TMemo::FirstDisplayedLine() const
{
    // Only the start of the first paragraph is laid out: the first line never
    // reaches beyond it, and laying out a paragraph of many megabytes would
    // cost time for nothing. The start taken is widened until the first line
    // ends well inside it, so that the characters cut off could not have
    // changed where it breaks.
    const bool fromWidget = filled_ && textStale_;
    const QTextBlock block = fromWidget ? edit_->document()->firstBlock() : QTextBlock();
    const qsizetype available = fromWidget ? qsizetype(block.length()) - 1
                                : deferred_ ? deferred_->Length
                                            : text_.size();
    const LineLayout how = TextLayout();
    for (qsizetype window = 128;; window *= 4) {
        qsizetype limit = qMin(window, available);
        String start;
        if (fromWidget) {
            // Only the characters wanted are copied out of the widget, one
            // by one: taking the block's text would copy all of it.
            const QTextDocument *doc = edit_->document();
            const int at = block.position();
            if (limit < available && doc->characterAt(at + int(limit) - 1).isHighSurrogate())
                ++limit;
            start.resize(limit);
            for (qsizetype i = 0; i < limit; ++i)
                start[i] = doc->characterAt(at + int(i));
        } else {
            // A text not made yet makes only its start.
            const String head = deferred_ ? deferred_->Start(limit + 1) : text_;
            if (limit < available && head.at(limit - 1).isHighSurrogate())
                ++limit;
            start = head.left(limit);
        }
        const int lineBreak = lineBreakAt(start, 0, int(start.size()));
        const bool whole = lineBreak >= 0 || limit == available;
        const int end = lineBreak >= 0 ? lineBreak : int(start.size());
        if (end == 0)
            return String();
        const QString paragraph = start.left(end);
        const int first = firstLineLength(paragraph, how);
        if (whole || first + UnseenContext < end)
            return limitToLineBytes(paragraph.left(first), codePage_);
    }
}
