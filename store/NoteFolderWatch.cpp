/*
 * Turns file-system signals into one callback for each slot whose file changed: a signal only
 * starts a timer, and look() then compares fresh stamps with those of the previous look. The
 * constructor records the first stamps, so files already there are not reported.
 */
#include "NoteFolderWatch.h"

#include "MemoSlot.h"
#include "SysUtils.h"

NoteFolderWatch::NoteFolderWatch(std::function<void(int slot)> changed)
    : changed_(std::move(changed)), folder_(ExpandFileName(QStringLiteral(".")))
{
    settle_.setSingleShot(true);
    // Starting a running timer begins its wait anew: signals at 0 and 100 ms give one look, at 250
    // ms.
    settle_.setInterval(SettleMs);
    QObject::connect(&settle_, &QTimer::timeout, &watcher_, [this] { look(); });
    // A file replaced by rename is a new file: the folder tells of it, and
    // the watch on the old one ends with it, so each look watches the files
    // there are now.
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_, [this] { settle_.start(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, &watcher_, [this] { settle_.start(); });
    watcher_.addPath(folder_);
    for (int number = 1; number <= MemoSlotCount; ++number) {
        const size_t i = size_t(number - 1);
        existed_[i] = StampOfFile(folder_ + QLatin1Char('/') + String::fromUtf8(MemoSlot(number).FileName), seen_[i]);
    }
    watchFiles();
}

void NoteFolderWatch::watchFiles()
{
    for (int number = 1; number <= MemoSlotCount; ++number) {
        const String path = folder_ + QLatin1Char('/') + String::fromUtf8(MemoSlot(number).FileName);
        if (!watcher_.files().contains(path) && IsExistingNonDirectory(path))
            watcher_.addPath(path);
    }
}

void NoteFolderWatch::look()
{
    // Done before stamping, so that a write after the stamp is signalled and brings another look.
    watchFiles();
    for (int number = 1; number <= MemoSlotCount; ++number) {
        const size_t i = size_t(number - 1);
        FileStamp now;
        const bool exists = StampOfFile(folder_ + QLatin1Char('/') + String::fromUtf8(MemoSlot(number).FileName), now);
        const bool same = exists == existed_[i] && (!exists || SameFileState(now, seen_[i]));
        // Stored before the callback, so a look started from within it would not report this
        // change again.
        existed_[i] = exists;
        seen_[i] = now;
        if (!same)
            changed_(number);
    }
}
