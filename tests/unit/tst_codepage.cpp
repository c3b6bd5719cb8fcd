// The code pages: strict decoding, decoding that holds undecodable bytes,
// encoding, lead bytes and the choice of the locale's charset.
#include "ByteLiterals.h"
#include "CodePage.h"
#include "Utf8.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <string>

namespace {

// The UTF-16 units as four hex digits each, so that a failed comparison shows lone surrogates,
// which cannot be printed: "a" followed by U+DC82 gives "0061 dc82".
QString unitsText(const QString &text)
{
    QStringList units;
    for (QChar c : text)
        units << QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0'));
    return units.join(QLatin1Char(' '));
}

// Every name but "CP932" gives UTF-8, so a misspelt one in a data row would test the wrong page
// without a word.
TCodePage codePageNamed(const QString &name)
{
    return name == QLatin1String("CP932") ? TCodePage::ShiftJis() : TCodePage::Utf8();
}

// Restores the locale's charset when a test has changed it.
class LocaleRestorer {
public:
    // The name is copied into a string, because the buffer that setlocale returns may be
    // overwritten by the next call.
    LocaleRestorer() : saved_(setlocale(LC_CTYPE, nullptr)) {}
    ~LocaleRestorer()
    {
        setlocale(LC_CTYPE, saved_.c_str());
        // Later rows must find the system's own locales again, not those in the test's folder.
        qunsetenv("LOCPATH");
    }

private:
    std::string saved_;
};

} // namespace

// Each function ending in _data fills the table for the test whose name it extends, and Qt Test
// runs that test once per row. Apart from the process's locale, the tests share only the locales
// that initTestCase builds.
class TestCodePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void decodesShiftJis_data();
    void decodesShiftJis();
    void shiftJisAgreesWithIcu();
    void writesWhatWindowsWrites_data();
    void writesWhatWindowsWrites();
    void refusesWhatHasNoEncoding_data();
    void refusesWhatHasNoEncoding();
    void holdsUndecodableBytes_data();
    void holdsUndecodableBytes();
    void holdsPairsWrittenOtherwise_data();
    void holdsPairsWrittenOtherwise();
    void utf8IsStrict_data();
    void utf8IsStrict();
    void keepsEveryByte_data();
    void keepsEveryByte();
    void leadBytes();
    void systemFollowsLocale_data();
    void systemFollowsLocale();

private:
    // Serves as LOCPATH, with one subfolder for each locale built.
    QTemporaryDir locales_;
    // The locales that were really built; systemFollowsLocale skips the rows of the others.
    QStringList generatedLocales_;
};

// Qt Test calls this once, before the other tests. A locale that cannot be built is no failure
// here; it is just not entered in generatedLocales_.
void TestCodePage::initTestCase()
{
    // Takes the environment's locale once, so that the tests below can set
    // their own.
    TCodePage::System();

    // Only C, C.UTF-8 and POSIX are usually installed; the others are built
    // from the locale sources when they are there.
    QVERIFY2(locales_.isValid(), qPrintable(locales_.errorString()));
    const struct {
        const char *name, *source, *charmap;
    } wanted[] = {
        {"ja_JP.SJIS", "ja_JP", "SHIFT_JIS"},
        {"zh_CN.GBK", "zh_CN", "GBK"},
        {"ja_JP.EUC-JP", "ja_JP", "EUC-JP"},
        {"en_US.ISO-8859-1", "en_US", "ISO-8859-1"},
    };
    for (const auto &locale : wanted) {
        QProcess localedef;
        localedef.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Shift-JIS is not a superset of ASCII, which localedef warns about.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("--no-warnings=ascii"), QStringLiteral("-i"), QLatin1String(locale.source),
                         QStringLiteral("-f"), QLatin1String(locale.charmap),
                         locales_.filePath(QLatin1String(locale.name))});
        // The exit code is not asked for, as localedef also returns nonzero when it wrote the
        // locale but had warnings. The LC_CTYPE file shows whether there is something to use.
        if (localedef.waitForFinished(60000) && localedef.exitStatus() == QProcess::NormalExit
            && QFileInfo::exists(locales_.filePath(QLatin1String(locale.name) + QStringLiteral("/LC_CTYPE"))))
            generatedLocales_ << QLatin1String(locale.name);
    }
}

