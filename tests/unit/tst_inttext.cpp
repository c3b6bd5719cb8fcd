// The integer rule of the settings file: which texts read as which numbers,
// and which give the caller's default.
#include "IntText.h"

#include <QObject>
#include <QTest>

#include <climits>

namespace {

// A default that no row reads as a number, so that a row that wrongly gives
// the default cannot pass for one that reads -1.
constexpr int Default = 4242;

} // namespace

class TestIntText : public QObject {
    Q_OBJECT

private slots:
    void strToIntDef_data();
    void strToIntDef();
};

void TestIntText::strToIntDef_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");

    // Decimal numbers, with their signs and the ends of the 32-bit range.
    QTest::newRow("plain") << QByteArray("640") << 640;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("minus one") << QByteArray("-1") << -1;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    QTest::newRow("leading spaces") << QByteArray("  12") << 12;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("zero then digits is decimal") << QByteArray("010") << 10;
    QTest::newRow("largest") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("smallest") << QByteArray("-2147483648") << INT_MIN;
    QTest::newRow("largest with leading zeros") << QByteArray("0002147483647") << INT_MAX;
    QTest::newRow("one above largest") << QByteArray("2147483648") << Default;
    QTest::newRow("one below smallest") << QByteArray("-2147483649") << Default;
    QTest::newRow("far too large") << QByteArray("99999999999999999999999") << Default;

    // Hexadecimal numbers: every prefix, either case, the 32-bit pattern.
    QTest::newRow("0x prefix") << QByteArray("0x10") << 16;
    QTest::newRow("0X prefix") << QByteArray("0X1F") << 31;
    QTest::newRow("dollar prefix") << QByteArray("$ff") << 255;
    QTest::newRow("x prefix") << QByteArray("xFF") << 255;
    QTest::newRow("X prefix") << QByteArray("X1f") << 31;
    QTest::newRow("hex after spaces") << QByteArray("  $10") << 16;
    QTest::newRow("hex leading zeros") << QByteArray("$000000000010") << 16;
    QTest::newRow("all bits set") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("top bit only") << QByteArray("$80000000") << INT_MIN;
    QTest::newRow("largest positive hex") << QByteArray("0x7fffffff") << INT_MAX;
    QTest::newRow("hex beyond 32 bits") << QByteArray("$100000000") << Default;
    QTest::newRow("0x alone") << QByteArray("0x") << Default;
    QTest::newRow("dollar alone") << QByteArray("$") << Default;
    QTest::newRow("hex digit out of range") << QByteArray("0x1g") << Default;
    QTest::newRow("hex without prefix") << QByteArray("FFFFFFFF") << Default;

    // A sign cannot go with a prefix.
    QTest::newRow("minus dollar") << QByteArray("-$10") << Default;
    QTest::newRow("plus 0x") << QByteArray("+0x10") << Default;
    QTest::newRow("dollar minus") << QByteArray("$-10") << Default;

    // Nothing but the number may be there.
    QTest::newRow("empty") << QByteArray("") << Default;
    QTest::newRow("spaces only") << QByteArray("   ") << Default;
    QTest::newRow("sign only") << QByteArray("-") << Default;
    QTest::newRow("letters") << QByteArray("abc") << Default;
    QTest::newRow("unit after digits") << QByteArray("12px") << Default;
    QTest::newRow("trailing space") << QByteArray("12 ") << Default;
    QTest::newRow("exponent") << QByteArray("1e3") << Default;
    QTest::newRow("decimal point") << QByteArray("1.5") << Default;
    QTest::newRow("space after sign") << QByteArray("- 1") << Default;
    QTest::newRow("tab is not a space") << QByteArray("\t12") << Default;
    QTest::newRow("nul inside") << QByteArray("1\0"
                                              "2",
                                              3)
                                << Default;
    QTest::newRow("two signs") << QByteArray("--1") << Default;
}

void TestIntText::strToIntDef()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    QCOMPARE(StrToIntDef(text.toStdString(), Default), expected);
}

QTEST_GUILESS_MAIN(TestIntText)
#include "tst_inttext.moc"
