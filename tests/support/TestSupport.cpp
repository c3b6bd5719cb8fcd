#include "TestSupport.h"

#include "SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

ScopedWorkingDir::ScopedWorkingDir() : previous_(QDir::currentPath())
{
    if (dir_.isValid()) {
        QDir::setCurrent(dir_.path());
        SetModuleFileNameForTesting(dir_.filePath(QStringLiteral("memobar")));
    }
}

ScopedWorkingDir::~ScopedWorkingDir()
{
    SetModuleFileNameForTesting(QString());
    QDir::setCurrent(previous_);
}

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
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

struct ModalBoxAnswerer::Impl {
    QTimer timer;
    QList<Box> boxes;
    std::function<void(QWidget *)> answer;
};

ModalBoxAnswerer::ModalBoxAnswerer(std::function<void(QWidget *)> answer) : d(new Impl)
{
    d->answer = std::move(answer);
    d->timer.setInterval(10);
    QObject::connect(&d->timer, &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box || !box->isVisible())
            return;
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
