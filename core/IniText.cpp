#include "IniText.h"

#include <cstring>

namespace IniText {

namespace {

// The longest value a read returns, as the original platform's 2048-byte
// buffer with its terminating NUL allows.
constexpr size_t MaxValueLength = 2047;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Compares s[begin, end) with `name` without regard to ASCII case.
bool equalsIgnoringCase(const RawBytes &s, size_t begin, size_t end, const RawBytes &name)
{
    if (end - begin != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (lowerAscii(s[begin + i]) != lowerAscii(name[i]))
            return false;
    }
    return true;
}

// One line of the file: its bytes are [begin, end), its line ending (CR LF,
// LF or a lone CR, or nothing on a last line without one) is [end, next).
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

Line lineAt(const RawBytes &s, size_t begin)
{
    Line line;
    line.begin = begin;
    const size_t found = s.find_first_of("\r\n", begin);
    line.end = found == RawBytes::npos ? s.size() : found;
    line.next = line.end;
    if (line.next < s.size()) {
        if (s[line.next] == '\r' && line.next + 1 < s.size() && s[line.next + 1] == '\n')
            line.next += 2;
        else
            line.next += 1;
    }
    return line;
}

size_t skipBlanks(const RawBytes &s, size_t from, size_t end)
{
    while (from < end && isBlank(s[from]))
        ++from;
    return from;
}

size_t trimBlanksAtEnd(const RawBytes &s, size_t begin, size_t end)
{
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return end;
}

// When `line` opens a section, sets [nameBegin, nameEnd) to its name: what
// lies between the '[' and the first ']' (or the line's end), without blanks
// around it.
bool sectionName(const RawBytes &s, const Line &line, size_t &nameBegin, size_t &nameEnd)
{
    const size_t bracket = skipBlanks(s, line.begin, line.end);
    if (bracket == line.end || s[bracket] != '[')
        return false;
    nameBegin = skipBlanks(s, bracket + 1, line.end);
    const void *close = std::memchr(s.data() + nameBegin, ']', line.end - nameBegin);
    nameEnd = close ? size_t(static_cast<const char *>(close) - s.data()) : line.end;
    nameEnd = trimBlanksAtEnd(s, nameBegin, nameEnd);
    return true;
}

// Where `key` of `section` is in the file, or where it would go.
struct Location {
    bool sectionFound = false;
    bool keyFound = false;
    // The key's value: from after the '=' and the blanks that follow it to
    // the end of the line.
    size_t valueBegin = 0;
    size_t valueEnd = 0;
    // The last line of the section that is not blank; the header when the
    // section holds nothing else.
    Line lastFilled;
};

// One pass over the file: the first section of the name, the first key of
// the name in it. Later sections of the same name are not looked at.
Location locate(const RawBytes &ini, const RawBytes &section, const RawBytes &key)
{
    Location where;
    bool inSection = false;
    for (size_t pos = 0; pos < ini.size();) {
        const Line line = lineAt(ini, pos);
        pos = line.next;

        size_t nameBegin = 0;
        size_t nameEnd = 0;
        if (sectionName(ini, line, nameBegin, nameEnd)) {
            if (inSection)
                break;
            if (equalsIgnoringCase(ini, nameBegin, nameEnd, section)) {
                where.sectionFound = true;
                where.lastFilled = line;
                inSection = true;
            }
            continue;
        }
        if (!inSection)
            continue;

        const size_t first = skipBlanks(ini, line.begin, line.end);
        if (first == line.end)
            continue;
        where.lastFilled = line;
        const void *equals = std::memchr(ini.data() + first, '=', line.end - first);
        if (!equals)
            continue;
        const size_t equalsAt = size_t(static_cast<const char *>(equals) - ini.data());
        if (equalsIgnoringCase(ini, first, trimBlanksAtEnd(ini, first, equalsAt), key)) {
            where.keyFound = true;
            where.valueBegin = skipBlanks(ini, equalsAt + 1, line.end);
            where.valueEnd = line.end;
            return where;
        }
    }
    return where;
}

// The line ending that new lines get: the file's first one, CR LF when it
// has none.
RawBytes lineEndingOf(const RawBytes &ini)
{
    const size_t found = ini.find_first_of("\r\n");
    if (found == RawBytes::npos)
        return "\r\n";
    if (ini[found] == '\n')
        return "\n";
    if (found + 1 < ini.size() && ini[found + 1] == '\n')
        return "\r\n";
    return "\r";
}

bool endsWithLineEnding(const RawBytes &s)
{
    return !s.empty() && (s.back() == '\r' || s.back() == '\n');
}

} // namespace

std::optional<RawBytes> FindValue(const RawBytes &ini, const RawBytes &section, const RawBytes &key)
{
    const Location where = locate(ini, section, key);
    if (!where.keyFound)
        return std::nullopt;
    size_t begin = where.valueBegin;
    size_t end = trimBlanksAtEnd(ini, begin, where.valueEnd);
    if (end - begin >= 2 && (ini[begin] == '"' || ini[begin] == '\'') && ini[end - 1] == ini[begin]) {
        ++begin;
        --end;
    }
    if (end - begin > MaxValueLength)
        end = begin + MaxValueLength;
    return ini.substr(begin, end - begin);
}

RawBytes SetValue(const RawBytes &ini, const RawBytes &section, const RawBytes &key, const RawBytes &value)
{
    const Location where = locate(ini, section, key);
    RawBytes out;
    out.reserve(ini.size() + section.size() + key.size() + value.size() + 8);

    if (where.keyFound) {
        out.append(ini, 0, where.valueBegin);
        out.append(value);
        out.append(ini, where.valueEnd, RawBytes::npos);
        return out;
    }

    const RawBytes eol = lineEndingOf(ini);
    if (where.sectionFound) {
        // Right after the section's last filled line, so that blank lines
        // that separate it from the next section stay where they are.
        const Line &after = where.lastFilled;
        out.append(ini, 0, after.next);
        if (after.next == after.end) { // the file's last line, without an ending
            out.append(eol);
            out.append(key + '=' + value + eol);
        } else {
            // The new line ends as the line before it does. In a file of
            // mixed endings the file's first one may be a lone CR, which
            // before a line that starts with LF would join it into CR LF
            // and swallow that line.
            out.append(key + '=' + value);
            out.append(ini, after.end, after.next - after.end);
        }
        out.append(ini, after.next, RawBytes::npos);
        return out;
    }
    const RawBytes keyLine = key + '=' + value + eol;

    out.append(ini);
    if (!ini.empty() && !endsWithLineEnding(ini))
        out.append(eol);
    out.append('[' + section + ']' + eol);
    out.append(keyLine);
    return out;
}

} // namespace IniText