// These bytes must decode strictly and be written back unchanged, so a row may only hold the code
// that the encoder prefers for its character.
void TestCodePage::decodesShiftJis_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("katakana") << b("\x83\x74\x83\x40\x83\x43\x83\x8b") << u(u"ファイル");
    // The second byte of 表 (95 5C) and of ソ (83 5C) is ASCII's backslash, and must not be taken
    // for one.
    QTest::newRow("second-byte-backslash") << b("\x95\x5c\x8e\xa6\x83\x5c") << u(u"表示ソ");
    // On their own, 5C and 7E are the backslash and the tilde, not the yen sign and overline of
    // JIS X 0201.
    QTest::newRow("ascii-backslash-and-tilde") << b("C:\\memo~") << u(u"C:\\memo~");
    // Single bytes A1 to DF map in order from U+FF61, so B1 gives U+FF71.
    QTest::newRow("half-width-kana") << b("\xb1\xb2\xb3\xa1\xdf") << u(u"ｱｲｳ｡ﾟ");
    QTest::newRow("nec-row-13") << b("\x87\x40\x87\x54\x87\x8a") << u(u"①Ⅰ㈱");
    QTest::newRow("ibm-extension") << b("\xfa\x40\xfa\x5c\xfc\x4b") << u(u"ⅰ纊黑");
    // Each lead byte has 188 trail bytes, 40 to 7E and 80 to FC. F0 7E is therefore number 62
    // (U+E03E), and F0 80 follows it directly as U+E03F, since 7F is no trail byte. F9 FC is
    // number 9 * 188 + 187 = 1879, U+E757.
    QTest::newRow("user-defined-area") << b("\xf0\x40\xf0\x7e\xf0\x80\xf9\xfc") << u(u"\xe000\xe03e\xe03f\xe757");
    QTest::newRow("nul-and-controls") << b("a\0\x01\r\n\x7f") << u(u"a\0\x01\r\n\x7f");
    // Long enough for the sixteen-byte ASCII steps, with a pair across one.
    QTest::newRow("pair-across-ascii-block") << b("0123456789abcde\x95\x5c"
                                                  "0123456789abcdef\x8e\xa6")
                                             << u(u"0123456789abcde表0123456789abcdef示");
}

void TestCodePage::decodesShiftJis()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const TCodePage shiftJis = TCodePage::ShiftJis();

    String decoded;
    QVERIFY(shiftJis.Decode(raw(bytes), decoded));
    QCOMPARE(unitsText(decoded), unitsText(text));
    // Bytes that decode strictly must give the same text here, with none of them held.
    QCOMPARE(shiftJis.DecodeKeepingBytes(raw(bytes)), text);

    RawBytes encoded;
    QVERIFY(shiftJis.Encode(decoded, encoded));
    QCOMPARE(qbytes(encoded), bytes);
}

