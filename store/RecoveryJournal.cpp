/*
 * Stores unsaved note text in files, one for each notes folder and slot, and reads them back
 * strictly. EntryBytes puts a header before the encoded text and WriteEntry replaces the file with
 * the result; ReadEntry finds the file through EntryPath and has ParseEntry check it. The parser
 * takes header lines only in the order EntryBytes writes them, so the two must change together.
 * DiscardEntry moves an entry aside and sets its modification time, by which
 * RemoveOldDiscardedEntries later deletes it.
 */
#include "RecoveryJournal.h"

#include "Checksum.h"
#include "FileAccess.h"
#include "MemoText.h"
#include "Wtf8.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// ParseEntry compares the whole line, number included, so an entry with any other first line is
// refused and reads as damaged.
const QByteArray firstLine = QByteArrayLiteral("memobar recovery entry 1");
const String discardedName = QStringLiteral("discarded");
constexpr qint64 DiscardedKeptSeconds = 7 * 24 * 3600;
// Room for the header around the largest text a note holds, each unit
// written in at most three bytes.
constexpr size_t EntryByteLimit = size_t(3 * MemoCapacity) + 64 * 1024;

// Pads to a fixed width, so 0xab gives 00000000000000ab; parseBase refuses a checksum of any other
// length.
QByteArray hex16(uint64_t value)
{
    return QByteArray::number(qulonglong(value), 16).rightJustified(16, '0');
}

// Reads the header lines of an entry, each "name value", in their order.
class HeaderReader {
public:
    explicit HeaderReader(const RawBytes &bytes) : bytes_(bytes) {}

    // The next line, which must start with `name` and a space; its value.
    bool value(const char *name, QByteArray &value)
    {
        // The line is used up even when its name does not match, so a caller cannot try another
        // name on it. An empty value is refused too.
        QByteArray line;
        if (!next(line))
            return false;
        const QByteArray prefix = QByteArray(name) + ' ';
        if (!line.startsWith(prefix) || line.size() == prefix.size())
            return false;
        value = line.mid(prefix.size());
        return true;
    }
    // A value that is a decimal number, written as QByteArray::number
    // writes it.
    bool number(const char *name, long long &number)
    {
        QByteArray text;
        if (!value(name, text))
            return false;
        bool ok = false;
        number = text.toLongLong(&ok);
        // Printing the number again refuses other spellings: "007" reads as 7, which prints as "7"
        // and does not match.
        return ok && text == QByteArray::number(number);
    }
    bool number(const char *name, unsigned long long &number)
    {
        QByteArray text;
        if (!value(name, text))
            return false;
        bool ok = false;
        number = text.toULongLong(&ok);
        return ok && text == QByteArray::number(qulonglong(number));
    }
    bool next(QByteArray &line)
    {
        // A last line without its line break is not returned, and at_ stays put. After the
        // header's empty line, at_ is the offset of the text's first byte.
        const size_t end = bytes_.find('\n', at_);
        if (end == RawBytes::npos)
            return false;
        line = QByteArray(bytes_.data() + at_, qsizetype(end - at_));
        at_ = end + 1;
        return true;
    }
    size_t at() const { return at_; }

private:
    const RawBytes &bytes_;
    size_t at_ = 0;
};

bool parseBase(HeaderReader &header, NoteFileState &base)
{
    QByteArray file;
    if (!header.value("file", file) || (file != "present" && file != "missing"))
        return false;
    // For "missing" this state is the whole answer, and no stamp lines are read; EntryBytes writes
    // none in that case.
    base = MissingFileState();
    if (file == "missing")
        return true;
    base.exists = true;
    QByteArray checksum;
    bool ok = false;
    if (!header.number("device", base.stamp.device) || !header.number("inode", base.stamp.inode)
        || !header.number("size", base.stamp.size) || !header.number("modified", base.stamp.modifiedNs)
        || !header.number("changed", base.stamp.changedNs) || !header.value("checksum", checksum)
        || checksum.size() != 16)
        return false;
    base.checksum = checksum.toULongLong(&ok, 16);
    // Refuses what toULongLong accepts but hex16 would not write, such as upper-case digits.
    return ok && hex16(base.checksum) == checksum;
}

} // namespace

String JournalFolder()
{
    QByteArray state = qgetenv("XDG_STATE_HOME");
    if (!state.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return String();
        state = home + "/.local/state";
    }
    // "/var/state//" becomes "/var/state". A lone "/" survives the loop and is emptied below, so
    // that the result is "/memobar" and not "//memobar".
    while (state.size() > 1 && state.endsWith('/'))
        state.chop(1);
    return QFile::decodeName(state == "/" ? QByteArray() : state) + QStringLiteral("/memobar");
}

String NotesFolder()
{
    return QDir::currentPath();
}

String EntryPath(const String &folder, int slot)
{
    const String journal = JournalFolder();
    if (journal.isEmpty())
        return String();
    const QByteArray path = QFile::encodeName(folder);
    // The checksum is taken over the path's encoded bytes, so two spellings of one folder give two
    // names. Changing how it is computed would leave existing entries unfound.
    return journal + QLatin1Char('/') + QString::fromLatin1(hex16(Checksum64(path.constData(), size_t(path.size()))))
        + QLatin1Char('-') + QString::fromUtf8(MemoSlot(slot).FileName);
}

