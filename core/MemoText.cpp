#include "MemoText.h"

#include "LineBreaks.h"
#include "Utf8.h"

#include <cstring>

namespace {

// `text` with every lone surrogate that holds no byte (U+DC80..U+DCFF hold
// one) replaced by U+FFFD. Such a surrogate can only have been typed or
// pasted, and UTF-8 has no way to write it.
String withoutStraySurrogates(const String &text)
{
    String result = text;
    QChar *units = result.data();
    const qsizetype n = result.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = units[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < n && units[i + 1].isLowSurrogate()) {
            ++i;
        } else if (QChar::isSurrogate(unit) && !(unit >= 0xDC80 && unit <= 0xDCFF)) {
            units[i] = QChar::ReplacementCharacter;
        }
    }
    return result;
}

// Notes are decoded a piece of about this many bytes at a time, so that the
// bytes with their line breaks adjusted, and each decoded piece, stay small
// and in the cache instead of being as large as the note.
constexpr size_t PieceSize = 64 * 1024;

// Where the piece that starts at `from` ends: about PieceSize bytes on, at
// the first place where cutting changes nothing, neither which characters
// the bytes decode to nor which bytes are line breaks. In UTF-8 that is
// before a byte that starts a character (a sequence cut there was not whole
// anyway) other than LF (a CR before it stays alone). In Shift-JIS it is
// after a byte below 0x40 other than CR: no character continues past such a
// byte, and it is no lead byte that a CR or LF after it could belong to.
size_t pieceEnd(const unsigned char *s, size_t n, size_t from, TCodePage::Kind kind)
{
    size_t i = from + PieceSize;
    if (i >= n)
        return n;
    if (kind == TCodePage::Kind::Utf8) {
        for (; i < n; ++i) {
            if ((s[i] < 0x80 && s[i] != '\n') || s[i] >= 0xC0)
                return i;
        }
        return n;
    }
    for (; i < n; ++i) {
        if (s[i - 1] < 0x40 && s[i - 1] != '\r')
            return i;
    }
    return n;
}

// Hands `use` each piece of `bytes` (UTF-8 or Shift-JIS) with its line
// breaks made CR LF under the code page's lead-byte rule, until `use` says
// false. Cutting the bytes where pieceEnd does gives pieces whose texts,
// put together, are the text of the whole.
template <typename Use>
bool forEachAdjustedPiece(const RawBytes &bytes, const TCodePage &codePage, Use use)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    RawBytes piece;
    for (size_t from = 0; from < n;) {
        const size_t to = pieceEnd(s, n, from, codePage.kind());
        piece.assign(bytes, from, to - from);
        if (!use(AdjustLineBreaks(piece, codePage)))
            return false;
        from = to;
    }
    return true;
}

// Decodes `bytes` strictly, a piece at a time, and hands each decoded piece
// to `use`. False as soon as a piece does not decode or `use` says false.
template <typename Use>
bool decodePieces(const RawBytes &bytes, const TCodePage &codePage, Use use)
{
    String text;
    return forEachAdjustedPiece(bytes, codePage,
                                [&](const RawBytes &adjusted) { return codePage.Decode(adjusted, text) && use(text); });
}

bool decodesPiecewise(const TCodePage &codePage)
{
    return codePage.kind() == TCodePage::Kind::Utf8 || codePage.kind() == TCodePage::Kind::ShiftJis;
}

// Decodes strictly into one text, piece by piece.
bool decodeStrictly(const RawBytes &bytes, const TCodePage &codePage, String &text)
{
    String result;
    result.reserve(qsizetype(bytes.size()));
    if (!decodePieces(bytes, codePage, [&result](const String &piece) {
            result += piece;
            return true;
        }))
        return false;
    result.squeeze();
    text = std::move(result);
    return true;
}

} // namespace

MemoContent DecodeMemoBytes(const RawBytes &bytes)
{
    return DecodeMemoBytes(bytes, TCodePage::System());
}

