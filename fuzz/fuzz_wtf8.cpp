// The journal's text bytes lose nothing: bytes that decode give the same
// bytes again when encoded, and any text, built from the input as UTF-16
// units, comes back unit for unit.
#include "Wtf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const RawBytes bytes(reinterpret_cast<const char *>(data), size);
    String text;
    if (DecodeWtf8(bytes, text) && EncodeWtf8(text) != bytes) {
        std::fprintf(stderr, "decoded bytes did not encode back\n");
        std::abort();
    }

    const String units(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    String back;
    if (!DecodeWtf8(EncodeWtf8(units), back) || back != units) {
        std::fprintf(stderr, "a text of %zu units did not come back\n", size / 2);
        std::abort();
    }
    return 0;
}