RawBytes EntryBytes(const JournalEntry &entry, const RawBytes &text)
{
    QByteArray header = firstLine + '\n';
    // Percent-encoding keeps a line break in the folder's name from ending the header line early.
    header += "folder " + QFile::encodeName(entry.folder).toPercentEncoding() + '\n';
    header += "note " + QByteArray::number(entry.slot) + ' ' + MemoSlot(entry.slot).FileName + '\n';
    const NoteFileState &base = entry.base;
    if (base.exists) {
        header += "file present\n";
        header += "device " + QByteArray::number(qulonglong(base.stamp.device)) + '\n';
        header += "inode " + QByteArray::number(qulonglong(base.stamp.inode)) + '\n';
        header += "size " + QByteArray::number(base.stamp.size) + '\n';
        header += "modified " + QByteArray::number(base.stamp.modifiedNs) + '\n';
        header += "changed " + QByteArray::number(base.stamp.changedNs) + '\n';
        header += "checksum " + hex16(base.checksum) + '\n';
    } else {
        header += "file missing\n";
    }
    header += "written " + QByteArray::number(entry.writtenNs) + '\n';
    header += "text " + QByteArray::number(qulonglong(text.size())) + "\n\n";
    RawBytes bytes;
    bytes.reserve(size_t(header.size()) + text.size());
    bytes.append(header.constData(), size_t(header.size()));
    bytes += text;
    return bytes;
}

bool ParseEntry(const RawBytes &bytes, JournalEntry &entry)
{
    HeaderReader header(bytes);
    QByteArray line, folder, note;
    long long length;
    if (!header.next(line) || line != firstLine || !header.value("folder", folder) || !header.value("note", note))
        return false;
    entry.slot = 0;
    for (int slot = 1; slot <= MemoSlotCount; ++slot) {
        // Number and file name must both fit the same slot; a number paired with another slot's
        // file name leaves entry.slot at 0, which is refused below.
        if (note == QByteArray::number(slot) + ' ' + MemoSlot(slot).FileName)
            entry.slot = slot;
    }
    // The text must fill the rest of the file exactly: "text 133" with 130 bytes left, or with
    // 140, is refused, which catches a file cut short or added to. By now entry.slot and
    // entry.base may already be overwritten, so a caller must not use the entry after false.
    if (entry.slot == 0 || !parseBase(header, entry.base) || !header.number("written", entry.writtenNs)
        || !header.number("text", length) || !header.next(line) || !line.isEmpty() || length < 0
        || bytes.size() - header.at() != size_t(length))
        return false;
    const QByteArray path = QByteArray::fromPercentEncoding(folder);
    if (path.toPercentEncoding() != folder || !path.startsWith('/'))
        return false;
    String text;
    if (!DecodeWtf8(bytes.substr(header.at()), text) || text.size() > MemoCapacity)
        return false;
    entry.folder = QFile::decodeName(path);
    entry.text = std::move(text);
    return true;
}

bool WriteEntry(const String &path, const RawBytes &bytes, String *reason)
{
    const String journal = JournalFolder();
    if (journal.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("$XDG_STATE_HOME and $HOME are not set");
        return false;
    }
    // The folder comes first, and if it cannot be made the write is not tried, so an old entry
    // stays untouched.
    return MakePrivateFolder(journal, reason)
        && WriteWholeFileSafely(path, bytes, reason, Flush::ToDisk, Access::OwnerOnly) == WriteStatus::Ok;
}

bool RemoveEntry(const String &path, String *reason)
{
    QFile file(path);
    // remove() also fails when there is no file, so the second test turns that case into success.
    if (file.remove() || !file.exists())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

EntryStatus ReadEntry(const String &folder, int slot, JournalEntry &entry)
{
    RawBytes bytes;
    switch (ReadWholeFile(EntryPath(folder, slot), bytes, nullptr, EntryByteLimit)) {
    case ReadStatus::Missing:
        return EntryStatus::Missing;
    case ReadStatus::Ok:
        break;
    // Whatever else keeps the file from being read whole counts as damaged, not as missing, so the
    // caller still knows that something is there.
    default:
        return EntryStatus::Damaged;
    }
    // An entry of another folder that happens to share the name's checksum
    // is no entry of this one.
    if (!ParseEntry(bytes, entry) || entry.folder != folder || entry.slot != slot)
        return EntryStatus::Damaged;
    return EntryStatus::Ok;
}

bool DiscardEntry(const String &path, String *reason)
{
    const String discarded = JournalFolder() + QLatin1Char('/') + discardedName;
    if (!MakePrivateFolder(discarded, reason))
        return false;
    const String stem = discarded + QLatin1Char('/')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-")) + QFileInfo(path).fileName();
    String target = stem;
    // The first name has no number; if it is taken, "-2" is tried, then "-3". The search matters
    // because QFile::rename does not replace an existing file.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    QFile entry(path);
    if (!entry.rename(target)) {
        if (reason)
            *reason = entry.errorString();
        return false;
    }
    // Its week starts now, not when the entry was last written.
    if (entry.open(QIODevice::ReadOnly))
        entry.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    return true;
}

void RemoveOldDiscardedEntries()
{
    // Looked at with every start: most find no folder, and cost one look.
    const QString journal = JournalFolder();
    const QDir discarded(journal + QLatin1Char('/') + discardedName);
    // Without a journal folder the path above would be "/discarded", so the empty case is ruled
    // out before the disk is looked at.
    if (journal.isEmpty() || !discarded.exists())
        return;
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-DiscardedKeptSeconds);
    for (const QFileInfo &info : discarded.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Goes by the modification time that DiscardEntry set. A file that cannot be removed is
        // passed over without a report, and the next call tries it again.
        if (info.lastModified() < limit)
            QFile::remove(info.filePath());
    }
}

void ReportJournalProblem(const String &programName, const String &message)
{
    // The texts are passed as arguments, so a percent sign in a path is printed as it is. The
    // temporary byte arrays live until the call returns, which keeps their pointers valid.
    std::fprintf(stderr, "%s: %s\n", programName.toLocal8Bit().constData(), message.toLocal8Bit().constData());
}