// ICU's windows-31j is the Windows table too. Every pair that it decodes and
// writes back as itself must decode alike here; a pair that it writes as
// other bytes, or does not decode, must not decode here.
void TestCodePage::shiftJisAgreesWithIcu()
{
    if (!QStringDecoder("windows-31j").isValid())
        QSKIP("This Qt has no ICU codec for windows-31j");
    const TCodePage shiftJis = TCodePage::ShiftJis();
    int valid = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // The lead bytes are not one range: A0 to DF lie between the two blocks and are passed
        // over.
        if (!shiftJis.IsLeadByte(uchar(lead)))
            continue;
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const QByteArray pair = QByteArray(1, char(lead)) + char(trail);
            // A new decoder for each pair, so that no error or half-read character carries over
            // from the one before.
            QStringDecoder decoder("windows-31j");
            const QString icuText = decoder(pair);
            QStringEncoder encoder("windows-31j");
            // The text must be a single unit, which rules out a pair that ICU reads as two
            // characters of one byte each.
            const bool icuRoundTrip =
                !decoder.hasError() && icuText.size() == 1 && QByteArray(encoder(icuText)) == pair;

            String decoded;
            const bool ours = shiftJis.Decode(raw(pair), decoded);
            QVERIFY2(ours == icuRoundTrip, pair.toHex().constData());
            if (ours) {
                QCOMPARE(decoded, icuText);
                ++valid;
            }
        }
    }
    // The loop alone would also pass if both sides refused everything; the count shows that the
    // expected number of pairs did decode.
    QCOMPARE(valid, 9206);
}

void TestCodePage::writesWhatWindowsWrites_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // Characters with two or three codes: Windows writes JIS X 0208 before
    // NEC's row 13, and the IBM extensions before NEC's selection of them.
    QTest::newRow("nearly-equal") << u(u"≒") << b("\x81\xe0");
    // This character also has the codes EE F9 and FA 54, which holdsPairsWrittenOtherwise checks
    // from the other side.
    QTest::newRow("fullwidth-not-sign") << u(u"￢") << b("\x81\xca");
    QTest::newRow("because") << u(u"∵") << b("\x81\xe6");
    // Also at FA 4A: for the capital numeral NEC's row 13 wins over the IBM extension.
    QTest::newRow("roman-capital") << u(u"Ⅰ") << b("\x87\x54");
    // Also at EE EF: for the small numeral the IBM extension wins over NEC's selection.
    QTest::newRow("roman-small") << u(u"ⅰ") << b("\xfa\x40");
    QTest::newRow("kabushiki") << u(u"㈱") << b("\x87\x8a");
    QTest::newRow("nec-selected-kanji") << u(u"纊") << b("\xfa\x5c");
    QTest::newRow("fullwidth-tilde") << u(u"～") << b("\x81\x60");
    // A held byte is the unit U+DC00 plus its value, so U+DC80 is written as 80 and U+DCFF as FF.
    QTest::newRow("held-bytes") << u(u"a\xdc80\xdcff") << b("a\x80\xff");
}

void TestCodePage::writesWhatWindowsWrites()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    RawBytes encoded;
    // Only the way from text to bytes is tested here; decodesShiftJis goes both ways.
    QVERIFY(TCodePage::ShiftJis().Encode(text, encoded));
    QCOMPARE(qbytes(encoded), bytes);
}

void TestCodePage::refusesWhatHasNoEncoding_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("text");

    // iconv's CP932 writes these as look-alikes (0x5C, 0x8160), which would
    // change the text on the next load.
    QTest::newRow("cp932-yen") << "CP932" << u(u"\x00a5");
    QTest::newRow("cp932-wave-dash") << "CP932" << u(u"〜");
    QTest::newRow("cp932-emoji") << "CP932" << u(u"メモ😀");
    // One character without a code is enough to refuse the whole text, though "caf" could be
    // written.
    QTest::newRow("cp932-latin") << "CP932" << u(u"café");
    QTest::newRow("cp932-lone-high-surrogate") << "CP932" << u(u"a\xd800");
    // Held bytes use U+DC80 to U+DCFF only. This row and the next are the neighbours on either
    // side, which stand for no byte.
    QTest::newRow("cp932-surrogate-below-held") << "CP932" << u(u"\xdc7f");
    QTest::newRow("cp932-surrogate-above-held") << "CP932" << u(u"\xdd00");
    // The literal is split because "b" is a hex digit and would become part of the escape.
    QTest::newRow("utf8-lone-high-surrogate") << "UTF-8"
                                              << u(u"a\xd800"
                                                   "b");
    // The first half of an emoji's surrogate pair, with the text ending before the second.
    QTest::newRow("utf8-high-surrogate-at-end") << "UTF-8" << u(u"a\xd83d");
    QTest::newRow("utf8-surrogate-below-held") << "UTF-8" << u(u"\xdc7f");
    QTest::newRow("utf8-surrogate-above-held") << "UTF-8" << u(u"\xdfff");
}

