// The journal's text bytes: every UTF-16 unit of a note, lone surrogates
// included, survives the trip to bytes and back, text without them is plain
// UTF-8, and bytes that no text gives are refused rather than misread.
#include "ByteLiterals.h"
#include "Wtf8.h"

#include <QTest>

// Qt Test calls each _data slot first, then runs the slot of the same name once per row, so a new
// case needs only a new row.
class TestWtf8 : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refusesWhatNoTextGives_data();
    void refusesWhatNoTextGives();
};

void TestWtf8::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("lone");
    QTest::newRow("empty") << QString() << QByteArray() << false;
    QTest::newRow("ASCII with CR LF and NUL") << u(u"a\r\nb\0c") << b("a\r\nb\0c") << false;
    QTest::newRow("two and three bytes") << u(u"é日本") << b("\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac") << false;
    QTest::newRow("last of three bytes, U+FFFF") << u(u"\xffff") << b("\xef\xbf\xbf") << false;
    QTest::newRow("a pair is four bytes") << u(u"x\xd83d\xde00y") << b("x\xf0\x9f\x98\x80y") << false;
    // U+DC81 splits into the bits 1101 110010 000001, which gives ED B2 81.
    QTest::newRow("held byte 0x81") << u(u"a\xdc81") << b("a\xed\xb2\x81") << true;
    QTest::newRow("lone high surrogate at the end") << u(u"a\xd800") << b("a\xed\xa0\x80") << true;
    QTest::newRow("low before high is no pair") << u(u"\xdc00\xd800") << b("\xed\xb0\x80\xed\xa0\x80") << true;
    // The first high surrogate is followed by another high one, so it stands alone; the second
    // must still join DE00 as U+1F600.
    QTest::newRow("high, then a pair") << u(u"\xd800\xd83d\xde00") << b("\xed\xa0\x80\xf0\x9f\x98\x80") << true;
}

void TestWtf8::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lone);
    // Starts as the opposite of the expected flag, so the comparison below fails unless EncodeWtf8
    // sets it, to true or to false.
    bool sawLone = !lone;
    const RawBytes encoded = EncodeWtf8(text, &sawLone);
    QCOMPARE(qbytes(encoded), bytes);
    QCOMPARE(sawLone, lone);
    // A non-empty start makes the empty row show that decoding replaces the old text.
    String decoded = QStringLiteral("unchanged");
    QVERIFY(DecodeWtf8(encoded, decoded));
    QCOMPARE(decoded, text);
    // QString::toUtf8 cannot express a lone surrogate, so only the other rows can be held to it.
    if (!lone)
        QCOMPARE(bytes, text.toUtf8());
}

void TestWtf8::refusesWhatNoTextGives_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("continuation byte alone") << b("a\x80");
    QTest::newRow("overlong two bytes") << b("\xc0\xaf");
    // Would read as U+07FF, which fits in two bytes, DF BF.
    QTest::newRow("overlong three bytes") << b("\xe0\x9f\xbf");
    QTest::newRow("overlong four bytes") << b("\xf0\x8f\xbf\xbf");
    // Would read as U+110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << b("\xf4\x90\x80\x80");
    QTest::newRow("no such lead byte") << b("\xf8\x88\x80\x80\x80");
    QTest::newRow("cut short") << b("\xe6\x97");
    QTest::newRow("cut short before ASCII") << b("\xe6\x97z");
    // These are D83D and DE00 encoded separately; the encoder writes that pair as F0 9F 98 80, so
    // accepting both would give one text two byte forms.
    QTest::newRow("a pair as two sequences") << b("\xed\xa0\xbd\xed\xb8\x80");
}

void TestWtf8::refusesWhatNoTextGives()
{
    QFETCH(QByteArray, bytes);
    String text = QStringLiteral("unchanged");
    QVERIFY(!DecodeWtf8(raw(bytes), text));
    // A refusal must leave the caller's string as it was, with no partly decoded text.
    QCOMPARE(text, QStringLiteral("unchanged"));
}

QTEST_APPLESS_MAIN(TestWtf8)
#include "tst_wtf8.moc"
