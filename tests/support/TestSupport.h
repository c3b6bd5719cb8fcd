#pragma once
// Shared helpers for the tests: a temporary working directory, file fixtures
// and answering modal message boxes.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <functional>
#include <optional>
#include <vector>

// Makes a fresh temporary directory the working directory for its lifetime
// and points the executable path (and so the settings file) into it.
class ScopedWorkingDir {
public:
    ScopedWorkingDir();
    ~ScopedWorkingDir();
    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }
    // The settings file that belongs to the executable path set for the test.
    QString iniPath() const { return dir_.filePath(QStringLiteral("memobar.ini")); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Sets or unsets environment variables and puts the old values back on scope
// exit, so that a test leaves the process environment as it found it.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    void set(const char *name, const QByteArray &value);
    void unset(const char *name);

private:
    struct Saved {
        QByteArray name;
        std::optional<QByteArray> value;
    };
    void save(const char *name);
    std::vector<Saved> saved_;
};

// The memo file of slot 1 to 5, "Memo1.txt" to "Memo5.txt".
QString memoFileName(int slot);

QByteArray readFileBytes(const QString &path);
void writeFileBytes(const QString &path, const QByteArray &bytes);

// Makes the symbolic link `link` to `target`; false when that fails.
bool makeLink(const QString &target, const QString &link);

// Every entry of a folder, hidden ones included, sorted by name, so that a
// temporary file left behind by a save shows up.
QStringList entriesOf(const QString &folder);

// The bytes with every line break, CR LF, lone CR or lone LF, written as
// CR LF, as a save writes the lines. Each byte is taken on its own, so a
// fixture must not put a CR or LF right after a Shift-JIS lead byte, where
// it is no break.
QByteArray withCrLf(const QByteArray &bytes);

// Fills the file system that holds `path` to the last byte with a file of
// that name; false when the file cannot be made.
bool fillFileSystem(const QString &path);

// Counts the reads of a file's content, by anyone, from its creation on:
// a whole-file read of a file of any size is one.
class FileReads {
public:
    explicit FileReads(const QString &path);
    ~FileReads();
    FileReads(const FileReads &) = delete;
    FileReads &operator=(const FileReads &) = delete;
    // The reads since the last call (since the creation at first); -1 when
    // the file cannot be watched.
    int take();

private:
    int watch_;
};

// Records every modal message box that appears while it lives and answers it
// by pressing Enter (or runs `answer` on it first when given).
class ModalBoxAnswerer {
public:
    struct Box {
        QString title;
        QString text;
        int icon; // QMessageBox::Icon
    };
    explicit ModalBoxAnswerer(std::function<void(QWidget *)> answer = {});
    ~ModalBoxAnswerer();
    const QList<Box> &boxes() const;
    QStringList texts() const;

private:
    struct Impl;
    Impl *d;
};

// The lines of `text` that contain `part`.
int linesContaining(const QString &text, const QString &part);

// Takes what the process writes to standard error while it lives, for a
// test to read, and passes it on to the real standard error at the end, so
// that nothing is hidden from the test's log.
class StandardErrorCapture {
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;
    // What was written so far, as UTF-8 text.
    QString text() const;

private:
    int saved_ = -1;
    int file_ = -1;
};

// The seed of a test that draws its cases from a generator:
// MEMOBAR_KILL_SEED when it is set, else `fixed`. A test that fails while
// it lives says in its log which seed it ran with, so that the run can be
// repeated.
class SeedOfTheRun {
public:
    explicit SeedOfTheRun(quint32 fixed);
    ~SeedOfTheRun();
    quint32 value() const { return seed_; }

private:
    quint32 seed_;
};

// An answer for ModalBoxAnswerer: presses `button` (a
// QMessageBox::StandardButton) on a box that has it, and Enter on any other.
std::function<void(QWidget *)> answerWith(int button);

// Drops the offscreen platform's notes about what it cannot do (raise a
// window, pass size hints to a window manager), which say nothing about the
// program and would bury the test output.
void installQuietMessageHandler();
