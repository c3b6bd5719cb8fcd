#include "MemoEdit.h"

#include "Memo.h"

#include <QKeyEvent>
#include <QTextBlock>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

MemoEdit::MemoEdit(TMemo *memo, QWidget *parent) : QPlainTextEdit(parent), memo_(memo)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(WrapMode);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus instead of being typed.
    setTabChangesFocus(true);
    // A classic sunken border, two pixels wide.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(TMemo::FrameWidth);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { memo_->WidgetEdited(); });
}

namespace {

// The index of the first U+2029 (the document's paragraph end) at or after
// `from` in u[0..n), or n.
qsizetype nextParagraphEnd(const char16_t *u, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i separator = _mm_set1_epi16(short(QChar::ParagraphSeparator));
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(chunk, separator));
        if (mask != 0)
            return i + qsizetype(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    while (i < n && u[i] != QChar::ParagraphSeparator)
        ++i;
    return i;
}

} // namespace

void MemoEdit::setMemoText(const QString &text)
{
    if (!text.contains(QChar::ParagraphSeparator)) {
        setPlainText(text);
        return;
    }
    QString held = text;
    held.replace(QChar::ParagraphSeparator, QChar(ParagraphSeparatorStandIn));
    setPlainText(held);
}

void MemoEdit::textWithCrLf(QString &text) const
{
    crLfTextOf(document()->toRawText(), text);
}

void MemoEdit::crLfTextOf(const QString &raw, QString &text)
{
    // The raw text keeps every character as typed (no-break spaces, held
    // bytes); only paragraph ends are translated. The text is written once,
    // at its final size, into the storage `text` already has when nobody else
    // holds it: replacing paragraph ends in place would move the rest of the
    // text again every few lines, and new memory for a large note costs more
    // than copying it.
    const auto *u = reinterpret_cast<const char16_t *>(raw.constData());
    const qsizetype n = raw.size();
    qsizetype paragraphEnds = 0;
    for (qsizetype i = nextParagraphEnd(u, 0, n); i < n; i = nextParagraphEnd(u, i + 1, n))
        ++paragraphEnds;
    const bool standIns = raw.contains(QChar(ParagraphSeparatorStandIn));
    if (paragraphEnds == 0) {
        text = raw;
        if (standIns)
            text.replace(QChar(ParagraphSeparatorStandIn), QChar::ParagraphSeparator);
        return;
    }
    const qsizetype size = n + paragraphEnds;
    // Storage far larger than needed (most of the text deleted) is let go.
    if (!text.isDetached() || text.capacity() > 2 * size + 4096)
        text = QString();
    text.resize(size);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype start = 0;;) {
        const qsizetype end = nextParagraphEnd(u, start, n);
        std::memcpy(out, u + start, size_t(end - start) * sizeof(char16_t));
        out += end - start;
        if (end == n)
            break;
        *out++ = u'\r';
        *out++ = u'\n';
        start = end + 1;
    }
    if (standIns)
        text.replace(QChar(ParagraphSeparatorStandIn), QChar::ParagraphSeparator);
}

void MemoEdit::keyPressEvent(QKeyEvent *event)
{
    // Shift+Enter breaks the line like Enter does, rather than inserting the
    // toolkit's soft line separator, which would not survive a save.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ShiftModifier)) {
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