MemoContent DecodeMemoBytes(const RawBytes &bytes, const TCodePage &system)
{
    if (decodesPiecewise(system)) {
        // The same choice as below, with the text built piece by piece.
        String text;
        if (decodeStrictly(bytes, system, text))
            return {std::move(text), system};
        const TCodePage shiftJis = TCodePage::ShiftJis();
        if (system != shiftJis && decodeStrictly(bytes, shiftJis, text))
            return {std::move(text), shiftJis};
        return {system.DecodeKeepingBytes(AdjustLineBreaks(bytes, system)), system};
    }
    // Line breaks are found in the bytes, before decoding, under the lead-byte
    // rule of the code page that the bytes are then read in.
    const RawBytes adjusted = AdjustLineBreaks(bytes, system);
    String text;
    if (system.Decode(adjusted, text))
        return {std::move(text), system};
    const TCodePage shiftJis = TCodePage::ShiftJis();
    if (shiftJis.Decode(AdjustLineBreaks(bytes, shiftJis), text))
        return {std::move(text), shiftJis};
    return {system.DecodeKeepingBytes(adjusted), system};
}

MemoReading ReadMemoBytes(RawBytes bytes, const TCodePage &system)
{
    if (system.kind() == TCodePage::Kind::Utf8) {
        // Only checked and measured, the bytes as they are: a CR or LF the
        // line breaks add is one more character and never makes or mends an
        // invalid sequence.
        qsizetype units = 0;
        if (MeasureUtf8(bytes, units)) {
            const qsizetype length = units + qsizetype(LineBreakGrowth(bytes));
            return {{String(), system}, std::make_shared<const RawBytes>(std::move(bytes)), length};
        }
    }
    return {DecodeMemoBytes(bytes, system), nullptr, 0};
}

// The first bytes of valid UTF-8 `bytes` that give at least `count`
// characters are cut where no character and no CR LF is split, so that they
// give the start of the whole text. No character takes more than three bytes
// per UTF-16 unit, so four bytes a character are always enough.
String ValidUtf8MemoStart(const RawBytes &bytes, qsizetype count)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t end = qMin(bytes.size(), size_t(count) * 4 + 4);
    while (end > 0 && end < bytes.size() && ((s[end] & 0xC0) == 0x80 || (s[end] == '\n' && s[end - 1] == '\r')))
        --end;
    return DecodeValidUtf8Memo(bytes.substr(0, end));
}

String DecodeValidUtf8Memo(const RawBytes &bytes)
{
    String text;
    // The bytes were checked when they were read.
    [[maybe_unused]] const bool valid = decodeStrictly(bytes, TCodePage::Utf8(), text);
    return text;
}

bool MemoBytesDecodeTo(const RawBytes &bytes, const String &text, const TCodePage &codePage)
{
    // Bytes always decode to some text, and no bytes to none.
    if (text.isEmpty() != bytes.empty())
        return false;
    const TCodePage system = TCodePage::System();
    if (!decodesPiecewise(system) || !decodesPiecewise(codePage))
        return false;
    // Another code page than the system's is chosen only for Shift-JIS, and
    // only for bytes that are not valid in the system's.
    if (codePage != system
        && (codePage.kind() != TCodePage::Kind::ShiftJis
            || decodePieces(bytes, system, [](const String &) { return true; })))
        return false;
    qsizetype offset = 0;
    const bool same = decodePieces(bytes, codePage, [&](const String &piece) {
        if (piece.size() > text.size() - offset
            || std::memcmp(piece.constData(), text.constData() + offset, size_t(piece.size()) * sizeof(QChar)) != 0)
            return false;
        offset += piece.size();
        return true;
    });
    return same && offset == text.size();
}

RawBytes EncodeMemoText(const String &text, const TCodePage &codePage, TCodePage *used)
{
    RawBytes bytes;
    if (codePage.Encode(text, bytes)) {
        if (used)
            *used = codePage;
        return bytes;
    }
    const TCodePage utf8 = TCodePage::Utf8();
    if (!utf8.Encode(text, bytes)) {
        // Without its stray surrogates every text has an encoding in UTF-8.
        [[maybe_unused]] const bool encoded = utf8.Encode(withoutStraySurrogates(text), bytes);
    }
    if (used)
        *used = utf8;
    return bytes;
}
