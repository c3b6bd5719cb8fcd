// Finding and setting values in INI bytes: what a read returns, and that a
// write changes the value's bytes and nothing else.
#include "ByteLiterals.h"
#include "IniText.h"

#include <QByteArray>
#include <QObject>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Matches the case-insensitive name lookup that the rows below expect, so "F" and "f" count as one
// name. The garbage test uses it to tell whether two section and key pairs mean the same entry.
bool sameName(const RawBytes &a, const RawBytes &b)
{
    return qbytes(a).toLower() == qbytes(b).toLower();
}

// A file with comments, a foreign section, odd spacing and blank lines, the
// kind a person leaves behind after editing it by hand.
const QByteArray handEdited = "; window positions\r\n"
                              "\r\n"
                              "[Other]\r\n"
                              "Left=1\r\n"
                              "\r\n"
                              "  [ Form ]  \r\n"
                              "Left  =  10\r\n"
                              "; keep this\r\n"
                              "\r\n"
                              "\r\n"
                              "[Form2]\r\n"
                              "Top=3\r\n";

} // namespace

// Qt Test calls the private slots as tests. A slot ending in _data first builds a table, and the
// slot of the same name then runs once for each row. The tables cover single rules of reading and
// writing, the garbage test checks how SetValue and FindValue agree on random files, and the last
// test checks cost on a very large one.
class TestIniText : public QObject {
    Q_OBJECT

private slots:
    void findValue_data();
    void findValue();
    void setValue_data();
    void setValue();
    void garbageReadsBackWhatWasWritten();
    void hugeFileStaysLinear();
};