void TestCodePage::refusesWhatHasNoEncoding()
{
    QFETCH(QString, codePage);
    QFETCH(QString, text);
    RawBytes encoded;
    // Only the refusal is checked, not what Encode leaves in `encoded`.
    QVERIFY(!codePageNamed(codePage).Encode(text, encoded));
}

void TestCodePage::holdsUndecodableBytes_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("held");

    // The lead byte has no second byte to go with, so 82 becomes U+DC82 by itself.
    QTest::newRow("cp932-lead-at-end") << "CP932" << b("a\x82") << u(u"a\xdc82");
    // LF is no trail byte: only the lead byte is held, and the line break stays a line break.
    QTest::newRow("cp932-lead-before-lf") << "CP932" << b("\x82\nb") << u(u"\xdc82\nb");
    QTest::newRow("cp932-lead-before-del") << "CP932" << b("\x82\x7f") << u(u"\xdc82\x7f");
    // FD is neither a trail byte nor a character of its own, so both bytes are held.
    QTest::newRow("cp932-lead-before-fd") << "CP932" << b("\x81\xfd") << u(u"\xdc81\xdcfd");
    // Bytes that Windows maps only so that any byte survives its round trip;
    // Shift-JIS text never holds them.
    QTest::newRow("cp932-80-a0-fd-fe-ff")
        << "CP932" << b("\x80\xa0\xfd\xfe\xff") << u(u"\xdc80\xdca0\xdcfd\xdcfe\xdcff");
    // An unmapped pair is held whole, so that the next pair stays in step.
    QTest::newRow("cp932-unmapped-pair-ascii-trail") << "CP932" << b("\x85\x40\x95\x5c") << u(u"\xdc85@表");
    // EB 95 has the form of a pair but no character, so both bytes are held and 5C is left as a
    // backslash. Holding EB alone would read 95 5C as 表.
    QTest::newRow("cp932-unmapped-pair-lead-trail") << "CP932" << b("\xeb\x95\x5c") << u(u"\xdceb\xdc95\\");
    QTest::newRow("utf8-lone-continuation") << "UTF-8"
                                            << b("\x80"
                                                 "a")
                                            << u(u"\xdc80"
                                                 "a");
    // The sequence breaks off at "A", which must not be swallowed; the complete one after it
    // decodes as usual.
    QTest::newRow("utf8-cut-sequence") << "UTF-8"
                                       << b("\xe3\x81"
                                            "A\xe3\x81\x82")
                                       << u(u"\xdce3\xdc81"
                                            "Aあ");
    // Three bytes of a four-byte sequence, each held as a unit of its own.
    QTest::newRow("utf8-cut-at-end") << "UTF-8" << b("x\xf0\x9f\x98") << u(u"x\xdcf0\xdc9f\xdc98");
    QTest::newRow("utf8-ff-fe") << "UTF-8"
                                << b("\xff\xfe"
                                     "a")
                                << u(u"\xdcff\xdcfe"
                                     "a");
    // E9 would start a three-byte sequence, but a space follows. It lies at offset 19, after one
    // whole block of sixteen ASCII bytes.
    QTest::newRow("utf8-latin1-in-ascii-block")
        << "UTF-8" << b("0123456789abcdefcaf\xe9 0123456789abcdef") << u(u"0123456789abcdefcaf\xdce9 0123456789abcdef");
}

