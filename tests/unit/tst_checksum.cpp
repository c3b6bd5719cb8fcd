// The checksum kept of a note's file is XXH64 with seed 0, so that it can
// be checked with `xxhsum -H64`; the reference values are xxhsum's. The
// sizes cover every tail the four-lane loop leaves (0 to 31 bytes) and
// lengths where the loop runs.
#include "Checksum.h"

#include <QTest>

class TestChecksum : public QObject {
    Q_OBJECT

private slots:
    void asXxhsumGivesIt_data();
    void asXxhsumGivesIt();
};

void TestChecksum::asXxhsumGivesIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("checksum");
    QTest::newRow("nothing") << QByteArray() << quint64(0xef46db3751d8e999ull);
    QTest::newRow("one byte") << QByteArray("a") << quint64(0xd24ec4f1a98c6e5bull);
    QTest::newRow("three bytes") << QByteArray("abc") << quint64(0x44bc2cf5ad770999ull);
    QTest::newRow("12 bytes: 8, then 4") << QByteArray(12, 'y') << quint64(0x87383e5c40499c6aull);
    QTest::newRow("31 bytes: no stripe yet") << QByteArray(31, 'y') << quint64(0xc8e1705517aa9600ull);
    QTest::newRow("32 bytes: one stripe, nothing left") << QByteArray(32, 'y') << quint64(0x64da1f1d3495ce66ull);
    QTest::newRow("33 bytes: one stripe, 1 left") << QByteArray(33, 'y') << quint64(0xf27d5a84556caef4ull);
    QTest::newRow("43 bytes: one stripe, 8, then 3")
        << QByteArray("The quick brown fox jumps over the lazy dog") << quint64(0x0b242d361fda71bcull);
    QTest::newRow("100 bytes: three stripes, then 4") << QByteArray(100, 'x') << quint64(0x92f0de5a88a3c094ull);
}

void TestChecksum::asXxhsumGivesIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, checksum);
    QCOMPARE(quint64(Checksum64(bytes.constData(), size_t(bytes.size()))), checksum);
}

QTEST_APPLESS_MAIN(TestChecksum)
#include "tst_checksum.moc"
