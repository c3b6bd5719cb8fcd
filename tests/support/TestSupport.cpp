/*
 * Gives the tests their guards and fixtures. The guards change state of the whole process (working
 * directory, environment, standard error) and put it back in their destructors, so nested ones
 * must end in the reverse order of their making. The rest reads, writes and rewrites file
 * contents, counts reads of a file through inotify, and answers message boxes from a timer. Some
 * failures to make a fixture end the run through qFatal, while others are told by the return
 * value.
 */
#include "TestSupport.h"

#include "SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

ScopedWorkingDir::ScopedWorkingDir() : previous_(QDir::currentPath())
{
    // Without a folder nothing is changed, and isValid() tells the test so.
    if (dir_.isValid()) {
        QDir::setCurrent(dir_.path());
        SetModuleFileNameForTesting(dir_.filePath(QStringLiteral("memobar")));
    }
}

ScopedWorkingDir::~ScopedWorkingDir()
{
    SetModuleFileNameForTesting(QString());
    // This body runs before dir_ is destroyed, so the process has left the folder when
    // QTemporaryDir removes it.
    QDir::setCurrent(previous_);
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Undone last first, because one name may be saved more than once. With X=1, setting 2 and
    // then 3 saves 1 and 2; going backwards restores 2 and then 1, while going forwards would
    // leave 2.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->value)
            qputenv(it->name.constData(), *it->value);
        else
            qunsetenv(it->name.constData());
    }
}

void ScopedEnvironment::set(const char *name, const QByteArray &value)
{
    save(name);
    qputenv(name, value);
}

void ScopedEnvironment::unset(const char *name)
{
    save(name);
    qunsetenv(name);
}

void ScopedEnvironment::save(const char *name)
{
    Saved s{name, std::nullopt};
    // qgetenv gives an empty array for an unset variable as well as for an empty one; the optional
    // keeps the two apart.
    if (qEnvironmentVariableIsSet(name))
        s.value = qgetenv(name);
    saved_.push_back(s);
}

QString memoFileName(int slot)
{
    return QStringLiteral("Memo%1.txt").arg(slot);
}

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened looks the same to the caller as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture %s", qPrintable(path));
    f.write(bytes);
}

bool makeLink(const QString &target, const QString &link)
{
    // symlink does not replace an existing entry, so a `link` name already taken gives false.
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray withCrLf(const QByteArray &bytes)
{
    // Run by run between breaks, found with memchr: the process tests put
    // notes of megabytes through it every round.
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    // `end` stands for "no more of this byte", so that the smaller of the two positions is the
    // next break, or the end of the text.
    const auto next = [end](const char *from, char byte) {
        const void *found = std::memchr(from, byte, size_t(end - from));
        return found ? static_cast<const char *>(found) : end;
    };
    QByteArray out;
    // Room for one added byte in eight; more lone breaks than that only make the array grow.
    out.reserve(bytes.size() + bytes.size() / 8);
    const char *cr = next(at, '\r');
    const char *lf = next(at, '\n');
    for (;;) {
        // For "a\r\nb\n", cr is 1 and lf is 2: "a" and a break are written and `at` skips to 3.
        // Then cr becomes the end and lf is 4, which writes "b" and a break.
        const char *lineBreak = std::min(cr, lf);
        out.append(at, lineBreak - at);
        if (lineBreak == end)
            return out;
        out += "\r\n";
        at = lineBreak + 1;
        if (*lineBreak == '\r' && at < end && *at == '\n')
            ++at;
        // A position is searched for again only once it has been passed, so text without any CR is
        // scanned for it a single time.
        if (cr < at)
            cr = next(at, '\r');
        if (lf < at)
            lf = next(at, '\n');
    }
}

bool fillFileSystem(const QString &path)
{
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'f');
    // The flush is part of the test: write() may only fill QFile's buffer, and the full disk shows
    // when the buffer goes out.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // What is left is less than a block; one byte at a time takes it.
    while (filler.write("f", 1) == 1 && filler.flush()) {
    }
    return true;
}

FileReads::FileReads(const QString &path) : watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // The opens and closes keep one read's event apart from the next: the
    // kernel merges an event into an equal one just before it.
    const uint32_t events = IN_OPEN | IN_ACCESS | IN_CLOSE;
    if (watch_ >= 0 && inotify_add_watch(watch_, QFile::encodeName(path).constData(), events) < 0) {
        ::close(watch_);
        watch_ = -1;
    }
}

FileReads::~FileReads()
{
    if (watch_ >= 0)
        ::close(watch_);
}

