// The application icon: the picture installed for desktop menus (size,
// opacity, colours and its main parts), its larger sizes for launchers, and
// the window icon the program sets, which must be the same picture; and the
// desktop entry the program names as its own.
#include "ProgramUnderTest.h"

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSet>
#include <QTest>

namespace {

const QString kResources = QStringLiteral(MEMOBAR_RESOURCES);
const QString kIconPath = kResources + QStringLiteral("/MAINICON.png");

// The 16 standard VGA colours, the only ones the icon may use.
const QSet<QRgb> &vgaColours()
{
    static const QSet<QRgb> colours{
        0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
        0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
    };
    return colours;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("#%1").arg(pixel, 8, 16, QLatin1Char('0'));
}

} // namespace

class TestIcon : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void isOpaque32x32InVgaColours();
    void showsTheSheet_data();
    void showsTheSheet();
    void windowIconIsThePicture();
    void largerSizesRepeatEachPixel_data();
    void largerSizesRepeatEachPixel();
    void namesItsOwnDesktopEntry();

private:
    QImage icon_;
};

void TestIcon::initTestCase()
{
    QVERIFY2(icon_.load(kIconPath), "the icon resource is missing or not a readable image");
}

void TestIcon::isOpaque32x32InVgaColours()
{
    QCOMPARE(icon_.size(), QSize(32, 32));
    for (int y = 0; y < icon_.height(); ++y) {
        for (int x = 0; x < icon_.width(); ++x) {
            const QRgb pixel = icon_.pixel(x, y);
            const QString where = QStringLiteral("pixel (%1, %2) is %3").arg(x).arg(y).arg(describe(pixel));
            QVERIFY2(qAlpha(pixel) == 255, qPrintable(where + QStringLiteral(", not opaque")));
            QVERIFY2(vgaColours().contains(pixel), qPrintable(where + QStringLiteral(", not one of the 16 colours")));
        }
    }
}

void TestIcon::showsTheSheet_data()
{
    // Each row is an area of the icon and a colour that fills it ("every") or
    // appears somewhere in it; the areas leave the drawing room to change.
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("every");

    const QRgb black = 0xFF000000, grey = 0xFF808080, yellow = 0xFFFFFF00, blue = 0xFF0000FF, cyan = 0xFF00FFFF,
               white = 0xFFFFFFFF;
    QTest::newRow("ground, top left") << QRect(0, 0, 3, 3) << cyan << true;
    QTest::newRow("ground, top right") << QRect(29, 0, 3, 3) << cyan << true;
    QTest::newRow("ground, bottom left") << QRect(0, 29, 3, 3) << cyan << true;
    QTest::newRow("ground, bottom right") << QRect(29, 29, 3, 3) << cyan << true;
    QTest::newRow("sheet, middle") << QRect(10, 13, 6, 5) << white << true;
    QTest::newRow("outline, left edge") << QRect(2, 14, 6, 1) << black << false;
    QTest::newRow("outline, top edge") << QRect(14, 0, 1, 5) << black << false;
    QTest::newRow("hatching, top") << QRect(6, 3, 18, 6) << grey << false;
    QTest::newRow("shadow, right edge") << QRect(24, 8, 5, 8) << blue << false;
    QTest::newRow("fold, lower right") << QRect(15, 19, 11, 11) << yellow << false;
}

void TestIcon::showsTheSheet()
{
    QFETCH(QRect, area);
    QFETCH(QRgb, colour);
    QFETCH(bool, every);

    int matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = icon_.pixel(x, y);
            if (pixel == colour)
                ++matching;
            else if (every)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(describe(pixel), describe(colour))));
        }
    }
    QVERIFY2(matching > 0, qPrintable(QStringLiteral("no %1 pixel in the area").arg(describe(colour))));
}

void TestIcon::windowIconIsThePicture()
{
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    QCOMPARE(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32),
             icon_.convertToFormat(QImage::Format_ARGB32));
}

void TestIcon::largerSizesRepeatEachPixel_data()
{
    QTest::addColumn<int>("size");
    for (int size : {64, 128, 256})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestIcon::largerSizesRepeatEachPixel()
{
    QFETCH(int, size);
    QImage larger;
    QVERIFY(larger.load(kResources + QStringLiteral("/icons/memobar-%1.png").arg(size)));
    QCOMPARE(larger.size(), QSize(size, size));
    // Every pixel of the larger icon is the one of the 32x32 design it
    // stands on: no blending at the edges between colours.
    const int factor = size / 32;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = larger.pixel(x, y), drawn = icon_.pixel(x / factor, y / factor);
            if (pixel != drawn)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, the design's (%4, %5) is %6")
                                     .arg(x)
                                     .arg(y)
                                     .arg(describe(pixel))
                                     .arg(x / factor)
                                     .arg(y / factor)
                                     .arg(describe(drawn))));
        }
    }
}

void TestIcon::namesItsOwnDesktopEntry()
{
    // A Wayland compositor looks the desktop entry up by this id; the entry
    // and the metainfo are installed under it.
    const QString id = QGuiApplication::desktopFileName();
    QVERIFY(!id.isEmpty());
    QFile entry(kResources + QLatin1Char('/') + id + QStringLiteral(".desktop"));
    QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
    QVERIFY(entry.readAll().contains("\nIcon=memobar\n"));
    QVERIFY(QFile::exists(kResources + QLatin1Char('/') + id + QStringLiteral(".metainfo.xml")));
}

MEMOBAR_TEST_MAIN(TestIcon)
#include "tst_icon.moc"
