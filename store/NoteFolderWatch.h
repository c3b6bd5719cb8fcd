#pragma once
// Watching the notes folder for what other programs do to the memo files:
// a write in place, a replacement by rename (as sync tools and editors
// save), a removal. Each slot whose file looks different from the last time
// is reported, a moment after the change, from the event loop.
#include "FileAccess.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <array>
#include <functional>

class NoteFolderWatch {
public:
    // Changes come in bursts (a sync tool writes, renames and sets times);
    // they are taken together once the folder has been quiet this long.
    static constexpr int SettleMs = 150;

    // Starts watching the working directory. `changed` gets the number of
    // each slot whose file changed, also for changes this program made
    // itself: the caller tells them apart by what it knows of the file.
    explicit NoteFolderWatch(std::function<void(int slot)> changed);
    NoteFolderWatch(const NoteFolderWatch &) = delete;
    NoteFolderWatch &operator=(const NoteFolderWatch &) = delete;

private:
    void look();
    void watchFiles();

    std::function<void(int)> changed_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    String folder_;
    std::array<FileStamp, 5> seen_;
    std::array<bool, 5> existed_{};
};
