// Memo-file bytes to memo text and back: the code page a file is read in, and
// that saving it again loses no byte and no typed character.
#include "ByteLiterals.h"
#include "MemoText.h"

#include "LineBreaks.h"

#include <QRandomGenerator>
#include <QTest>

#include <clocale>
#include <string>

namespace {

// A note written on Japanese Windows: katakana, a kanji whose second byte is
// a backslash, NEC's circled one, half-width kana and a path.
const QByteArray shiftJisNote = b("\x83\x74\x83\x40\x83\x43\x83\x8b\r\n" // ファイル
                                  "\x95\x5c\x8e\xa6\r\n"                 // 表示
                                  "\x87\x40\xb1\xb2\xb3\r\n"             // ①ｱｲｳ
                                  "C:\\memo\\\x95\x5c.txt");             // C:\memo\表.txt
const QString shiftJisText = u(u"ファイル\r\n表示\r\n①ｱｲｳ\r\nC:\\memo\\表.txt");

class LocaleRestorer {
public:
    LocaleRestorer() : saved_(setlocale(LC_CTYPE, nullptr)) {}
    ~LocaleRestorer() { setlocale(LC_CTYPE, saved_.c_str()); }

private:
    std::string saved_;
};

} // namespace

class TestMemoText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsAndWritesBack_data();
    void readsAndWritesBack();
    void savesLineBreaksAsCrLf_data();
    void savesLineBreaksAsCrLf();
    void fallsBackToUtf8ForTypedText_data();
    void fallsBackToUtf8ForTypedText();
    void readsAsEachCodePageAdjustsItsBytes();
    void readAheadGivesWhatReadingAtOnceGives_data();
    void readAheadGivesWhatReadingAtOnceGives();
};

void TestMemoText::initTestCase()
{
    // Takes the environment's locale (C.UTF-8 under ctest) once, so that a
    // test can set another.
    TCodePage::System();
}

void TestMemoText::readsAndWritesBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("codePage");

    for (const char *locale : {"C.UTF-8", "C"}) {
        QTest::addRow("%s shift-jis-note", locale) << locale << shiftJisNote << shiftJisText << b("CP932");
        QTest::addRow("%s utf8-note", locale) << locale << b("\xe3\x83\xa1\xe3\x83\xa2\r\nnote \xf0\x9f\x93\x9d\r\n")
                                              << u(u"メモ\r\nnote 📝\r\n") << b("UTF-8");
        QTest::addRow("%s ascii-note", locale) << locale << b("plain\r\n\r\n") << u(u"plain\r\n\r\n") << b("UTF-8");
        QTest::addRow("%s empty", locale) << locale << QByteArray() << QString() << b("UTF-8");
        QTest::addRow("%s utf8-byte-order-mark", locale)
            << locale << b("\xef\xbb\xbfmemo") << u(u"\xfeffmemo") << b("UTF-8");
        // Valid in neither: the bytes are held in the locale's code page, and
        // what is valid between them reads right.
        QTest::addRow("%s valid-in-neither", locale)
            << locale << b("\xff\xfe abc \x80\r\n\xe8\xa1\xa8") << u(u"\xdcff\xdcfe abc \xdc80\r\n表") << b("UTF-8");
        QTest::addRow("%s nul-bytes", locale) << locale << b("a\0b\r\n\0") << u(u"a\0b\r\n\0") << b("UTF-8");
        // A pair that Windows never writes (NEC's code for 纊) makes the file
        // not Shift-JIS either, so that its bytes are kept.
        QTest::addRow("%s shift-jis-with-nec-selected-pair", locale)
            << locale << b("\x95\x5c\xed\x40") << u(u"\xdc95\\\xdced@") << b("UTF-8");
        // Shift-JIS with one bad byte is not Shift-JIS: held as UTF-8.
        QTest::addRow("%s shift-jis-with-bad-byte", locale)
            << locale << b("\x95\x5c\x85\x40") << u(u"\xdc95\\\xdc85@") << b("UTF-8");
    }
}