void TestIniText::findValue_data()
{
    // Rows are streamed in the order the columns are added here, and findValue() fetches them by
    // these names. The types must match as well, which is why plain literals in the rows are
    // wrapped in QByteArray.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");

    const QByteArray base = "[Form]\r\nLeft=10\r\nTop=20\r\n";
    QTest::newRow("cr lf") << base << QByteArray("Form") << QByteArray("Top") << true << QByteArray("20");
    QTest::newRow("lf only") << QByteArray("[Form]\nLeft=10\nTop=20\n") << QByteArray("Form") << QByteArray("Top")
                             << true << QByteArray("20");
    // A lone CR ends a line just as LF or CR LF does, so this file has three lines and not one.
    QTest::newRow("cr only") << QByteArray("[Form]\rLeft=10\rTop=20\r") << QByteArray("Form") << QByteArray("Top")
                             << true << QByteArray("20");
    QTest::newRow("lone cr before cr lf")
        << QByteArray("[Form]\r\r\nLeft=1\r") << QByteArray("Form") << QByteArray("Left") << true << QByteArray("1");
    QTest::newRow("no final line ending")
        << QByteArray("[Form]\r\nLeft=9") << QByteArray("Form") << QByteArray("Left") << true << QByteArray("9");
    QTest::newRow("names in other case") << QByteArray("[fORM]\r\nLEFT=5\r\n") << QByteArray("Form")
                                         << QByteArray("left") << true << QByteArray("5");
    // Blanks here are spaces and tabs. They are dropped inside the brackets, around the key and
    // around the value, so " \tLeft \t= \t7 \t" reads as key "Left" with value "7".
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ \tForm ]  \r\n \tLeft \t= \t7 \t\r\n") << QByteArray("Form") << QByteArray("Left") << true
        << QByteArray("7");
    // A header ends at its closing bracket. What follows on that line is neither part of the name
    // nor a reason to reject the header.
    QTest::newRow("text after the bracket") << QByteArray("[Form] ; main window\r\nLeft=6\r\n") << QByteArray("Form")
                                            << QByteArray("Left") << true << QByteArray("6");
    // The earlier "Left=1" belongs to [Other] and must be passed over, and the wanted header is
    // indented with blanks inside its brackets.
    QTest::newRow("hand-edited file") << handEdited << QByteArray("form") << QByteArray("LEFT") << true
                                      << QByteArray("10");
    // An empty value is still a found value. Callers can tell it from a missing key, because the
    // optional is filled in one case and empty in the other.
    QTest::newRow("empty value") << QByteArray("[Form]\r\nLeft=\r\n") << QByteArray("Form") << QByteArray("Left")
                                 << true << QByteArray("");
    // The line is split at its first equals sign, so later ones belong to the value.
    QTest::newRow("equals sign in value") << QByteArray("[Form]\r\nLeft=a=b\r\n") << QByteArray("Form")
                                          << QByteArray("Left") << true << QByteArray("a=b");

    // Quotes: one matching pair around the value comes off, nothing else.
    QTest::newRow("double quotes") << QByteArray("[Form]\r\nLeft = \"12\" \r\n") << QByteArray("Form")
                                   << QByteArray("Left") << true << QByteArray("12");
    // Blanks are trimmed outside the quotes but not again once the quotes are off, which makes
    // quoting the way to keep leading and trailing blanks.
    QTest::newRow("single quotes keep inner blanks") << QByteArray("[Form]\r\nLeft=' 1 2 '\r\n") << QByteArray("Form")
                                                     << QByteArray("Left") << true << QByteArray(" 1 2 ");
    QTest::newRow("only one pair") << QByteArray("[Form]\r\nLeft=\"\"12\"\"\r\n") << QByteArray("Form")
                                   << QByteArray("Left") << true << QByteArray("\"12\"");
    QTest::newRow("quotes that do not match") << QByteArray("[Form]\r\nLeft=\"12'\r\n") << QByteArray("Form")
                                              << QByteArray("Left") << true << QByteArray("\"12'");
    // A single quote is both the first and the last byte of the value. Taking off a pair needs at
    // least two bytes, so here it stays.
    QTest::newRow("a lone quote") << QByteArray("[Form]\r\nLeft=\"\r\n") << QByteArray("Form") << QByteArray("Left")
                                  << true << QByteArray("\"");

    // Only the first section of the name, and the first key in it, count.
    QTest::newRow("first of two keys") << QByteArray("[Form]\r\nLeft=1\r\nLeft=2\r\n") << QByteArray("Form")
                                       << QByteArray("Left") << true << QByteArray("1");
    QTest::newRow("first of two sections") << QByteArray("[Form]\r\nLeft=1\r\n[form]\r\nLeft=2\r\n")
                                           << QByteArray("Form") << QByteArray("Left") << true << QByteArray("1");
    // The search ends with the first [Form] section. Sections of the same name are not merged, so
    // "Top" counts as missing although a later [Form] has it.
    QTest::newRow("key only in a later duplicate") << QByteArray("[Form]\r\nLeft=1\r\n[Form]\r\nTop=2\r\n")
                                                   << QByteArray("Form") << QByteArray("Top") << false << QByteArray();

    // What does not count as the key.
    QTest::newRow("key in another section") << QByteArray("[Form2]\r\nLeft=1\r\n[Form]\r\nTop=2\r\n")
                                            << QByteArray("Form") << QByteArray("Left") << false << QByteArray();
    QTest::newRow("key before any section")
        << QByteArray("Left=1\r\n[Form]\r\n") << QByteArray("Form") << QByteArray("Left") << false << QByteArray();
    QTest::newRow("commented out") << QByteArray("[Form]\r\n;Left=1\r\n") << QByteArray("Form") << QByteArray("Left")
                                   << false << QByteArray();
    QTest::newRow("line without equals sign")
        << QByteArray("[Form]\r\nLeft\r\n") << QByteArray("Form") << QByteArray("Left") << false << QByteArray();
    // Names are compared whole. "Form" must not match "[Form2]", nor "Left" match "Leftmost" in
    // the next row.
    QTest::newRow("section name is a prefix")
        << QByteArray("[Form2]\r\nLeft=1\r\n") << QByteArray("Form") << QByteArray("Left") << false << QByteArray();
    QTest::newRow("key name is a prefix")
        << QByteArray("[Form]\r\nLeftmost=1\r\n") << QByteArray("Form") << QByteArray("Left") << false << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray("Form") << QByteArray("Left") << false << QByteArray();

    // NUL bytes are bytes like any other.
    QTest::newRow("nul bytes in names and value")
        << QByteArray("[F\0rm]\r\nL\0ft=1\0 2\r\n", 19) << QByteArray("F\0rm", 4) << QByteArray("L\0ft", 4) << true
        << QByteArray("1\0 2", 4);
    // A NUL is not a blank, so the first line does not start with a bracket and is no header. If
    // it were one, the section would end at the second line and "Left" would not be found. The NUL
    // after the second header is ignored like other text there.
    QTest::newRow("nul bytes on other lines") << QByteArray("\0[Form]\r\n[Form]\0\r\nLeft=5\r\n", 27)
                                              << QByteArray("Form") << QByteArray("Left") << true << QByteArray("5");

    // At most 2047 bytes, counted after the quotes come off.
    QTest::newRow("long value cut") << "[Form]\r\nLeft=" + QByteArray(3000, 'a') + "\r\n"
                                    << QByteArray("Form") << QByteArray("Left") << true << QByteArray(2047, 'a');
    // With its quotes this value takes 2049 bytes. Cutting to 2047 before taking off the quotes
    // would lose the closing one and return the opening quote followed by 2046 letters.
    QTest::newRow("quoted value of 2047 bytes")
        << "[Form]\r\nLeft=\"" + QByteArray(2047, 'b') + "\"\r\n"
        << QByteArray("Form") << QByteArray("Left") << true << QByteArray(2047, 'b');
}

