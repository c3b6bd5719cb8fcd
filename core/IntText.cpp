/*
 * Reads a settings value in one left-to-right scan: the first characters after the spaces choose
 * hexadecimal or decimal, and the first character that does not fit ends it with the caller's
 * default.
 */
#include "IntText.h"

#include <cstdint>

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int StrToIntDef(const RawBytes &text, int defaultValue)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    if (i == n)
        return defaultValue;

    // Index of the first hexadecimal digit; npos means the text is read as decimal.
    size_t hexDigits = RawBytes::npos;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X')
        hexDigits = i + 1;
    else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        hexDigits = i + 2;

    if (hexDigits != RawBytes::npos) {
        if (hexDigits == n)
            return defaultValue;
        std::uint32_t value = 0;
        for (size_t j = hexDigits; j < n; ++j) {
            const int digit = hexDigitValue(text[j]);
            // Tested before the shift, which would drop a set top digit: 0x10000000 takes no
            // further digit, while leading zeros may be any number.
            if (digit < 0 || value > 0x0FFFFFFFu)
                return defaultValue;
            value = value << 4 | std::uint32_t(digit);
        }
        // The 32 bits as they are, so that 80000000 and above are negative.
        return int(std::int32_t(value));
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n)
        return defaultValue;
    // One more than the largest int, the magnitude of the smallest.
    constexpr std::int64_t Limit = std::int64_t(INT32_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return defaultValue;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Tested after each digit, so the next multiplication starts from at most 2147483648 and
        // cannot overflow 64 bits.
        if (magnitude > Limit)
            return defaultValue;
    }
    // 2147483648 passes the loop but is valid only after a minus.
    if (!negative && magnitude == Limit)
        return defaultValue;
    return int(negative ? -magnitude : magnitude);
}
