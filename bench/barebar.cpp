// The bare bar: a Qt 6 tool window of 525x18 with five buttons and nothing
// else. Start-up time and memory of memobar are measured against it.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget bar(nullptr, Qt::Tool);
    // The same title as the memo bar, so that both are found alike.
    bar.setWindowTitle(QStringLiteral("メモ"));
    bar.setFixedSize(525, 18);
    for (int i = 0; i < 5; ++i) {
        auto *button = new QPushButton(QString::number(i + 1), &bar);
        button->setGeometry(i * 104, 0, 105, 17);
    }
    bar.move(206, 91);
    bar.show();
    return app.exec();
}