// Each file here is already in CR LF, so that saving gives it back byte for byte.
void TestMemoText::readsAndWritesBack()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, codePage);
    LocaleRestorer restorer;
    QVERIFY(setlocale(LC_CTYPE, locale.toLatin1().constData()));

    const MemoContent content = DecodeMemoBytes(bytes.toStdString());
    QCOMPARE(content.text, text);
    QCOMPARE(QByteArray::fromStdString(content.codePage.Name()), codePage);

    TCodePage used = TCodePage::Utf8();
    const RawBytes written = EncodeMemoText(content.text, content.codePage, &used);
    QCOMPARE(qbytes(written), bytes);
    QVERIFY(used == content.codePage);
}

void TestMemoText::savesLineBreaksAsCrLf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("shift-jis-lf") << b("\x95\x5c\n\x83\x74\n") << u(u"表\r\nフ\r\n") << b("\x95\x5c\r\n\x83\x74\r\n");
    QTest::newRow("utf8-cr") << b("\xe8\xa1\xa8\rb\r") << u(u"表\r\nb\r\n") << b("\xe8\xa1\xa8\r\nb\r\n");
    QTest::newRow("held-byte-before-lf") << b("\xff\nx") << u(u"\xdcff\r\nx") << b("\xff\r\nx");
    // Not Shift-JIS (a lead byte before LF), so the LF is a line break of
    // the bytes held in UTF-8.
    QTest::newRow("shift-jis-lead-before-lf")
        << b("\x95\x5c\x82\n") << u(u"\xdc95\\\xdc82\r\n") << b("\x95\x5c\x82\r\n");
}

void TestMemoText::savesLineBreaksAsCrLf()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);

    const MemoContent content = DecodeMemoBytes(bytes.toStdString());
    QCOMPARE(content.text, text);
    QCOMPARE(qbytes(EncodeMemoText(content.text, content.codePage)), saved);
}

void TestMemoText::fallsBackToUtf8ForTypedText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("reread");

    QTest::newRow("emoji-in-shift-jis-note")
        << shiftJisNote.left(10) << u(u"😀") << b("\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab\r\n\xf0\x9f\x98\x80")
        << u(u"ファイル\r\n😀");
    QTest::newRow("yen-in-shift-jis-note") << b("\x95\x5c") << u(u"¥") << b("\xe8\xa1\xa8\xc2\xa5") << u(u"表¥");
    // A stray surrogate has no UTF-8 form; it alone becomes U+FFFD.
    QTest::newRow("stray-surrogate") << b("\x95\x5c") << u(u"\xd800") << b("\xe8\xa1\xa8\xef\xbf\xbd")
                                     << u(u"表\xfffd");
}

void TestMemoText::fallsBackToUtf8ForTypedText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    QFETCH(QString, reread);

    const MemoContent content = DecodeMemoBytes(bytes.toStdString());
    TCodePage used = TCodePage::ShiftJis();
    const RawBytes saved = EncodeMemoText(content.text + typed, content.codePage, &used);
    QCOMPARE(qbytes(saved), written);
    QVERIFY(used == TCodePage::Utf8());

    const MemoContent again = DecodeMemoBytes(saved);
    QCOMPARE(again.text, reread);
    QVERIFY(again.codePage == TCodePage::Utf8());
}