void TestIniText::findValue()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);

    // The optional carries two answers: whether the key exists, and what it holds.
    const std::optional<RawBytes> read = IniText::FindValue(raw(ini), raw(section), raw(key));
    QCOMPARE(read.has_value(), found);
    // Rows with found set to false carry an empty placeholder value that is not compared. Reading
    // through the optional is valid here because QCOMPARE leaves the function on a mismatch, so a
    // value is known to be present.
    if (found)
        QCOMPARE(qbytes(*read), value);
}

void TestIniText::setValue_data()
{
    // The expected column holds the whole file after the write, so a change to bytes outside the
    // value shows up too.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");

    // An existing key: only the value's bytes change.
    QTest::newRow("replace") << QByteArray("[Form]\r\nLeft=10\r\nTop=20\r\n") << QByteArray("Form")
                             << QByteArray("Left") << QByteArray("-5") << QByteArray("[Form]\r\nLeft=-5\r\nTop=20\r\n");
    QTest::newRow("replace keeps spacing before the value")
        << QByteArray("[Form]\r\n  Left \t=  10\r\n") << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
        << QByteArray("[Form]\r\n  Left \t=  5\r\n");
    // The replaced range runs from the first byte after the leading blanks to the line ending. Old
    // quotes and trailing blanks lie inside it and go away with the value.
    QTest::newRow("replace drops old quotes and trailing blanks")
        << QByteArray("[Form]\r\nLeft=\"10\"  \r\n") << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
        << QByteArray("[Form]\r\nLeft=5\r\n");
    // When the value is empty, the blanks after the equals sign count as leading ones, so the new
    // value goes behind them.
    QTest::newRow("replace an empty value")
        << QByteArray("[Form]\r\nLeft=  \r\n") << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
        << QByteArray("[Form]\r\nLeft=  5\r\n");
    QTest::newRow("replace keeps spelling of names")
        << QByteArray("[fORM]\nLEFT=1\n") << QByteArray("Form") << QByteArray("Left") << QByteArray("2")
        << QByteArray("[fORM]\nLEFT=2\n");
    QTest::newRow("replace on a last line without ending")
        << QByteArray("[Form]\r\nLeft=1") << QByteArray("Form") << QByteArray("Left") << QByteArray("234")
        << QByteArray("[Form]\r\nLeft=234");
    QTest::newRow("replace keeps a lone cr")
        << QByteArray("[Form]\rLeft=1\rTop=2\r") << QByteArray("Form") << QByteArray("Left") << QByteArray("7")
        << QByteArray("[Form]\rLeft=7\rTop=2\r");
    // QByteArray::replace changes the object it is called on, so the expected text is built from a
    // copy of the shared constant.
    QTest::newRow("replace in hand-edited file")
        << handEdited << QByteArray("Form") << QByteArray("Left") << QByteArray("-300")
        << QByteArray(handEdited).replace("Left  =  10", "Left  =  -300");
    QTest::newRow("replace in first of duplicate sections")
        << QByteArray("[Form]\r\nLeft=1\r\n[Form]\r\nLeft=2\r\n") << QByteArray("Form") << QByteArray("Left")
        << QByteArray("9") << QByteArray("[Form]\r\nLeft=9\r\n[Form]\r\nLeft=2\r\n");
    // The NUL after the 1 is part of the old value and goes with it, while the line holding other
    // NULs stays as it was. That takes the file from 22 bytes to 21.
    QTest::newRow("replace next to nul bytes")
        << QByteArray("[Form]\r\n\0x\0\r\nLeft=1\0\r\n", 22) << QByteArray("Form") << QByteArray("Left")
        << QByteArray("7") << QByteArray("[Form]\r\n\0x\0\r\nLeft=7\r\n", 21);

    // A missing key: a new line after the section's last filled line.
    QTest::newRow("insert after last key")
        << QByteArray("[Form]\r\nLeft=1\r\n") << QByteArray("Form") << QByteArray("Top") << QByteArray("2")
        << QByteArray("[Form]\r\nLeft=1\r\nTop=2\r\n");
    // A line of only spaces and tabs counts as blank. The new key joins the section's own lines,
    // and the gap before [Form2] is kept.
    QTest::newRow("insert before blank lines and next section")
        << QByteArray("[Form]\r\nLeft=1\r\n\r\n \t\r\n[Form2]\r\nLeft=3\r\n") << QByteArray("Form") << QByteArray("Top")
        << QByteArray("2") << QByteArray("[Form]\r\nLeft=1\r\nTop=2\r\n\r\n \t\r\n[Form2]\r\nLeft=3\r\n");
    // A comment counts as a filled line, so the key lands after "; keep this" and not directly
    // after "Left".
    QTest::newRow("insert into hand-edited file")
        << handEdited << QByteArray("form") << QByteArray("Width") << QByteArray("640")
        << QByteArray(handEdited).replace("; keep this\r\n", "; keep this\r\nWidth=640\r\n");
    // With no filled line below it, the header itself is the line to insert after.
    QTest::newRow("insert into empty section")
        << QByteArray("[Form]\r\n\r\n[X]\r\n") << QByteArray("Form") << QByteArray("Left") << QByteArray("1")
        << QByteArray("[Form]\r\nLeft=1\r\n\r\n[X]\r\n");
    // The old last line must be ended first, or the new key would run on into its value as
    // "Left=1Top=2". The inserted line gets an ending of its own.
    QTest::newRow("insert after a last line without ending")
        << QByteArray("[Form]\r\nLeft=1") << QByteArray("Form") << QByteArray("Top") << QByteArray("2")
        << QByteArray("[Form]\r\nLeft=1\r\nTop=2\r\n");
    // The file has no line ending to copy, so CR LF is used.
    QTest::newRow("insert after a header without ending")
        << QByteArray("[Form]") << QByteArray("Form") << QByteArray("Left") << QByteArray("1")
        << QByteArray("[Form]\r\nLeft=1\r\n");
    QTest::newRow("insert with lf") << QByteArray("[Form]\nLeft=1\n\n[B]\n") << QByteArray("Form") << QByteArray("Top")
                                    << QByteArray("2") << QByteArray("[Form]\nLeft=1\nTop=2\n\n[B]\n");
    QTest::newRow("insert with cr") << QByteArray("[Form]\rLeft=1\r") << QByteArray("Form") << QByteArray("Top")
                                    << QByteArray("2") << QByteArray("[Form]\rLeft=1\rTop=2\r");
    // The second [Form] already has a "Top", but a read looks at the first section alone. Writing
    // to the second would leave the new value unreadable.
    QTest::newRow("insert into first of duplicate sections")
        << QByteArray("[Form]\r\nLeft=1\r\n[Form]\r\nTop=2\r\n") << QByteArray("Form") << QByteArray("Top")
        << QByteArray("3") << QByteArray("[Form]\r\nLeft=1\r\nTop=3\r\n[Form]\r\nTop=2\r\n");
    QTest::newRow("commented key is not the key")
        << QByteArray("[Form]\r\n;Left=1\r\n") << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
        << QByteArray("[Form]\r\n;Left=1\r\nLeft=5\r\n");

    // A missing section: appended at the end of the file.
    QTest::newRow("new file") << QByteArray() << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
                              << QByteArray("[Form]\r\nLeft=5\r\n");
    QTest::newRow("append after other section")
        << QByteArray("[Other]\r\nx=1\r\n") << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
        << QByteArray("[Other]\r\nx=1\r\n[Form]\r\nLeft=5\r\n");
    QTest::newRow("append with lf") << QByteArray("[Other]\nx=1\n") << QByteArray("Form") << QByteArray("Left")
                                    << QByteArray("5") << QByteArray("[Other]\nx=1\n[Form]\nLeft=5\n");
    QTest::newRow("append with cr") << QByteArray("[Other]\rx=1\r") << QByteArray("Form") << QByteArray("Left")
                                    << QByteArray("5") << QByteArray("[Other]\rx=1\r[Form]\rLeft=5\r");
    // The file's first line ending decides, here LF, even though the line just before the new
    // section ends in CR LF.
    QTest::newRow("append uses first line ending")
        << QByteArray("[Other]\nx=1\r\n") << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
        << QByteArray("[Other]\nx=1\r\n[Form]\nLeft=5\n");
    QTest::newRow("append after last line without ending")
        << QByteArray("[Other]\nx=1") << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
        << QByteArray("[Other]\nx=1\n[Form]\nLeft=5\n");
    QTest::newRow("append to file without line endings")
        << QByteArray("; note") << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
        << QByteArray("; note\r\n[Form]\r\nLeft=5\r\n");
    // A key above all headers belongs to no section, so it is left alone and the section is
    // created.
    QTest::newRow("append when key is only before sections")
        << QByteArray("Left=1\r\n") << QByteArray("Form") << QByteArray("Left") << QByteArray("5")
        << QByteArray("Left=1\r\n[Form]\r\nLeft=5\r\n");
    // The leading NUL keeps the old line from being a header, so a new section is needed. It adds
    // two lines of 7 bytes to the original 9, giving 23.
    QTest::newRow("append keeps nul bytes") << QByteArray("\0[Form]\0\n", 9) << QByteArray("Form") << QByteArray("Left")
                                            << QByteArray("5") << QByteArray("\0[Form]\0\n[Form]\nLeft=5\n", 23);
}