void TestCodePage::holdsUndecodableBytes()
{
    QFETCH(QString, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, held);
    const TCodePage page = codePageNamed(codePage);

    String decoded;
    // Strict decoding has to refuse the row, or the row would say nothing about holding bytes.
    QVERIFY(!page.Decode(raw(bytes), decoded));
    const String kept = page.DecodeKeepingBytes(raw(bytes));
    QCOMPARE(unitsText(kept), unitsText(held));
    RawBytes encoded;
    QVERIFY(page.Encode(kept, encoded));
    QCOMPARE(qbytes(encoded), bytes);
}

// A pair that Windows decodes into a character that it writes as other bytes
// is not taken for that character, which would be saved as those other
// bytes: it is held, and written back as it was.
void TestCodePage::holdsPairsWrittenOtherwise_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("held");

    // Only bytes from 80 up are held as surrogates. The trail byte 40 stays the "@" that it is in
    // ASCII, and encoding puts ED 40 together again.
    QTest::newRow("nec-selected-kanji") << b("\xed\x40") << u(u"\xdced@");              // 纊, written FA 5C
    QTest::newRow("nec-selected-roman") << b("\xee\xef") << u(u"\xdcee\xdcef");         // ⅰ, written FA 40
    QTest::newRow("nec-selected-fullwidth-not") << b("\xee\xf9") << u(u"\xdcee\xdcf9"); // ￢, written 81 CA
    QTest::newRow("ibm-fullwidth-not") << b("\xfa\x54") << u(u"\xdcfaT");               // ￢, written 81 CA
    QTest::newRow("ibm-roman-capital") << b("\xfa\x4a") << u(u"\xdcfaJ");               // Ⅰ, written 87 54
    QTest::newRow("nec-row-13-nearly-equal") << b("\x87\x90") << u(u"\xdc87\xdc90");    // ≒, written 81 E0
}

void TestCodePage::holdsPairsWrittenOtherwise()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, held);
    const TCodePage shiftJis = TCodePage::ShiftJis();

    String decoded;
    // The strict decoder refuses such a pair too, although Windows has a character for it.
    QVERIFY(!shiftJis.Decode(raw(bytes), decoded));

    // Between two characters, so that the held pair must not pull its
    // neighbours out of step.
    const QByteArray framed = b("\x95\x5c") + bytes + b("\x8e\xa6");
    // With EE EF in the frame, holding EE alone would let EF pair with the 8E after it, and 示 (8E
    // A6) would be lost.
    const String kept = shiftJis.DecodeKeepingBytes(raw(framed));
    QCOMPARE(unitsText(kept), unitsText(u(u"表") + held + u(u"示")));
    RawBytes encoded;
    QVERIFY(shiftJis.Encode(kept, encoded));
    QCOMPARE(qbytes(encoded), framed);
}

