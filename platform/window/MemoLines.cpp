// The memo's lines: counted in its text, and broken as its widget breaks them.
#include "Memo.h"
#include "MemoLayout.h"

#include "TextMeasures.h"

#include <QTextLayout>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The index of the first CR or LF at or after `from` in u[0..limit), or -1.
// Sixteen bytes at a time: counting the lines of a large note at exit would
// otherwise cost as much as saving it.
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

} // namespace

qsizetype LineBreakAt(const String &text, qsizetype from, qsizetype limit)
{
    return lineBreakAt(reinterpret_cast<const char16_t *>(text.constData()), from, limit);
}

QList<int> DisplayedLineLengths(const QString &paragraph, const MemoLineLayout &how, int maxLines)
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

int FirstDisplayedLineLength(const QString &paragraph, const MemoLineLayout &how)
{
    // The key names everything the break depends on besides what the
    // remembered measures' record covers.
    const QTextOption &option = how.option;
    const QByteArray key = "first line " + how.font.key().toUtf8() + ' ' + QByteArray::number(int(option.wrapMode()))
        + ' ' + QByteArray::number(int(option.flags())) + ' ' + QByteArray::number(int(option.alignment())) + ' '
        + QByteArray::number(int(option.textDirection())) + ' ' + QByteArray::number(option.tabStopDistance()) + ' '
        + QByteArray::number(int(option.useDesignMetrics())) + ' ' + QByteArray::number(how.lineWidth) + ' '
        + QByteArray(reinterpret_cast<const char *>(paragraph.constData()),
                     paragraph.size() * qsizetype(sizeof(QChar)));
    // A line holds one character at the least, and at most the paragraph.
    const MeasureBounds bounds{paragraph.isEmpty() ? 0 : 1, int(paragraph.size())};
    return RememberedTextMeasure(key, bounds,
                                 [paragraph, how] { return DisplayedLineLengths(paragraph, how, 1).first(); });
}

String LimitToLineBytes(String line, const TCodePage &codePage, int maxBytes)
{
    if (line.size() * 4 <= maxBytes)
        return line;
    RawBytes bytes;
    while (!line.isEmpty()) {
        if (!codePage.Encode(line, bytes))
            bytes = EncodeMemoText(line, TCodePage::Utf8());
        if (int(bytes.size()) <= maxBytes)
            break;
        // Drop about as many characters as there are bytes too many.
        const int excess = int(bytes.size()) - maxBytes;
        qsizetype cut = line.size() - qMax(1, excess / 4);
        if (cut > 0 && line.at(cut - 1).isHighSurrogate())
            --cut;
        line.truncate(qMax<qsizetype>(0, cut));
    }
    return line;
}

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
    qsizetype start = 0;
    int line = 0;
    while (start <= text.size()) {
        qsizetype end = LineBreakAt(text, start, text.size());
        if (end < 0)
            end = text.size();
        const QString paragraph = text.mid(start, end - start);
        const QList<int> lengths = paragraph.isEmpty()
            ? QList<int>{0}
            : DisplayedLineLengths(paragraph, memo_->TextLayout(), index - line + 1);
        if (index < line + lengths.size()) {
            int offset = 0;
            for (int i = 0; i < index - line; ++i)
                offset += lengths.at(i);
            return paragraph.mid(offset, lengths.at(index - line));
        }
        line += int(lengths.size());
        if (end == text.size())
            break;
        const bool crLf =
            text.at(end) == QLatin1Char('\r') && end + 1 < text.size() && text.at(end + 1) == QLatin1Char('\n');
        start = end + (crLf ? 2 : 1);
    }
    return String();
}
