/*
 * Reads integers from a settings file and gathers changes to be written back together. The first
 * read loads the whole file into memory and later reads search that copy, while writes only join a
 * queue that UpdateFile, or else the destructor, hands over as one replacement of the file. Queued
 * values never enter the copy, so a read after a write still gives what the file held at first.
 */
#include "IniFiles.h"

#include "Exceptions.h"
#include "FileAccess.h"
#include "IniText.h"
#include "IntText.h"
#include "PrivateProfile.h"
#include "SysUtils.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

RawBytes bytesOf(const String &name)
{
    return name.toLatin1().toStdString();
}

} // namespace

struct TIniFile::State {
    std::vector<ProfileWrite> pending;
    bool read = false;
    RawBytes content; // what the file held when it was read
};

TIniFile::TIniFile(const String &fileName) : fileName_(fileName), state_(std::make_unique<State>()) {}

TIniFile::~TIniFile()
{
    if (state_->pending.empty())
        return;
    // An exception leaving a destructor would end the program, so a refused write is only reported
    // here; call UpdateFile first to handle it.
    try {
        UpdateFile();
    } catch (const EIniFileException &error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
}

int TIniFile::ReadInteger(const String &section, const String &ident, int defaultValue)
{
    if (!state_->read) {
        // Set before the attempt, so a failed read is not repeated: the content stays empty and
        // lookups find nothing.
        state_->read = true;
        const String path = ProfileFilesOf(fileName_).read;
        if (ReadProfileFile(path, state_->content, nullptr) == ReadStatus::TooLarge) {
            // Said once: every accessor of the start meets the same file.
            static bool told = false;
            if (!told)
                std::fprintf(stderr,
                             "memobar: %s is larger than %zu bytes and is not read; the windows keep "
                             "their designed places\n",
                             ExpandFileName(path).toLocal8Bit().constData(), SettingsFileByteLimit);
            told = true;
        }
    }
    const std::optional<RawBytes> value = IniText::FindValue(state_->content, bytesOf(section), bytesOf(ident));
    return StrToIntDef(value ? *value : RawBytes(), defaultValue);
}

void TIniFile::WriteInteger(const String &section, const String &ident, int value)
{
    // Order matters: 10 then 20 queued for one key leaves 20 in the file.
    state_->pending.push_back({bytesOf(section), bytesOf(ident), std::to_string(value)});
}

void TIniFile::UpdateFile()
{
    if (state_->pending.empty())
        return;
    // The queue is emptied before writing, so after a throw the destructor does not try the same
    // values again.
    const std::vector<ProfileWrite> writes = std::exchange(state_->pending, {});
    // The file that refused the values is the one named: the user's own
    // copy when the writes go there.
    const ProfileFiles files = ProfileFilesOf(fileName_);
    String reason;
    if (!WritePrivateProfileStrings(writes, files, &reason))
        throw EIniFileException(ExpandFileName(files.write), reason);
}