void TestCodePage::utf8IsStrict_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("text");

    // Two bytes start at U+0080: C2 gives 2, and 2 * 64 + 0 = 128.
    QTest::newRow("two-byte-lowest") << b("\xc2\x80") << true << u(u"\x0080");
    QTest::newRow("overlong-nul") << b("\xc0\x80") << false << QString();
    // Would be 1 * 64 + 63 = 127, U+007F, which fits in one byte; a longer form than needed is
    // refused.
    QTest::newRow("overlong-two-byte") << b("\xc1\xbf") << false << QString();
    // Would be U+07FF, which fits in two bytes. The next row, one step higher, is the first that
    // needs three.
    QTest::newRow("overlong-three-byte") << b("\xe0\x9f\xbf") << false << QString();
    QTest::newRow("three-byte-lowest") << b("\xe0\xa0\x80") << true << u(u"\x0800");
    // Would be U+FFFF, which fits in three bytes.
    QTest::newRow("overlong-four-byte") << b("\xf0\x8f\xbf\xbf") << false << QString();
    QTest::newRow("last-before-surrogates") << b("\xed\x9f\xbf") << true << u(u"\xd7ff");
    // ED A0 80 would be U+D800. Surrogates have no UTF-8 form, so after ED the second byte may
    // only go up to 9F.
    QTest::newRow("first-surrogate") << b("\xed\xa0\x80") << false << QString();
    QTest::newRow("last-surrogate") << b("\xed\xbf\xbf") << false << QString();
    QTest::newRow("first-after-surrogates") << b("\xee\x80\x80") << true << u(u"\xe000");
    // U+10000, the first code point that takes two UTF-16 units.
    QTest::newRow("four-byte-lowest") << b("\xf0\x90\x80\x80") << true << u(u"\xd800\xdc00");
    QTest::newRow("highest-code-point") << b("\xf4\x8f\xbf\xbf") << true << u(u"\xdbff\xdfff");
    // Would be U+110000, one past the last code point.
    QTest::newRow("above-highest") << b("\xf4\x90\x80\x80") << false << QString();
    QTest::newRow("f5-lead") << b("\xf5\x80\x80\x80") << false << QString();
    // The first two bytes of 表 (E8 A1 A8).
    QTest::newRow("cut-at-end") << b("\xe8\xa1") << false << QString();
    // The mark stays in the text as U+FEFF, so that encoding writes its three bytes again.
    QTest::newRow("byte-order-mark-kept") << b("\xef\xbb\xbf"
                                               "a")
                                          << true
                                          << u(u"\xfeff"
                                               "a");
    QTest::newRow("nul") << b("a\0b") << true << u(u"a\0b");
    QTest::newRow("japanese") << b("\xe8\xa1\xa8\xe7\xa4\xba") << true << u(u"表示");
    QTest::newRow("emoji") << b("\xf0\x9f\x98\x80") << true << u(u"😀");
    // U+1000 and U+CFFF are the ends of what the leads E1 to EC can write; unlike E0 and ED, these
    // take any continuation byte in second place. U+FFFF is the last code point of three bytes,
    // and is accepted although it is a noncharacter.
    QTest::newRow("three-byte-short-way-ends")
        << b("\xe1\x80\x80\xec\xbf\xbf\xef\xbf\xbf") << true << u(u"\x1000\xcfff\xffff");
    QTest::newRow("three-byte-cut-by-line-break") << b("\xe3\x81\n") << false << QString();
    // Decoding leaves every kind of line break as it is; CR LF is not folded into one character.
    QTest::newRow("line-breaks-among-characters")
        << b("\r\xe3\x81\x82\n\r\n\r\r\n\xc3\xa9\r") << true << u(u"\r\x3042\n\r\n\r\r\n\xe9\r");
}

void TestCodePage::utf8IsStrict()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(QString, text);
    const TCodePage utf8 = TCodePage::Utf8();

    String decoded;
    QCOMPARE(utf8.Decode(raw(bytes), decoded), valid);
    if (valid)
        QCOMPARE(unitsText(decoded), unitsText(text));
    RawBytes encoded;
    // Holds for refused rows as well: their undecodable bytes are held and come back.
    QVERIFY(utf8.Encode(utf8.DecodeKeepingBytes(raw(bytes)), encoded));
    QCOMPARE(qbytes(encoded), bytes);

    // Measuring agrees with decoding, on whether the bytes decode and on the
    // length of their text, also among ASCII runs of every length, which
    // take the fast way.
    QRandomGenerator random(quint32(qHash(bytes)));
    // Round 0 puts eight copies of the row's bytes directly together; later rounds set a random
    // filler before each copy. The longest filler has 21 letters, more than one step of sixteen.
    for (int round = 0; round < 200; ++round) {
        QByteArray mixed;
        for (int piece = 0; piece < 8; ++piece) {
            static const char *const fillers[] = {"\r", "\n", "\r\n", "abcdefghijklmnopqrstu", "x"};
            mixed += round == 0 ? QByteArray() : QByteArray(fillers[random.bounded(5)]);
            mixed += bytes;
        }
        String mixedText;
        const bool mixedValid = utf8.Decode(raw(mixed), mixedText);
        // Starts at a length that no text has, so that a measure reporting success without setting
        // it is noticed.
        qsizetype measured = -1;
        QCOMPARE(MeasureUtf8(raw(mixed), measured), mixedValid);
        // The length is compared only where the bytes decode; otherwise just the refusal has to
        // agree.
        if (mixedValid)
            QCOMPARE(measured, mixedText.size());
    }
}