void TestIniText::setValue()
{
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);

    const RawBytes written = IniText::SetValue(raw(ini), raw(section), raw(key), raw(value));
    QCOMPARE(qbytes(written), expected);
    // A row's value must be one that a read returns unaltered. Surrounding blanks, a matching pair
    // of quotes or more than 2047 bytes would fail here even if the file were written as expected.
    const std::optional<RawBytes> readBack = IniText::FindValue(written, raw(section), raw(key));
    QVERIFY(readBack.has_value());
    QCOMPARE(qbytes(*readBack), value);
}

// Files made of the bytes that matter to the format, in random order: a
// write reads back, leaves every other key as it read before, and a second
// write of the same key gives what a single write would have.
void TestIniText::garbageReadsBackWhatWasWritten()
{
    // This is an array of single characters and not a string, so it has no terminator and sizeof
    // gives the number of entries. The NUL in it is a deliberate choice like the others.
    static const char alphabet[] = {'[', ']', '=', '\r', '\n', ' ', '\t', '"', ';', 'a', 'F', 'f', '\0', '\xff'};
    // "F" and "f" are the same name in different case, while "Fa" and "aa" begin with shorter
    // names from the list, so case and prefix handling both get exercised.
    const RawBytes names[] = {"a", "F", "f", "Fa", "aa"};
    // The fixed seed yields the same files on every run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 79, so the empty file can occur too.
        RawBytes ini(random.bounded(80), '\0');
        for (char &c : ini)
            c = alphabet[random.bounded(int(sizeof alphabet))];
        const RawBytes &section = names[random.bounded(5)];
        const RawBytes &key = names[random.bounded(5)];
        const RawBytes &otherKey = names[random.bounded(5)];
        const RawBytes &otherSection = names[random.bounded(5)];
        // If both pairs name the same entry, the write is meant to change what the other pair
        // reads, so the check for untouched keys would not apply.
        if (sameName(section, otherSection) && sameName(key, otherKey))
            continue;

        const RawBytes once = IniText::SetValue(ini, section, key, "123");
        // The file may hold NULs and control characters, so it is reported in hex. The named
        // variable keeps the text alive for the pointers passed below.
        const QByteArray context = "file " + qbytes(ini).toHex();
        // An empty optional never equals a value, so a key that cannot be found fails here as
        // well.
        QVERIFY2(IniText::FindValue(once, section, key) == RawBytes("123"), context.constData());
        // Two empty optionals compare equal, so this also demands that a key missing before the
        // write is still missing after it.
        QVERIFY2(IniText::FindValue(once, otherSection, otherKey) == IniText::FindValue(ini, otherSection, otherKey),
                 context.constData());
        // The "9" in between must leave no trace, whether the first write replaced a value or
        // inserted a line or section.
        QVERIFY2(IniText::SetValue(IniText::SetValue(ini, section, key, "9"), section, key, "123") == once,
                 context.constData());
    }
}

