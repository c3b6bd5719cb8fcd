// The line-break rule on memo-file bytes: every break becomes CR LF, and the
// byte after a lead byte is never taken for a break.
#include "ByteLiterals.h"
#include "LineBreaks.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

TCodePage codePageNamed(const QString &name)
{
    return name == QLatin1String("CP932") ? TCodePage::ShiftJis() : TCodePage::Utf8();
}

QByteArray adjusted(const QByteArray &bytes, const TCodePage &codePage)
{
    const RawBytes result = AdjustLineBreaks(bytes.toStdString(), codePage);
    return QByteArray(result.data(), qsizetype(result.size()));
}

// The rule one byte at a time, to hold the fast version to.
QByteArray adjustedSlowly(const QByteArray &bytes, const TCodePage &codePage)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char byte = bytes[i];
        if (codePage.IsLeadByte(uchar(byte))) {
            out += bytes.mid(i, 2);
            ++i;
        } else if (byte == '\r' || byte == '\n') {
            out += "\r\n";
            if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            out += byte;
        }
    }
    return out;
}

} // namespace

class TestLineBreaks : public QObject {
    Q_OBJECT

private slots:
    void adjustsLineBreaks_data();
    void adjustsLineBreaks();
    void matchesTheRuleOnAnyBytes_data();
    void matchesTheRuleOnAnyBytes();
};

void TestLineBreaks::adjustsLineBreaks_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");

    for (const char *page : {"UTF-8", "CP932"}) {
        auto row = [page](const char *name) -> QTestData & {
            return QTest::addRow("%s %s", page, name) << QString::fromLatin1(page);
        };
        row("lf-only") << b("one\ntwo\nthree") << b("one\r\ntwo\r\nthree");
        row("cr-only") << b("one\rtwo\r") << b("one\r\ntwo\r\n");
        row("crlf-unchanged") << b("one\r\ntwo\r\n\r\n") << b("one\r\ntwo\r\n\r\n");
        row("mixed") << b("a\nb\rc\r\nd") << b("a\r\nb\r\nc\r\nd");
        row("cr-cr-lf") << b("a\r\r\nb") << b("a\r\n\r\nb");
        row("lf-cr") << b("a\n\rb") << b("a\r\n\r\nb");
        row("empty") << QByteArray() << QByteArray();
        row("breaks-only") << b("\n\n\r\r\n") << b("\r\n\r\n\r\n\r\n");
        row("trailing-cr") << b("a\r") << b("a\r\n");
        row("nul-kept") << b("a\0\nb") << b("a\0\r\nb");
        row("breaks-past-ascii-blocks") << b("0123456789abcdef0123456789\n0123456789abcdef\r0123456789abcdef\r\nx")
                                        << b("0123456789abcdef0123456789\r\n0123456789abcdef\r\n0123456789abcdef\r\nx");
        // 表 is 0x95 0x5C and ソ is 0x83 0x5C; that second byte is no break
        // under either rule.
        row("second-byte-backslash") << b("\x95\x5c\x83\x5c\n") << b("\x95\x5c\x83\x5c\r\n");
        row("half-width-kana-before-lf") << b("\xb1\n") << b("\xb1\r\n");
    }

    // Under Shift-JIS the byte after a lead byte belongs to it, even CR or LF.
    QTest::newRow("CP932 lead-before-lf") << "CP932" << b("a\x82\nb") << b("a\x82\nb");
    QTest::newRow("CP932 lead-before-cr") << "CP932" << b("a\x82\rb") << b("a\x82\rb");
    QTest::newRow("CP932 lead-before-crlf") << "CP932" << b("a\x82\r\nb") << b("a\x82\r\r\nb");
    QTest::newRow("CP932 lead-at-end") << "CP932" << b("a\n\x82") << b("a\r\n\x82");
    // A trail byte that is itself a lead byte: the pairs must stay in step.
    QTest::newRow("CP932 trail-is-lead-then-lf") << "CP932" << b("\x81\x81\n") << b("\x81\x81\r\n");
    QTest::newRow("CP932 three-leads-then-lf") << "CP932" << b("\x81\x81\x81\n") << b("\x81\x81\x81\n");
    QTest::newRow("CP932 lead-ends-ascii-block")
        << "CP932" << b("0123456789abcde\x82\nx\n") << b("0123456789abcde\x82\nx\r\n");

    // The same bytes under UTF-8, which has no lead bytes.
    QTest::newRow("UTF-8 lead-before-lf") << "UTF-8" << b("a\x82\nb") << b("a\x82\r\nb");
    QTest::newRow("UTF-8 lead-before-cr") << "UTF-8" << b("a\x82\rb") << b("a\x82\r\nb");
    QTest::newRow("UTF-8 lead-before-crlf") << "UTF-8" << b("a\x82\r\nb") << b("a\x82\r\nb");
    QTest::newRow("UTF-8 three-leads-then-lf") << "UTF-8" << b("\x81\x81\x81\n") << b("\x81\x81\x81\r\n");
}

void TestLineBreaks::adjustsLineBreaks()
{
    QFETCH(QString, codePage);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    QCOMPARE(adjusted(bytes, codePageNamed(codePage)), expected);
    if (codePage == QLatin1String("UTF-8"))
        QCOMPARE(qsizetype(LineBreakGrowth(bytes.toStdString())), expected.size() - bytes.size());
}

void TestLineBreaks::matchesTheRuleOnAnyBytes_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::newRow("UTF-8") << "UTF-8";
    QTest::newRow("CP932") << "CP932";
}

// Random bytes thick with breaks and lead bytes, in strings long enough for
// the sixteen-byte steps.
void TestLineBreaks::matchesTheRuleOnAnyBytes()
{
    QFETCH(QString, codePage);
    const TCodePage page = codePageNamed(codePage);
    const QByteArray alphabet = b("\r\n\r\nab\x81\x82\x95\x5c\xa0\xb1\xe0\xfc\xfd\xff");
    QRandomGenerator random(1252);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int length = int(random.bounded(100));
        while (bytes.size() < length) {
            if (random.bounded(6) == 0)
                bytes += QByteArray(int(random.bounded(1, 40)), 'x');
            else
                bytes += alphabet.at(int(random.bounded(alphabet.size())));
        }
        QVERIFY2(adjusted(bytes, page) == adjustedSlowly(bytes, page), bytes.toHex(' ').constData());
        if (page.kind() == TCodePage::Kind::Utf8)
            QVERIFY2(qsizetype(LineBreakGrowth(bytes.toStdString())) == adjustedSlowly(bytes, page).size() - bytes.size(),
                     bytes.toHex(' ').constData());
    }
}

QTEST_APPLESS_MAIN(TestLineBreaks)
#include "tst_linebreaks.moc"