// Whatever the bytes, decoding them with every undecodable byte held and
// encoding the text gives them back.
void TestCodePage::keepsEveryByte_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::newRow("UTF-8") << "UTF-8";
    QTest::newRow("CP932") << "CP932";
}

void TestCodePage::keepsEveryByte()
{
    QFETCH(QString, codePage);
    const TCodePage page = codePageNamed(codePage);

    // Bytes that matter to one code page or the other, and ASCII runs long
    // enough for the sixteen-byte steps.
    const QByteArray alphabet = b("\r\nA\\\x7f\x80\x81\x82\x87\x95\x9f\xa0\xa6\xb1\xbf\xc2\xe0\xe3\xed\xee\xef"
                                  "\xf0\xf4\xf9\xfa\xfc\xfd\xff\x40\x5c\x8e\x90");
    // A fixed seed, so that a sequence that fails comes up again in the next run.
    QRandomGenerator random(932);
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes;
        // From 0 to 79, so empty input comes up too. The last ASCII run may go past it.
        const int length = int(random.bounded(80));
        while (bytes.size() < length) {
            // One piece in eight is an ASCII run of 1 to 19 bytes. Of the others, a third are any
            // byte at all, and the rest come from the alphabet, where sequences that nearly fit
            // are likelier.
            if (random.bounded(8) == 0)
                bytes += QByteArray(int(random.bounded(1, 20)), 'x');
            else if (random.bounded(3) == 0)
                bytes += char(random.bounded(256));
            else
                bytes += alphabet.at(int(random.bounded(alphabet.size())));
        }
        const String kept = page.DecodeKeepingBytes(raw(bytes));
        RawBytes encoded;
        QVERIFY2(page.Encode(kept, encoded), bytes.toHex(' ').constData());
        QVERIFY2(qbytes(encoded) == bytes, bytes.toHex(' ').constData());

        // What decodes at all decodes alike, and so is written back whole.
        String decoded;
        // Where strict decoding succeeds there is nothing to hold, so both ways must give one
        // text.
        if (page.Decode(raw(bytes), decoded))
            QCOMPARE(decoded, kept);
    }
}

void TestCodePage::leadBytes()
{
    const TCodePage shiftJis = TCodePage::ShiftJis();
    const TCodePage utf8 = TCodePage::Utf8();
    for (int byte = 0; byte <= 0xFF; ++byte) {
        // A0 to DF are left out: Shift-JIS has its half-width kana there, one byte each.
        const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        QCOMPARE(shiftJis.IsLeadByte(uchar(byte)), lead);
        // Not even E3, which begins a sequence in UTF-8: lead bytes in this sense belong to the
        // double-byte charsets.
        QVERIFY(!utf8.IsLeadByte(uchar(byte)));
    }
}