// Tens of megabytes of lone line endings, duplicate sections and long lines
// must take one pass; a quadratic reader or writer would run into the
// test's timeout.
void TestIniText::hugeFileStaysLinear()
{
    RawBytes ini;
    // Each round adds 12 bytes: a header, three line endings and a line with an empty key. A
    // search that started over at each header or line ending would become very slow over 200000 of
    // them.
    for (int i = 0; i < 200000; ++i)
        ini += "[Form]\r\r\n\n=\r";
    // This "Left" belongs to the last of the duplicate sections, so the read below must not find
    // it.
    ini += "Left=" + RawBytes(10 * 1000 * 1000, 'x') + '\n';
    // A long run of blank lines at the end is costly for code that rescans them to find the last
    // filled line.
    ini += RawBytes(5 * 1000 * 1000, '\r');

    QCOMPARE(IniText::FindValue(ini, "Form", "Left"), std::optional<RawBytes>());
    // The first CR is followed by another CR and not by LF, so the file's line ending is a lone
    // CR. The inserted "Left=1" plus that CR makes the 7 extra bytes checked below, and 12 + 7 + 2
    // gives the 21 bytes compared.
    const RawBytes first = IniText::SetValue(ini, "Form", "Left", "1");
    // The first section is empty save its "=" line, so the key goes right
    // after that line, before the second "[Form]".
    QCOMPARE(qbytes(first.substr(0, 21)), QByteArray("[Form]\r\r\n\n=\rLeft=1\r[F"));
    QCOMPARE(first.size(), ini.size() + 7);

    // No section has this name, so the whole file is searched before appending. It already ends in
    // CR, so the new header follows at once, and cutting at the old size leaves just the added
    // text.
    const RawBytes other = IniText::SetValue(ini, "Other", "Top", "2");
    QCOMPARE(qbytes(other.substr(ini.size())), QByteArray("[Other]\rTop=2\r"));
}

// Runs the tests with a core application and no GUI. The moc output is included below because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestIniText)
#include "tst_initext.moc"
