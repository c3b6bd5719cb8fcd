/*
 * Converts between a named charset and UTF-16 through iconv. Both decoding functions share one
 * loop, which either fails at a bad byte or holds it. Encoding cuts the text at held bytes, and
 * each run between them is converted and at once decoded again to prove that it survives.
 * Converters are opened anew for each call; only the table of lead bytes outlives one, behind a
 * mutex.
 */
#include "IconvCharset.h"

#include "CodecSupport.h"

#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The byte order is named because plain "UTF-16" may make iconv write a byte order mark, which
// would end up in the text.
const char *utf16Name()
{
    return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";
}

class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        // iconv_open reports failure as -1, which is no descriptor to close.
        if (isValid())
            iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    bool isValid() const { return cd_ != iconv_t(-1); }
    // Back to the initial state, as at the start of a text.
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    // iconv moves the pointers and lowers the counts as it goes, also when it stops with an error.
    // The callers rely on this to resume where it stopped.
    size_t convert(const char **in, size_t *inLeft, char **out, size_t *outLeft)
    {
        return iconv(cd_, const_cast<char **>(in), inLeft, out, outLeft);
    }
    // Writes what ends a shift state.
    size_t finish(char **out, size_t *outLeft) { return iconv(cd_, nullptr, nullptr, out, outLeft); }

private:
    iconv_t cd_;
};

// The one walk over the bytes. With HoldBytes, a byte where the charset
// reports an invalid or cut-off sequence is held and decoding goes on after
// it, from the initial shift state.
template <bool HoldBytes>
bool decode(const RawBytes &charset, const RawBytes &bytes, String &text)
{
    Iconv converter(utf16Name(), charset.c_str());
    if (!converter.isValid()) {
        if (!HoldBytes)
            return false;
        // With no converter for the charset nothing can be decoded, so the text gets one unit for
        // each byte: ASCII as itself, the rest held.
        text.resize(qsizetype(bytes.size()));
        QChar *out = text.data();
        for (unsigned char byte : bytes)
            *out++ = heldByte(byte);
        return true;
    }

    // The 16 extra units leave room even for empty input, and keep the size above zero so that
    // doubling it makes it grow.
    std::u16string buffer(bytes.size() + 16, u'\0');
    const char *in = bytes.data();
    size_t inLeft = bytes.size();
    size_t written = 0; // units
    // Two phases: convert until the input is used up, then flush what the converter still keeps. A
    // full buffer repeats the current phase with more room.
    for (bool finishing = false;;) {
        char *out = reinterpret_cast<char *>(&buffer[written]);
        size_t outLeft = (buffer.size() - written) * 2;
        const size_t result =
            finishing ? converter.finish(&out, &outLeft) : converter.convert(&in, &inLeft, &out, &outLeft);
        // `outLeft` counts bytes, two to a unit: with a buffer of 20 units and 30 bytes left, 5
        // units are written.
        written = buffer.size() - outLeft / 2;
        if (result != size_t(-1) || (finishing && errno != E2BIG)) {
            if (finishing)
                break;
            finishing = true;
            continue;
        }
        if (errno == E2BIG) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (!HoldBytes)
            return false;
        if (written == buffer.size())
            buffer.resize(buffer.size() * 2);
        // `in` stands at the first byte of the bad sequence, and just that byte is held. The bytes
        // after it get their own chance to decode.
        buffer[written++] = heldByte(static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
        converter.reset();
    }
    text = String(reinterpret_cast<const QChar *>(buffer.data()), qsizetype(written));
    return true;
}

// Appends `units` in the charset to `bytes`; false when some character has no
// encoding there or one that does not decode back to it.
bool encodeRun(Iconv &encoder, Iconv &decoder, const char16_t *units, size_t count, RawBytes &bytes)
{
    // Held bytes side by side, or at either end of the text, leave empty runs.
    if (count == 0)
        return true;
    const size_t start = bytes.size();
    bytes.resize(start + count * 2 + 16);
    const char *in = reinterpret_cast<const char *>(units);
    size_t inLeft = count * 2;
    size_t written = start;
    // Each run begins in the initial shift state and is flushed back to it, so a held byte never
    // lands inside a shifted sequence.
    encoder.reset();
    for (bool finishing = false;;) {
        char *out = &bytes[written];
        size_t outLeft = bytes.size() - written;
        const size_t result =
            finishing ? encoder.finish(&out, &outLeft) : encoder.convert(&in, &inLeft, &out, &outLeft);
        written = bytes.size() - outLeft;
        if (result != size_t(-1)) {
            if (finishing)
                break;
            finishing = true;
            continue;
        }
        // Only a full buffer is retried. After any other error `bytes` keeps partial output, so
        // callers must not use it on false.
        if (errno != E2BIG)
            return false;
        bytes.resize(bytes.size() * 2);
    }
    bytes.resize(written);

    // Some charsets take a character they lack as a look-alike (U+00A5 as
    // 0x5C and such); writing that would change the text.
    std::u16string check(count + 16, u'\0');
    const char *back = bytes.data() + start;
    size_t backLeft = written - start;
    char *checkOut = reinterpret_cast<char *>(&check[0]);
    size_t checkLeft = check.size() * 2;
    decoder.reset();
    if (decoder.convert(&back, &backLeft, &checkOut, &checkLeft) == size_t(-1)
        || decoder.finish(&checkOut, &checkLeft) == size_t(-1))
        return false;
    // A decoding too long for `check` has already failed above; here the length is compared first,
    // then the units.
    const size_t checked = check.size() - checkLeft / 2;
    return checked == count && std::memcmp(check.data(), units, count * 2) == 0;
}

} // namespace