void TestCodePage::systemFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("name");
    // A character of the charset, and a byte sequence that it cannot decode.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("invalid");
    // A character that the charset has no encoding for.
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("leadByte");

    const int utf8 = int(TCodePage::Kind::Utf8);
    const int other = int(TCodePage::Kind::Other);
    // The plain C locale is expected to count as UTF-8, not as ASCII. The 0 in the last column
    // means that the charset has no lead bytes.
    QTest::newRow("C") << "C" << utf8 << b("UTF-8") << b("\xe8\xa1\xa8") << u(u"表") << b("\xff") << u(u"\xd800") << 0;
    QTest::newRow("POSIX") << "POSIX" << utf8 << b("UTF-8") << b("\xe8\xa1\xa8") << u(u"表") << b("\xff")
                           << u(u"\xd800") << 0;
    QTest::newRow("C.UTF-8") << "C.UTF-8" << utf8 << b("UTF-8") << b("\xe8\xa1\xa8") << u(u"表") << b("\xff")
                             << u(u"\xd800") << 0;
    // The locale's Shift-JIS is expected to be taken as the Windows table, under the name CP932.
    QTest::newRow("ja_JP.SJIS") << "ja_JP.SJIS" << int(TCodePage::Kind::ShiftJis) << b("CP932") << b("\x95\x5c")
                                << u(u"表") << b("\x82\n") << u(u"😀") << 0x95;
    // The invalid bytes end in a good pair, B1 ED, so decoding has to find its step again after
    // the held 81 and the line break.
    QTest::newRow("zh_CN.GBK") << "zh_CN.GBK" << other << b("GBK") << b("\xb1\xed") << u(u"表") << b("\x81\n\xb1\xed")
                               << u(u"😀") << 0x81;
    // iconv writes U+00A5 in EUC-JP as 0x5C, which reads back as a backslash.
    QTest::newRow("ja_JP.EUC-JP") << "ja_JP.EUC-JP" << other << b("EUC-JP") << b("\xc9\xbd") << u(u"表")
                                  << b("\x8e\n\xc9\xbd") << u(u"¥") << 0xC9;
    // Every byte is a character in ISO-8859-1, so there is no invalid sequence to give, and the
    // test leaves that part out.
    QTest::newRow("en_US.ISO-8859-1") << "en_US.ISO-8859-1" << other << b("ISO-8859-1") << b("caf\xe9") << u(u"café")
                                      << QByteArray() << u(u"表") << 0;
}

void TestCodePage::systemFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, kind);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, invalid);
    QFETCH(QString, refused);
    QFETCH(int, leadByte);

    // Made before anything is changed, since QVERIFY2 and QSKIP return early and the locale must
    // be put back then too.
    LocaleRestorer restorer;
    // The underscore tells the locales built in initTestCase from C, POSIX and C.UTF-8, which are
    // taken from the system.
    if (locale.contains(QLatin1Char('_'))) {
        if (!generatedLocales_.contains(locale))
            QSKIP("localedef could not build this locale (are Debian's locale sources installed?)");
        // setlocale looks in this folder for the locale, so the variable has to be set before the
        // call.
        qputenv("LOCPATH", QFile::encodeName(locales_.path()));
    }
    QVERIFY2(setlocale(LC_CTYPE, locale.toLatin1().constData()), qPrintable(locale));

    // Asked for after setlocale: the page must follow the locale now in force, not the one that
    // initTestCase took.
    const TCodePage system = TCodePage::System();
    QCOMPARE(int(system.kind()), kind);
    QCOMPARE(QByteArray::fromStdString(system.Name()), name);

    String decoded;
    QVERIFY(system.Decode(raw(bytes), decoded));
    QCOMPARE(decoded, text);
    RawBytes encoded;
    QVERIFY(system.Encode(text, encoded));
    QCOMPARE(qbytes(encoded), bytes);
    // The text in front can be encoded, as just shown, so the refusal is due to the added
    // character alone.
    QVERIFY(!system.Encode(text + refused, encoded));

    if (!invalid.isEmpty()) {
        QVERIFY(!system.Decode(raw(invalid), decoded));
        const String kept = system.DecodeKeepingBytes(raw(invalid));
        QVERIFY(system.Encode(kept, encoded));
        // The rule of keepsEveryByte, here for the charset of the locale.
        QCOMPARE(qbytes(encoded), invalid);
    }
    if (leadByte != 0) {
        QVERIFY(system.IsLeadByte(uchar(leadByte)));
        // Were LF a lead byte, the first byte of the next line would be taken as its second half.
        QVERIFY(!system.IsLeadByte('\n'));
    } else {
        for (int byte = 0; byte <= 0xFF; ++byte)
            QVERIFY(!system.IsLeadByte(uchar(byte)));
    }
}

QTEST_APPLESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