// Reading a file as Shift-JIS in a UTF-8 locale reuses the bytes adjusted
// under UTF-8's rule; the result must be that of adjusting them under
// Shift-JIS's own lead-byte rule.
void TestMemoText::readsAsEachCodePageAdjustsItsBytes()
{
    const QList<QByteArray> pieces = {b("\r"),       b("\n"),   b("\r\n"), b("\x95\x5c"), b("\x81\x81"),
                                      b("\x83\x74"), b("\x82"), b("\xb1"), b("a"),        b("\xe8\xa1\xa8")};
    const TCodePage shiftJis = TCodePage::ShiftJis();
    const TCodePage utf8 = TCodePage::Utf8();
    QRandomGenerator random(2001);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        for (int count = int(random.bounded(12)); count > 0; --count)
            bytes += pieces.at(int(random.bounded(pieces.size())));
        const RawBytes raw = bytes.toStdString();

        String expected;
        TCodePage expectedCodePage = utf8;
        if (!utf8.Decode(AdjustLineBreaks(raw, utf8), expected)) {
            expectedCodePage = shiftJis;
            if (!shiftJis.Decode(AdjustLineBreaks(raw, shiftJis), expected)) {
                expectedCodePage = utf8;
                expected = utf8.DecodeKeepingBytes(AdjustLineBreaks(raw, utf8));
            }
        }
        const MemoContent content = DecodeMemoBytes(raw);
        QVERIFY2(content.text == expected && content.codePage == expectedCodePage, bytes.toHex(' ').constData());
    }
}

// A note read ahead in a UTF-8 locale is only checked and measured when it
// is valid UTF-8, and decoded when first needed. Its text, its length and
// its start must then be those of reading it at once, also where a piece of
// the decoding ends in a CR LF or a character.
void TestMemoText::readAheadGivesWhatReadingAtOnceGives_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("deferred");

    const QByteArray toPieceEnd(65535, 'x');
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("lone CR and LF among characters") << b("\r\xe3\x81\x82\n\r\n\r\r\n\xc3\xa9\r") << true;
    QTest::newRow("surrogate pairs") << b("\xf0\x9f\x98\x80\n\xf0\x9f\x93\x9d") << true;
    QTest::newRow("cut short before LF, read as Shift-JIS") << b("ab\xe3\x81\n") << false;
    QTest::newRow("held bytes") << b("\xff\xfe\n") << false;
    QTest::newRow("CR LF across a piece end") << toPieceEnd + "\r\n\r" + toPieceEnd << true;
    QTest::newRow("lone CR at a piece end") << toPieceEnd + "\r" + toPieceEnd << true;
    QTest::newRow("character across a piece end") << toPieceEnd.left(65534) + b("\xf0\x9f\x98\x80\n") << true;
    QTest::newRow("ill-formed after a piece end") << toPieceEnd + "\n\n" + b("\xc0\xaf") << false;
    QTest::newRow("Japanese over many pieces")
        << QStringLiteral("明日の会議は十時から。\n資料を三部印刷して📝\r").repeated(10000).toUtf8() << true;
}

void TestMemoText::readAheadGivesWhatReadingAtOnceGives()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, deferred);
    const TCodePage utf8 = TCodePage::Utf8();

    const MemoContent atOnce = DecodeMemoBytes(raw(bytes), utf8);
    const MemoReading ahead = ReadMemoBytes(raw(bytes), utf8);
    QCOMPARE(ahead.bytes != nullptr, deferred);
    if (!deferred) {
        QCOMPARE(ahead.content.text, atOnce.text);
        QVERIFY(ahead.content.codePage == atOnce.codePage);
        return;
    }
    QVERIFY(atOnce.codePage == utf8);
    const String later = DecodeValidUtf8Memo(*ahead.bytes);
    QCOMPARE(later, atOnce.text);
    QCOMPARE(ahead.length, later.size());
    for (const qsizetype count :
         {qsizetype(0), qsizetype(1), qsizetype(2), later.size() / 2, later.size(), later.size() + 1}) {
        const String start = ValidUtf8MemoStart(*ahead.bytes, count);
        QVERIFY(later.startsWith(start));
        QVERIFY(start.size() >= qMin(count, later.size()));
    }
}

QTEST_APPLESS_MAIN(TestMemoText)
#include "tst_memotext.moc"