bool IsIconvLeadByte(const RawBytes &charset, unsigned char byte)
{
    // Bytes that iconv reports as the cut-off start of a longer sequence.
    static std::mutex mutex;
    static std::map<RawBytes, std::unique_ptr<std::array<bool, 256>>> known;
    const std::lock_guard<std::mutex> lock(mutex);
    // A charset seen for the first time gets an empty pointer here, and its table is filled while
    // the lock is held, so each is built once.
    std::unique_ptr<std::array<bool, 256>> &leads = known[charset];
    if (!leads) {
        leads = std::make_unique<std::array<bool, 256>>();
        leads->fill(false);
        Iconv converter(utf16Name(), charset.c_str());
        // Without a converter the table stays all false, and no byte counts as a lead byte.
        for (int lead = 0x80; converter.isValid() && lead <= 0xFF; ++lead) {
            const char single = char(lead);
            const char *in = &single;
            size_t inLeft = 1;
            char16_t units[4];
            char *out = reinterpret_cast<char *>(units);
            size_t outLeft = sizeof units;
            converter.reset();
            // EINVAL means the input ended inside a sequence, while an invalid byte gives EILSEQ.
            // In EUC-JP a lone 0xA4 gives EINVAL and is marked.
            if (converter.convert(&in, &inLeft, &out, &outLeft) == size_t(-1) && errno == EINVAL)
                (*leads)[size_t(lead)] = true;
        }
    }
    return (*leads)[byte];
}

bool DecodeIconv(const RawBytes &charset, const RawBytes &bytes, String &text)
{
    return decode<false>(charset, bytes, text);
}

String DecodeIconvKeepingBytes(const RawBytes &charset, const RawBytes &bytes)
{
    String text;
    [[maybe_unused]] const bool decoded = decode<true>(charset, bytes, text);
    return text;
}

bool EncodeIconv(const RawBytes &charset, const String &text, RawBytes &bytes)
{
    Iconv encoder(charset.c_str(), utf16Name());
    Iconv decoder(utf16Name(), charset.c_str());
    if (!encoder.isValid() || !decoder.isValid())
        return false;
    const char16_t *u = unitsOf(text);
    const size_t n = size_t(text.size());
    bytes.clear();
    bytes.reserve(n);
    // The text goes to iconv in runs between the held bytes, which are
    // written as themselves.
    size_t runStart = 0;
    for (size_t i = 0; i < n; ++i) {
        const char16_t unit = u[i];
        // Proper pairs are skipped first, since a low half in U+DC80 to U+DCFF would otherwise
        // pass for a held byte.
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            ++i;
            continue;
        }
        if (!QChar::isSurrogate(unit))
            continue;
        // Any other lone surrogate stands for no character and no byte, so the text cannot be
        // encoded.
        if (!isHeldByte(unit))
            return false;
        if (!encodeRun(encoder, decoder, u + runStart, i - runStart, bytes))
            return false;
        // For 'A', U+DC81, 'B' the run 'A' is written, then byte 0x81, and the next run starts at
        // 'B'.
        bytes += char(unit - HeldByteBase);
        runStart = i + 1;
    }
    // The run after the last held byte, or the whole text when there is none.
    return encodeRun(encoder, decoder, u + runStart, n - runStart, bytes);
}
