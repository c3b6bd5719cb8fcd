// Loading and saving a memo file without losing a byte: whatever the bytes,
// decoding them for the memo and encoding the memo's text again gives back
// exactly the bytes with their line breaks made CR LF, in the code page the
// decoding chose. And a note read again is never taken for unchanged when
// its bytes no longer give the memo's text.
#include "CodePage.h"
#include "LineBreaks.h"
#include "MemoText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void printHex(const char *label, const RawBytes &bytes)
{
    std::fprintf(stderr, "%s (%zu bytes):", label, bytes.size());
    for (size_t i = 0; i < bytes.size() && i < 256; ++i)
        std::fprintf(stderr, " %02x", unsigned(static_cast<unsigned char>(bytes[i])));
    std::fprintf(stderr, "%s\n", bytes.size() > 256 ? " ..." : "");
}

void expectSame(const char *what, const RawBytes &input, const RawBytes &want, const RawBytes &got)
{
    if (got == want)
        return;
    std::fprintf(stderr, "%s\n", what);
    printHex("input", input);
    printHex("wanted", want);
    printHex("got", got);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const RawBytes bytes(reinterpret_cast<const char *>(data), size);

    // The load and save of the program, in the code page of the locale the
    // fuzzer runs in (UTF-8 for C), with Shift-JIS as the first fallback.
    const MemoContent content = DecodeMemoBytes(bytes);
    TCodePage used = TCodePage::Utf8();
    const RawBytes saved = EncodeMemoText(content.text, content.codePage, &used);
    expectSame("a load and a save changed the bytes", bytes, AdjustLineBreaks(bytes, content.codePage), saved);
    if (used != content.codePage) {
        std::fprintf(stderr, "saved as %s, loaded as %s\n", used.Name().c_str(), content.codePage.Name().c_str());
        std::abort();
    }

    // A note read ahead in a UTF-8 locale is only checked and measured when
    // it is valid UTF-8, and decoded when first needed; that comes to what
    // reading it at once gives, or decoding it whole, and so does the start
    // of it.
    const TCodePage utf8 = TCodePage::Utf8();
    const MemoContent atOnce = DecodeMemoBytes(bytes, utf8);
    const MemoReading ahead = ReadMemoBytes(bytes, utf8);
    const bool deferred = ahead.bytes != nullptr;
    const String later = deferred ? DecodeValidUtf8Memo(*ahead.bytes) : ahead.content.text;
    const qsizetype count = qsizetype(size == 0 ? 0 : data[size - 1] % 64);
    const String start = deferred ? ValidUtf8MemoStart(*ahead.bytes, count) : String();
    String decoded;
    const bool validUtf8 = utf8.Decode(AdjustLineBreaks(bytes, utf8), decoded);
    if (deferred != validUtf8 || later != atOnce.text
        || (deferred && (later != decoded || ahead.length != later.size() || !later.startsWith(start)
                         || start.size() < qMin(count, later.size())))) {
        printHex("a note read ahead differs from one read at once", bytes);
        std::abort();
    }

    // The same for a Shift-JIS locale's last resort, which holds the bytes
    // that do not decode: the lead-byte rule of the line breaks and the
    // held bytes have to agree.
    const TCodePage shiftJis = TCodePage::ShiftJis();
    const RawBytes adjusted = AdjustLineBreaks(bytes, shiftJis);
    const RawBytes again = EncodeMemoText(shiftJis.DecodeKeepingBytes(adjusted), shiftJis, &used);
    expectSame("Shift-JIS with held bytes changed the bytes", bytes, adjusted, again);

    // A note read again is left alone when its bytes still give the memo's
    // text. That shortcut may miss a match but never invent one: a note
    // changed on disk and taken for unchanged would be overwritten with the
    // old text at the next save. It is asked about the bytes themselves and
    // about near copies of them.
    std::vector<RawBytes> others = {bytes, saved, bytes + '\n', '\r' + bytes};
    if (!bytes.empty()) {
        const size_t at = size_t(data[0]) * 131 % bytes.size();
        RawBytes flipped = bytes;
        flipped[at] = char(flipped[at] ^ (1 << (data[size - 1] % 8)));
        others.push_back(flipped);
        others.push_back(bytes.substr(0, bytes.size() - 1));
        others.push_back(RawBytes(bytes).erase(at, 1));
    }
    for (const RawBytes &other : others) {
        if (!MemoBytesDecodeTo(other, content.text, content.codePage))
            continue;
        const MemoContent decoded = DecodeMemoBytes(other);
        if (decoded.text != content.text || decoded.codePage != content.codePage) {
            std::fprintf(stderr, "bytes taken for the memo's text, which they do not give\n");
            printHex("memo's bytes", bytes);
            printHex("taken for them", other);
            std::abort();
        }
    }
    return 0;
}
