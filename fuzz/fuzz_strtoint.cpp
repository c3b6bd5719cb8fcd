// The integer rule of the settings file against a model of it written here
// from the rule's own words, by other means than the reader: the digits are
// stripped of leading zeros and their count decides the range before any
// arithmetic is done.
#include "IntText.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hexValue(char c)
{
    if (isDecimalDigit(c))
        return unsigned(c - '0');
    return unsigned((c | 0x20) - 'a' + 10);
}

bool allOf(const std::string &s, bool (*accept)(char))
{
    for (char c : s) {
        if (!accept(c))
            return false;
    }
    return !s.empty();
}

std::string withoutLeadingZeros(const std::string &digits)
{
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

bool startsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The number the text stands for, or nothing when it stands for none.
std::optional<std::int64_t> expected(const std::string &text)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    const std::string rest = text.substr(start);

    // The two-character prefixes first, so that "0x" is not read as "0".
    for (const char *prefix : {"0x", "0X", "$", "x", "X"}) {
        if (!startsWith(rest, prefix))
            continue;
        const std::string digits = rest.substr(std::char_traits<char>::length(prefix));
        if (!allOf(digits, isHexDigit))
            return std::nullopt;
        const std::string significant = withoutLeadingZeros(digits);
        if (significant.size() > 8)
            return std::nullopt;
        std::uint64_t pattern = 0;
        for (char c : significant)
            pattern = pattern * 16 + hexValue(c);
        // The 32 bits as a two's-complement number.
        return pattern >= 0x80000000u ? std::int64_t(pattern) - 0x100000000ll : std::int64_t(pattern);
    }

    bool negative = false;
    std::string digits = rest;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.erase(0, 1);
    }
    if (!allOf(digits, isDecimalDigit))
        return std::nullopt;
    const std::string significant = withoutLeadingZeros(digits);
    if (significant.size() > 10)
        return std::nullopt;
    std::uint64_t magnitude = 0;
    for (char c : significant)
        magnitude = magnitude * 10 + unsigned(c - '0');
    if (magnitude > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::optional<std::int64_t> number = expected(text);
    // Two defaults, so that a text that reads as one of them cannot pass for
    // a text that reads as nothing.
    for (int defaultValue : {-1, 0x5EED}) {
        const int got = StrToIntDef(text, defaultValue);
        const std::int64_t want = number ? *number : defaultValue;
        if (got != want) {
            std::fprintf(stderr, "StrToIntDef gave %d for a text that %s %lld (default %d)\n", got,
                         number ? "reads as" : "reads as nothing, so the default", (long long)want, defaultValue);
            std::abort();
        }
    }
    return 0;
}
