// Setting a value in settings-file bytes and reading it back. For any file,
// and any section, key and value that the file format can hold, the value
// reads back as written, every line the write did not touch is still there
// byte for byte, and every other key still reads as before.
#include "IniText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool hasBlankAtAnEnd(const Bytes &s)
{
    return !s.empty() && (isBlank(s.front()) || isBlank(s.back()));
}

bool holdsAnyOf(const Bytes &s, const char *characters)
{
    return s.find_first_of(characters) != Bytes::npos;
}

// What a section name, a key and a value may be for a write to read back.
bool isWritableSection(const Bytes &s)
{
    return !holdsAnyOf(s, "\r\n]") && !hasBlankAtAnEnd(s);
}

bool isWritableKey(const Bytes &k)
{
    return !holdsAnyOf(k, "\r\n=") && !hasBlankAtAnEnd(k) && (k.empty() || k.front() != '[');
}

bool isWritableValue(const Bytes &v)
{
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    return !holdsAnyOf(v, "\r\n") && !hasBlankAtAnEnd(v) && !quoted && v.size() <= 2047;
}

bool sameIgnoringAsciiCase(const Bytes &a, const Bytes &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

struct Line {
    Bytes text;
    Bytes ending; // CR LF, LF, CR, or empty for a last line without one
    bool operator==(const Line &other) const { return text == other.text && ending == other.ending; }
};

std::vector<Line> linesOf(const Bytes &file)
{
    std::vector<Line> lines;
    Line line;
    for (size_t i = 0; i < file.size(); ++i) {
        const char c = file[i];
        if (c != '\r' && c != '\n') {
            line.text += c;
            continue;
        }
        line.ending = c;
        if (c == '\r' && i + 1 < file.size() && file[i + 1] == '\n')
            line.ending += file[++i];
        lines.push_back(line);
        line = Line();
    }
    if (!line.text.empty())
        lines.push_back(line);
    return lines;
}

[[noreturn]] void fail(const char *what, const Bytes &before, const Bytes &after)
{
    std::fprintf(stderr, "%s\n--- before (%zu bytes)\n%s\n--- after (%zu bytes)\n%s\n", what, before.size(),
                 before.c_str(), after.size(), after.c_str());
    std::abort();
}

// The line a key's value was replaced in: everything up to the first '=' and
// the blanks after it kept, then the new value, the same line ending.
bool isReplacedLine(const Line &before, const Line &after, const Bytes &key, const Bytes &value)
{
    const size_t equals = before.text.find('=');
    if (equals == Bytes::npos || after.ending != before.ending)
        return false;
    size_t keyBegin = 0;
    while (keyBegin < equals && isBlank(before.text[keyBegin]))
        ++keyBegin;
    size_t keyEnd = equals;
    while (keyEnd > keyBegin && isBlank(before.text[keyEnd - 1]))
        --keyEnd;
    size_t valueBegin = equals + 1;
    while (valueBegin < before.text.size() && isBlank(before.text[valueBegin]))
        ++valueBegin;
    return sameIgnoringAsciiCase(before.text.substr(keyBegin, keyEnd - keyBegin), key)
        && after.text == before.text.substr(0, valueBegin) + value;
}

// Compares the lines before and after the write: outside one stretch in
// the middle they are the same; that stretch is one line with its value
// replaced, or the new lines (with a line ending given to an old last line
// that had none).
void checkOtherLinesKept(const Bytes &before, const Bytes &after, const Bytes &section, const Bytes &key,
                         const Bytes &value)
{
    const std::vector<Line> old = linesOf(before);
    const std::vector<Line> now = linesOf(after);
    size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix
           && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    const std::vector<Line> gone(old.begin() + long(prefix), old.end() - long(suffix));
    std::vector<Line> added(now.begin() + long(prefix), now.end() - long(suffix));

    if (gone.empty() && added.empty())
        return;
    if (gone.size() > 1)
        fail("more than one old line changed", before, after);
    if (gone.size() == 1 && added.size() == 1 && isReplacedLine(gone[0], added[0], key, value))
        return;
    if (gone.size() == 1) {
        // Only an old last line without an ending may change otherwise, and
        // only by getting one.
        if (!gone[0].ending.empty() || suffix != 0 || added.empty() || added[0].text != gone[0].text)
            fail("an old line was changed", before, after);
        added.erase(added.begin());
    }

    Bytes ending = "\r\n";
    for (const Line &line : old) {
        if (!line.ending.empty()) {
            ending = line.ending;
            break;
        }
    }
    // A key added after a line that has an ending ends as that line does;
    // every other new line has the file's ending.
    const bool afterEndedLine = gone.empty() && prefix > 0 && !now[prefix - 1].ending.empty();
    const Line insertedKey{key + '=' + value, afterEndedLine ? now[prefix - 1].ending : ending};
    const Line header{'[' + section + ']', ending};
    const Line appendedKey{key + '=' + value, ending};
    const bool newKey = added.size() == 1 && added[0] == insertedKey;
    const bool newSection = added.size() == 2 && added[0] == header && added[1] == appendedKey && suffix == 0;
    if (!newKey && !newSection)
        fail("the added lines are not the key's line (after its section's header)", before, after);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const Bytes section = input.ConsumeRandomLengthString(64);
    const Bytes key = input.ConsumeRandomLengthString(64);
    const Bytes value = input.ConsumeRandomLengthString(2100);
    const Bytes otherSection = input.ConsumeRandomLengthString(64);
    const Bytes otherKey = input.ConsumeRandomLengthString(64);
    const Bytes ini = input.ConsumeRemainingBytesAsString();
    if (!isWritableSection(section) || !isWritableKey(key) || !isWritableValue(value))
        return -1; // not worth keeping in the corpus

    const Bytes written = IniText::SetValue(ini, section, key, value);
    const std::optional<Bytes> readBack = IniText::FindValue(written, section, key);
    if (!readBack || *readBack != value)
        fail("the value does not read back as written", ini, written);
    checkOtherLinesKept(ini, written, section, key, value);
    if (!(sameIgnoringAsciiCase(otherSection, section) && sameIgnoringAsciiCase(otherKey, key))
        && IniText::FindValue(ini, otherSection, otherKey) != IniText::FindValue(written, otherSection, otherKey))
        fail("another key reads differently after the write", ini, written);
    return 0;
}