int FileReads::take()
{
    if (watch_ < 0)
        return -1;
    int count = 0;
    // Aligned, because the events are read in place through a pointer to the struct.
    alignas(struct inotify_event) char buffer[4096];
    ssize_t got;
    // The descriptor does not block, so an empty queue makes read fail, which ends the loop.
    while ((got = ::read(watch_, buffer, sizeof buffer)) > 0) {
        for (char *p = buffer; p < buffer + got;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(p);
            count += (event->mask & IN_ACCESS) != 0;
            // Events vary in size: `len` bytes of name follow the fixed part.
            p += sizeof(struct inotify_event) + event->len;
        }
    }
    return count;
}

struct ModalBoxAnswerer::Impl {
    QTimer timer;
    QList<Box> boxes;
    std::function<void(QWidget *)> answer;
};

ModalBoxAnswerer::ModalBoxAnswerer(std::function<void(QWidget *)> answer) : d(new Impl)
{
    d->answer = std::move(answer);
    d->timer.setInterval(10);
    // The box's own event loop runs this timer while the code that opened the box is still waiting
    // for its answer.
    QObject::connect(&d->timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Other modal windows are left alone, and a box that is not visible yet waits for a later
        // tick.
        if (!box || !box->isVisible())
            return;
        // Recorded before it is answered, since the answer may destroy the box. A box that its
        // answer leaves open is recorded again on a later tick.
        d->boxes.append({box->windowTitle(), box->text(), int(box->icon())});
        if (d->answer)
            d->answer(box);
        else
            QTest::keyClick(box, Qt::Key_Return);
    });
    d->timer.start();
}

ModalBoxAnswerer::~ModalBoxAnswerer()
{
    delete d;
}

const QList<ModalBoxAnswerer::Box> &ModalBoxAnswerer::boxes() const
{
    return d->boxes;
}

QStringList ModalBoxAnswerer::texts() const
{
    QStringList out;
    for (const Box &b : d->boxes)
        out << b.text;
    return out;
}

SeedOfTheRun::SeedOfTheRun(quint32 fixed)
{
    bool given = false;
    // Anything but a decimal number that fits, or no variable at all, leaves `given` false.
    seed_ = qEnvironmentVariable("MEMOBAR_KILL_SEED").toUInt(&given);
    if (!given)
        seed_ = fixed;
}

SeedOfTheRun::~SeedOfTheRun()
{
    if (QTest::currentTestFailed())
        qWarning("the run had the seed %u; MEMOBAR_KILL_SEED=%u repeats it", seed_, seed_);
}

std::function<void(QWidget *)> answerWith(int button)
{
    return [button](QWidget *widget) {
        auto *box = static_cast<QMessageBox *>(widget);
        // button() gives null when the box has no such button.
        if (QAbstractButton *answer = box->button(QMessageBox::StandardButton(button)))
            answer->click();
        else
            QTest::keyClick(box, Qt::Key_Return);
    };
}

int linesContaining(const QString &text, const QString &part)
{
    int count = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // A line counts once however often it holds `part`: "ab ab\nab" has two lines with "ab".
        if (line.contains(part))
            ++count;
    }
    return count;
}

StandardErrorCapture::StandardErrorCapture()
{
    std::fflush(stderr);
    char name[] = "/tmp/memobar-stderr-XXXXXX";
    file_ = ::mkstemp(name);
    if (file_ < 0)
        qFatal("cannot make a file for standard error");
    ::unlink(name);
    // Keeps the real standard error for the destructor. The file has no name any more and lasts as
    // long as a descriptor holds it open.
    saved_ = ::dup(2);
    ::dup2(file_, 2);
}

StandardErrorCapture::~StandardErrorCapture()
{
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    // Read back only after descriptor 2 is the real one again, and before file_ is closed, since
    // text() reads from it.
    const QByteArray captured = text().toUtf8();
    [[maybe_unused]] const ssize_t written = ::write(2, captured.constData(), size_t(captured.size()));
    ::close(file_);
}

QString StandardErrorCapture::text() const
{
    std::fflush(stderr);
    QByteArray bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
        // pread takes its own offset and leaves the file's alone. Descriptor 2 shares that offset,
        // so moving it would make later output land in the wrong place.
        const ssize_t got = ::pread(file_, buffer, sizeof buffer, at);
        if (got <= 0)
            break;
        bytes.append(buffer, got);
        at += got;
    }
    return QString::fromUtf8(bytes);
}

namespace {
QtMessageHandler previousHandler = nullptr;

void quietMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

void installQuietMessageHandler()
{
    previousHandler = qInstallMessageHandler(quietMessageHandler);
}
