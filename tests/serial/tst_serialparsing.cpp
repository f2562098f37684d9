/*
 * Checks how serial settings and received bytes become configuration, lines, columns and signals,
 * using in-memory values and no device. The functions ending in _data fill tables, and the
 * function of the same name without that ending runs once per row. Parser tests configure one
 * parser and then feed it chunks in order, because its buffer, delimiter and settled columns carry
 * over from feed to feed until the next configure. Results are turned into short strings, so one
 * list comparison covers kind, content and order together. Later tests take column names, as a
 * parser would report them, and merge them with a configured signal list.
 */
#include "seriallineparser.h"
#include "signalreconciler.h"
#include "tests/support/testsignals.h"

#include <QTest>

// QTest keeps table cells by meta type, so both types need a declaration at global scope before
// addColumn, the row operators and QFETCH use them.
Q_DECLARE_METATYPE(DelimiterMode)
Q_DECLARE_METATYPE(SerialLineParser::ConfiguredNames)

namespace {

using Kind = SerialLineParser::LineKind;
using Discovery = SerialLineParser::ColumnDiscovery;
using TestSignals::SignalForm;
using TestSignals::signalList;

// Keeps list order, so comparing the result with a row checks the order of the merged signals as
// well as their names.
QStringList namesOf(const QList<ComSignalConfig> &list)
{
    QStringList names;
    for (const ComSignalConfig &config : list)
        names.append(config.dataSignal.name());
    return names;
}

// "S:1,2" for a sample, "H" header, "M:<fields>" mismatch, "N:<index>:<field>" non-numeric, "U"
// unreadable, "D:<fields>" a held line that nothing agreed with.
QString describe(const SerialLineParser::LineResult &line)
{
    // There is no default label, which lets a compiler that warns about unhandled enumerators
    // point here when a kind is added. A value outside the listed kinds falls through to the empty
    // string at the end.
    switch (line.kind) {
    case Kind::Sample: {
        QStringList values;
        // QString::number writes six significant digits by default, so -3e2 is compared as "-300"
        // and 21.5 as "21.5". A row whose value needs more digits would be compared in rounded
        // form.
        for (double v : line.values)
            values.append(QString::number(v));
        return QStringLiteral("S:") + values.join(QLatin1Char(','));
    }
    case Kind::HeaderLine:
        return QStringLiteral("H");
    case Kind::ColumnMismatch:
        return QStringLiteral("M:%1").arg(line.fieldCount);
    case Kind::NonNumericField:
        // The index is filled in first and the field text last, so a percent sign inside the field
        // can't be taken for a placeholder. An empty field leaves nothing after the second colon:
        // the line "1,,3" gives "N:1:".
        return QStringLiteral("N:%1:%2").arg(line.badFieldIndex).arg(QString::fromUtf8(line.badField));
    case Kind::Unreadable:
        return QStringLiteral("U");
    case Kind::Unconfirmed:
        return QStringLiteral("D:%1").arg(line.fieldCount);
    }
    return {};
}

QStringList describeAll(const SerialLineParser::ReadResult &read)
{
    QStringList out;
    for (const auto &line : read.lines)
        out.append(describe(line));
    return out;
}

} // namespace

// QTest finds the private slots through the meta-object and pairs them with their _data slots by
// name, so renaming one means renaming the other. As the class is declared in a source file, its
// moc output has to be included at the end of that file.
class TestSerialParsing : public QObject
{
    Q_OBJECT

private slots:
    void configKeys_data()
    {
        QTest::addColumn<QVariantMap>("values");
        // The expected values share one list of mixed types and configKeys reads them by index, so
        // the order in the rows and the indexes there must change together.
        QTest::addColumn<QVariantList>("fields"); // port, baud, data bits, parity, stop bits, flow, mode, custom
        QTest::addRow("empty map: defaults")
            << QVariantMap() << QVariantList{"", 115200, 8, 0, 1, 0, int(DelimiterMode::Auto), QByteArray()};
        // Parity, stop bits and flow control are expected as numeric codes, not as the text of the
        // map: "Odd" becomes 3 and "RTS/CTS" becomes 1. The custom delimiter is expected as UTF-8
        // bytes, so the µ in it takes two of them.
        QTest::addRow("every option")
            << QVariantMap{{"portName", "/dev/ttyUSB0"}, {"baudRate", "9600"}, {"dataBits", "7"},
                           {"parity", "Odd"}, {"stopBits", "2"}, {"flowControl", "RTS/CTS"},
                           {"delimiter", "Custom"}, {"customDelimiter", QString::fromUtf8("\t|µ")}}
            << QVariantList{"/dev/ttyUSB0", 9600, 7, 3, 2, 1, int(DelimiterMode::Custom),
                            QString::fromUtf8("\t|µ").toUtf8()};
        // Values in the map may be real integers as well as strings; both forms have to give the
        // same configuration.
        QTest::addRow("numbers as numbers")
            << QVariantMap{{"baudRate", 57600}, {"dataBits", 5}, {"stopBits", 2}}
            << QVariantList{"", 57600, 5, 0, 2, 0, int(DelimiterMode::Auto), QByteArray()};
        // Parity and flow control are matched with regard to case, so "even" and "rts/cts" fall
        // back to 0. Stop bits are matched as text too: "1.50" is not "1.5" and gives 1. One bad
        // value doesn't reject the others; each option falls back on its own.
        QTest::addRow("unusable values fall back")
            << QVariantMap{{"baudRate", "fast"}, {"dataBits", "9"}, {"parity", "even"}, {"stopBits", "1.50"},
                           {"flowControl", "rts/cts"}, {"delimiter", "pipe"}}
            << QVariantList{"", 115200, 8, 0, 1, 0, int(DelimiterMode::Auto), QByteArray()};
        // 4294967296 is 2 to the power of 32, which a conversion that merely dropped the high bits
        // would turn into 0; the default 115200 is expected instead. Stop bits "1.5" has the code
        // 3, while "1" and "2" stand for themselves. The delimiter text " tab " matches in spite
        // of its blanks and lower case.
        QTest::addRow("baud rate beyond 32 bits")
            << QVariantMap{{"baudRate", "4294967296"}, {"parity", "Mark"}, {"stopBits", "1.5"},
                           {"flowControl", "XON/XOFF"}, {"delimiter", " tab "}}
            << QVariantList{"", 115200, 8, 5, 3, 2, int(DelimiterMode::Tab), QByteArray()};
    }

    void configKeys()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QVariantList, fields);
        // The previous configuration holds values that differ from the defaults, so a value left
        // over from it can't pass for a default. With an empty map the port must become empty and
        // the baud rate 115200, not "old" and 300: a missing key means the default. The instance
        // name and the signals have no key in these maps and must survive.
        SerialConfigData previous;
        previous.instanceName = "A";
        previous.portName = "old";
        previous.baudRate = 300;
        previous.parity = 2;
        previous.comSignals = signalList({"x"}, DataType::Int16);
        const SerialConfigData config = applySerialConfigValues(previous, values);
        QCOMPARE(config.instanceName, QStringLiteral("A"));
        QCOMPARE(config.comSignals.size(), 1);
        QCOMPARE(config.portName, fields[0].toString());
        QCOMPARE(config.baudRate, fields[1].toInt());
        QCOMPARE(config.dataBits, fields[2].toInt());
        QCOMPARE(config.parity, fields[3].toInt());
        QCOMPARE(config.stopBits, fields[4].toInt());
        QCOMPARE(config.flowControl, fields[5].toInt());
        QCOMPARE(int(config.delimiterMode), fields[6].toInt());
        QCOMPARE(config.customDelimiter, fields[7].toByteArray());
    }

    void delimiterModeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DelimiterMode>("mode");
        QTest::addRow("Auto") << "Auto" << DelimiterMode::Auto;
        QTest::addRow("Comma") << "Comma" << DelimiterMode::Comma;
        QTest::addRow("Semicolon") << "Semicolon" << DelimiterMode::Semicolon;
        // Case and outer blanks are ignored here, unlike for parity and flow control.
        QTest::addRow("tab any case, blanks") << "  tAB " << DelimiterMode::Tab;
        // The longer label with its explanation in brackets has to give the same mode as a plain
        // name would.
        QTest::addRow("Whitespace with words") << "Whitespace (spaces or tabs)" << DelimiterMode::Whitespace;
        QTest::addRow("Custom") << "Custom" << DelimiterMode::Custom;
        QTest::addRow("empty") << "" << DelimiterMode::Auto;
        // Unknown text gives Auto, the same as empty text, so parsing a mode has no failure
        // result.
        QTest::addRow("unknown") << "pipe" << DelimiterMode::Auto;
    }

    void delimiterModeText()
    {
        QFETCH(QString, text);
        QFETCH(DelimiterMode, mode);
        QCOMPARE(parseDelimiterMode(text), mode);
    }

    // One connection: configure, feed the chunks in order, look at every line and the findings.
    void streams_data()
    {
        // Zero stands for no configured count: the parser then has to find the number of columns
        // from the stream itself.
        QTest::addColumn<int>("expected");
        QTest::addColumn<DelimiterMode>("mode");
        QTest::addColumn<QByteArray>("custom");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        // Empty when no read reports a detected delimiter, either because the mode fixes it or
        // because no line has settled it yet.
        QTest::addColumn<QString>("detected");
        // Kept as int. The None value has to be 0, because streams() starts from 0 and leaves it
        // there when nothing is discovered.
        QTest::addColumn<int>("discovery");
        QTest::addColumn<QStringList>("columns");

        using L = QList<QByteArray>;
        QTest::addRow("semicolon header detected")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"Temp;Pressure;Flow\n1;2;3\n"}
            << QStringList{"H", "S:1,2,3"} << "semicolon" << int(Discovery::FromHeader)
            << QStringList{"Temp", "Pressure", "Flow"};
        // Generated names count from 1. The exponent form is a valid number, so -3e2 gives the
        // value -300.
        QTest::addRow("spaces: whitespace, generated names")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"1.5 2 -3e2\n4 5 6\n"} << QStringList{"S:1.5,2,-300", "S:4,5,6"}
            << "whitespace" << int(Discovery::Generated) << QStringList{"Channel 1", "Channel 2", "Channel 3"};
        // Splitting on whitespace gives the two fields "1,2,3" and "4", which is the expected
        // count; splitting on commas would give three. The choice rests on the count alone, so the
        // first field then fails as a number and the line is reported with index 0.
        QTest::addRow("expected count picks whitespace over comma")
            << 2 << DelimiterMode::Auto << QByteArray() << L{"1,2,3 4\n"} << QStringList{"N:0:1,2,3"} << "whitespace"
            << int(Discovery::None) << QStringList();
        // The same line now splits on commas into "1", "2" and "3 4". The last field is not a
        // number, but the line still has three fields, and that agrees with "5,6,7", so a line
        // without a usable sample can help to settle the columns.
        QTest::addRow("no expected count: comma wins")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"1,2,3 4\n5,6,7\n"} << QStringList{"N:2:3 4", "S:5,6,7"}
            << "comma"
            << int(Discovery::Generated) << QStringList{"Channel 1", "Channel 2", "Channel 3"};
        // One field can't satisfy three expected columns, so "7" is a mismatch and leaves the
        // delimiter open; the next line settles it as comma. Discovery stays None because the
        // count was configured.
        QTest::addRow("single number, three expected: retried")
            << 3 << DelimiterMode::Auto << QByteArray() << L{"7\n1,2,3\n"} << QStringList{"M:1", "S:1,2,3"}
            << "comma" << int(Discovery::None) << QStringList();
        // A line with no separator in it gives no hint, and comma is the fallback, so each number
        // is one whole field.
        QTest::addRow("single number: comma, one channel")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"42\n43\n"} << QStringList{"S:42", "S:43"} << "comma"
            << int(Discovery::Generated) << QStringList{"Channel 1"};
        QTest::addRow("single word is a header")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"Temp\n1\n"} << QStringList{"H", "S:1"} << "comma"
            << int(Discovery::FromHeader) << QStringList{"Temp"};
        // A lone "---" counts as data with a bad field, while "-,-" in the next row is a header.
        // Neither holds a number, so a line of one field has to meet a stricter test before it may
        // name a column.
        QTest::addRow("single dashes: data, not a number")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"---\n7\n"} << QStringList{"N:0:---", "S:7"} << "comma"
            << int(Discovery::Generated) << QStringList{"Channel 1"};
        QTest::addRow("two dashes by comma form a header")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"-,-\n1,2\n"} << QStringList{"H", "S:1,2"} << ""
            << int(Discovery::FromHeader) << QStringList{"-", "-"};
        // Two delimiters in a row keep the empty field between them. The count is still three, so
        // the fault is reported as a non-numeric field at index 1 and not as a column mismatch.
        QTest::addRow("empty field is not a number")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"1,2,3\n1,,3\n"} << QStringList{"S:1,2,3", "N:1:"}
            << "" << int(Discovery::Generated) << QStringList{"Channel 1", "Channel 2", "Channel 3"};
        // The text after the last comma is a field even when it is empty, so "1,2," has three
        // fields and fails against the expected two.
        QTest::addRow("trailing comma adds an empty field")
            << 2 << DelimiterMode::Comma << QByteArray() << L{"1,2,\n"} << QStringList{"M:3"} << ""
            << int(Discovery::None) << QStringList();
        // Unlike the comma above, a tab at the end of a line is whitespace and goes away before
        // the split, which leaves two fields. A device that sends an empty last value in tab mode
        // therefore loses that field.
        QTest::addRow("trailing tab is trimmed away")
            << 2 << DelimiterMode::Tab << QByteArray() << L{"1\t2\t\n"} << QStringList{"S:1,2"} << ""
            << int(Discovery::None) << QStringList();
        // The setting holds two characters, a backslash and a t, as a user would type them; the
        // parser turns them into one tab byte.
        QTest::addRow("custom backslash-t splits on tab")
            << 2 << DelimiterMode::Custom << QByteArray("\\t") << L{"1\t2\n"} << QStringList{"S:1,2"} << ""
            << int(Discovery::None) << QStringList();
        // Only the full delimiter splits, so "1::2:3" gives "1" and "2:3". In the expected text
        // the first number is the index and all that follows the second colon is the field.
        QTest::addRow("custom two colons")
            << 0 << DelimiterMode::Custom << QByteArray("::") << L{"1::2:3\n4::5\n"} << QStringList{"N:1:2:3", "S:4,5"}
            << ""
            << int(Discovery::Generated) << QStringList{"Channel 1", "Channel 2"};
        // An escape the parser doesn't know is taken literally, so the delimiter is a backslash
        // followed by an x.
        QTest::addRow("custom backslash-x stays two bytes")
            << 2 << DelimiterMode::Custom << QByteArray("\\x") << L{"1\\x2\n"} << QStringList{"S:1,2"} << ""
            << int(Discovery::None) << QStringList();
        // An empty delimiter can't split anything, so the parser behaves as in Auto mode and also
        // reports what it detected.
        QTest::addRow("custom empty falls back to detection")
            << 0 << DelimiterMode::Custom << QByteArray("") << L{"1;2\n3;4\n"} << QStringList{"S:1,2", "S:3,4"}
            << "semicolon"
            << int(Discovery::Generated) << QStringList{"Channel 1", "Channel 2"};
        QTest::addRow("CR LF, LF and lone CR end lines")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"1,2\r\n3,4\n5,6\r7,8\r\n"}
            << QStringList{"S:1,2", "S:3,4", "S:5,6", "S:7,8"} << "" << int(Discovery::Generated)
            << QStringList{"Channel 1", "Channel 2"};
        // At the end of the first read the CR may be a whole line ending or the first half of CR
        // LF. Whichever it is, the LF that opens the next read must not add a line of its own.
        QTest::addRow("CR and LF split across reads")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"1,2\r", "\n3,4\n"} << QStringList{"S:1,2", "S:3,4"}
            << "" << int(Discovery::Generated) << QStringList{"Channel 1", "Channel 2"};
        // The first three reads join to "10,20", so an unfinished number such as "1" or "2" at the
        // end of a read must stay in the buffer and not be taken as a value.
        QTest::addRow("a line split across three reads")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"1", "0,2", "0\n", "30,40\n"}
            << QStringList{"S:10,20", "S:30,40"} << ""
            << int(Discovery::Generated) << QStringList{"Channel 1", "Channel 2"};
        // The repeat still counts as a header line, but brings neither a second discovery nor a
        // conflict; streams() fails on both.
        QTest::addRow("same header again is silent")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"a,b\n1,2\na,b\n"} << QStringList{"H", "S:1,2", "H"}
            << "" << int(Discovery::FromHeader) << QStringList{"a", "b"};
        // Header names are compared as the signal list matches them: without regard to case and
        // blanks at either end.
        QTest::addRow("same header in another case is silent")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"Temp,Flow\n1,2\nTEMP, flow \n"}
            << QStringList{"H", "S:1,2", "H"} << "" << int(Discovery::FromHeader) << QStringList{"Temp", "Flow"};
        QTest::addRow("a held header in another case is the settled one")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"TEMP,FLOW\ntemp,flow\n1,2\n"}
            << QStringList{"H", "H", "S:1,2"} << "" << int(Discovery::FromHeader) << QStringList{"temp", "flow"};
        // The header "a,b" and the data line after it agree on two fields, and that outweighs the
        // configured five. From then on two columns are expected.
        QTest::addRow("header replaces a configured count")
            << 5 << DelimiterMode::Comma << QByteArray() << L{"a,b\n1,2\n"} << QStringList{"H", "S:1,2"} << ""
            << int(Discovery::FromHeader) << QStringList{"a", "b"};
        // Once two lines have settled the count at two, a line of three fields is a mismatch and
        // doesn't start the search again.
        QTest::addRow("wrong field count")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"1,2\n3,4\n1,2,3\n"} << QStringList{"S:1,2", "S:3,4", "M:3"}
            << ""
            << int(Discovery::Generated) << QStringList{"Channel 1", "Channel 2"};
        // Without a header or a configured count, two lines in a row must agree before the columns are
        // settled: the first is held until then, a line that nothing agrees with is dropped.
        QTest::addRow("cut first line: settled by the two full lines after it")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"5,6\n1,2,3,4,5,6\n", "7,8,9,10,11,12\n"}
            << QStringList{"D:2", "S:1,2,3,4,5,6", "S:7,8,9,10,11,12"} << "comma" << int(Discovery::Generated)
            << QStringList{"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6"};
        // A complete line can produce no result in its own read. It stays held, without being
        // reported as dropped, until a later line decides about it.
        QTest::addRow("a single line settles nothing, not even the delimiter")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"1,2,3\n"} << QStringList() << ""
            << int(Discovery::None) << QStringList();
        // Taken alone, "6" would fall back to comma, and "1;2;3" would then be a single field. The
        // delimiter therefore has to wait for lines that agree.
        QTest::addRow("a cut first line does not decide the delimiter")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"6\n1;2;3\n4;5;6\n"}
            << QStringList{"D:1", "S:1,2,3", "S:4,5,6"} << "semicolon" << int(Discovery::Generated)
            << QStringList{"Channel 1", "Channel 2", "Channel 3"};
        // The held "1,2" has as many fields as the header after it, so it comes out as a sample
        // ahead of the header. The names come from the header and none are generated.
        QTest::addRow("a header settles a held line")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"1,2\nx,y\n3,4\n"} << QStringList{"S:1,2", "H", "S:3,4"}
            << "" << int(Discovery::FromHeader) << QStringList{"x", "y"};
        // The first line is held, a header too: it names the columns once a data line shares its
        // field count, so a header cut short at opening names nothing.
        QTest::addRow("header first, alone in its read")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"temperature,humidity,heater\n", "21.5,40.2,0\n"}
            << QStringList{"H", "S:21.5,40.2,0"} << "comma" << int(Discovery::FromHeader)
            << QStringList{"temperature", "humidity", "heater"};
        QTest::addRow("a cut header names nothing")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"ity,heater\n1,2,3\n4,5,6\n"}
            << QStringList{"D:2", "S:1,2,3", "S:4,5,6"} << "comma" << int(Discovery::Generated)
            << QStringList{"Channel 1", "Channel 2", "Channel 3"};
        // The header has two fields, but the data line matches the configured three, so the header
        // is dropped. Compare the configured five above, where the data line agreed with the
        // header instead.
        QTest::addRow("a cut header against a configured count")
            << 3 << DelimiterMode::Auto << QByteArray() << L{"b;c\n1;2;3\n"} << QStringList{"D:2", "S:1,2,3"}
            << "semicolon" << int(Discovery::None) << QStringList();
        // The held "5,6" ends as a mismatch and not as a dropped line, since it is judged against
        // the three columns of the header. Results keep the order of the stream, so it is still
        // listed first.
        QTest::addRow("a cut line before the header")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"5,6\ntemperature,humidity,heater\n1,2,3\n"}
            << QStringList{"M:2", "H", "S:1,2,3"} << "comma" << int(Discovery::FromHeader)
            << QStringList{"temperature", "humidity", "heater"};
        // Two equal headers agree with each other, yet both are plain header lines and the names
        // are reported once.
        QTest::addRow("the header printed twice")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"a,b\na,b\n1,2\n"} << QStringList{"H", "H", "S:1,2"}
            << "" << int(Discovery::FromHeader) << QStringList{"a", "b"};
        // Settled columns are never renamed by text without their field count.
        QTest::addRow("short text after six generated columns")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"1,2,3,4,5,6\n7,8,9,10,11,12\ng\nab cd\n1,1,1,1,1,1\n"}
            << QStringList{"S:1,2,3,4,5,6", "S:7,8,9,10,11,12", "M:1", "M:1", "S:1,1,1,1,1,1"} << "comma"
            << int(Discovery::Generated)
            << QStringList{"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6"};
        // Text with fewer fields than the settled three is a mismatch, so "ok" gives one field and
        // "x y" two, and the sample after them is unaffected.
        QTest::addRow("short text after a header")
            << 0 << DelimiterMode::Whitespace << QByteArray() << L{"a b c\n1 2 3\nok\nx y\n4 5 6\n"}
            << QStringList{"H", "S:1,2,3", "M:1", "M:2", "S:4,5,6"} << "" << int(Discovery::FromHeader)
            << QStringList{"a", "b", "c"};
        // With the count known there is nothing to confirm, so a single line gives its sample at
        // once, unlike the held single line above.
        QTest::addRow("a configured count holds nothing")
            << 2 << DelimiterMode::Comma << QByteArray() << L{"1,2\n"} << QStringList{"S:1,2"} << ""
            << int(Discovery::None) << QStringList();
        // Noise is neither a header nor data, and decides neither the delimiter nor the columns.
        QTest::addRow("control bytes are unreadable")
            << 0 << DelimiterMode::Auto << QByteArray() << L{"\x13\x02;\x01x\n1,2\n3,4\n"}
            << QStringList{"U", "S:1,2", "S:3,4"} << "comma" << int(Discovery::Generated)
            << QStringList{"Channel 1", "Channel 2"};
        // The bytes around the comma are not valid UTF-8: a0 is a continuation byte without a
        // lead, fe never occurs, and c3 lacks its second byte. Split on the comma they would make
        // two non-numeric fields, as many as the header has, so the encoding must be judged first.
        QTest::addRow("broken UTF-8 after a header is unreadable, no new header")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"a,b\n1,2\n\xa0\xfe,\xc3\n3,4\n"}
            << QStringList{"H", "S:1,2", "U", "S:3,4"} << "" << int(Discovery::FromHeader) << QStringList{"a", "b"};
        // The two bytes are the UTF-8 form of the degree sign. The literal is broken before the C
        // because a hex escape takes in every hex digit that follows, and C is one.
        QTest::addRow("UTF-8 text and tabs are readable")
            << 0 << DelimiterMode::Tab << QByteArray() << L{"Temp \xc2\xb0" "C\tFlow\n1\t2\n"} << QStringList{"H", "S:1,2"}
            << "" << int(Discovery::FromHeader) << QStringList{"Temp \u00b0" "C", "Flow"};
        // Blanks alone count as an empty line, which is neither held nor reported as a mismatch.
        QTest::addRow("blank lines give nothing")
            << 0 << DelimiterMode::Comma << QByteArray() << L{"\n \n\r\n"} << QStringList() << ""
            << int(Discovery::None) << QStringList();
    }

    void streams()
    {
        QFETCH(int, expected);
        QFETCH(DelimiterMode, mode);
        QFETCH(QByteArray, custom);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QString, detected);
        QFETCH(int, discovery);
        QFETCH(QStringList, columns);

        SerialLineParser parser;
        parser.configure(expected, mode, custom);
        QStringList seenLines;
        QString seenDetected;
        int seenDiscovery = 0;
        QStringList seenColumns;
        int detections = 0;
        for (const QByteArray &chunk : chunks) {
            const auto read = parser.feed(chunk);
            seenLines += describeAll(read);
            if (!read.detectedDelimiter.isEmpty()) {
                seenDetected = read.detectedDelimiter;
                ++detections;
            }
            if (read.discovery != Discovery::None) {
                // Within these rows the columns may be settled once per connection, and a second
                // discovery fails here even if it brings the same names.
                QCOMPARE(seenDiscovery, 0);
                seenDiscovery = int(read.discovery);
                seenColumns = read.columnNames;
            }
            // No row of this table may raise a header conflict; the tests below cover those.
            QVERIFY(read.conflictingHeader.isEmpty());
        }
        QCOMPARE(seenLines, lines);
        QCOMPARE(seenDetected, detected);
        // The delimiter may be reported in one read at most. Without this count, a parser that
        // reported the same one again in later reads would still match the row.
        QVERIFY(detections <= 1);
        QCOMPARE(seenDiscovery, discovery);
        QCOMPARE(seenColumns, columns);
    }

    // The differing header is still classed as a header line and reported, but the names stay "a"
    // and "b". The data after it is read under the old columns, so a conflict doesn't stop the
    // samples.
    void differentHeaderConflictsAndKeepsColumns()
    {
        SerialLineParser parser;
        parser.configure(0, DelimiterMode::Auto, {});
        parser.feed("a,b\n1,2\n");
        const auto read = parser.feed("x,y\n3,4\n");
        QCOMPARE(read.conflictingHeader, QStringList({"x", "y"}));
        QCOMPARE(parser.columnNames(), QStringList({"a", "b"}));
        QCOMPARE(describeAll(read), QStringList({"H", "S:3,4"}));
    }

    // A header after the columns were settled: it names columns that were only numbered (by the
    // parser, or by the plug-in's own numbering configured), and is reported against named ones.
    void laterHeaderNamesOnlyNumberedColumns_data()
    {
        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<SerialLineParser::ConfiguredNames>("naming");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("discoveries"); // "G:" or "H:" and the names, one per read that settled them
        QTest::addColumn<QStringList>("conflicts");
        QTest::addColumn<QStringList>("columns");

        using L = QList<QByteArray>;
        using Naming = SerialLineParser::ConfiguredNames;
        const QStringList numbered{"Channel 1", "Channel 2", "Channel 3"};
        const QStringList header{"temp", "hum", "heat"};
        // With an empty configured list the Named setting has no names to protect, so the
        // generated ones can still be replaced by a header. The columns are settled twice here,
        // first as numbered and then as named.
        QTest::addRow("numbered by the stream, then its header repeated")
            << QStringList() << Naming::Named << L{"1,2,3\n4,5,6\n", "temp,hum,heat\n7,8,9\n", "temp,hum,heat\n"}
            << QStringList{"S:1,2,3", "S:4,5,6", "H", "S:7,8,9", "H"}
            << QStringList{"G:Channel 1,Channel 2,Channel 3", "H:temp,hum,heat"} << QStringList() << header;
        QTest::addRow("the plug-in's numbering configured")
            << numbered << Naming::Numbered << L{"1,2,3\ntemp,hum,heat\n4,5,6\n"} << QStringList{"S:1,2,3", "H", "S:4,5,6"}
            << QStringList{"H:temp,hum,heat"} << QStringList() << header;
        // The names equal those of the row above, so the parser can't tell by their text whether a
        // user chose them; the naming argument decides. The conflict is reported again in each
        // read that brings the header, with no memory of the first report.
        QTest::addRow("the same numbers named by the user")
            << numbered << Naming::Named << L{"1,2,3\ntemp,hum,heat\n", "4,5,6\ntemp,hum,heat\n"}
            << QStringList{"S:1,2,3", "H", "S:4,5,6", "H"} << QStringList()
            << QStringList{"temp,hum,heat", "temp,hum,heat"} << numbered;
        QTest::addRow("named by an earlier header")
            << QStringList() << Naming::Named << L{"a,b,c\n1,2,3\n", "temp,hum,heat\n4,5,6\n"}
            << QStringList{"H", "S:1,2,3", "H", "S:4,5,6"} << QStringList{"H:a,b,c"} << QStringList{"temp,hum,heat"}
            << QStringList{"a", "b", "c"};
        // Two fields against three settled columns make a mismatch, so the line is not even
        // reported as a conflicting header.
        QTest::addRow("a header of another count names nothing")
            << QStringList() << Naming::Named << L{"1,2,3\n4,5,6\n", "temp,hum\n7,8,9\n"}
            << QStringList{"S:1,2,3", "S:4,5,6", "M:2", "S:7,8,9"} << QStringList{"G:Channel 1,Channel 2,Channel 3"}
            << QStringList() << numbered;
    }

    void laterHeaderNamesOnlyNumberedColumns()
    {
        QFETCH(QStringList, configured);
        QFETCH(SerialLineParser::ConfiguredNames, naming);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, discoveries);
        QFETCH(QStringList, conflicts);
        QFETCH(QStringList, columns);

        SerialLineParser parser;
        // The count comes from the list of names, so an empty list passes 0 and leaves the parser
        // to find the columns itself.
        parser.configure(int(configured.size()), DelimiterMode::Comma, {}, configured, naming);
        QStringList seenLines;
        QStringList seenDiscoveries;
        QStringList seenConflicts;
        for (const QByteArray &chunk : chunks) {
            const auto read = parser.feed(chunk);
            seenLines += describeAll(read);
            if (read.discovery != Discovery::None) {
                // Anything other than None and FromHeader is written as "G:", so a further kind of
                // discovery would show up as generated until it gets a prefix here.
                seenDiscoveries << (read.discovery == Discovery::FromHeader ? QStringLiteral("H:") : QStringLiteral("G:"))
                        + read.columnNames.join(QLatin1Char(','));
            }
            if (!read.conflictingHeader.isEmpty())
                seenConflicts << read.conflictingHeader.join(QLatin1Char(','));
        }
        QCOMPARE(seenLines, lines);
        QCOMPARE(seenDiscoveries, discoveries);
        QCOMPARE(seenConflicts, conflicts);
        QCOMPARE(parser.columnNames(), columns);
    }

    void delimiterStaysForTheConnection()
    {
        SerialLineParser parser;
        parser.configure(0, DelimiterMode::Auto, {});
        QCOMPARE(parser.feed("1;2\n3;4\n").detectedDelimiter, QStringLiteral("semicolon"));
        const auto read = parser.feed("1,2,3\n");
        QVERIFY(read.detectedDelimiter.isEmpty());
        // By the settled semicolon "1,2,3" is one field against two columns, so it is a mismatch
        // and not a reason to detect again.
        QCOMPARE(describeAll(read), QStringList({"M:1"}));
        // A new connection detects again.
        parser.configure(0, DelimiterMode::Auto, {});
        // Two lines are needed here, since after configure the first one is held again until
        // another agrees with it.
        QCOMPARE(parser.feed("1,2\n3,4\n").detectedDelimiter, QStringLiteral("comma"));
    }

    void overflowDiscardsTheUnterminatedTail()
    {
        SerialLineParser parser;
        // The configured count lets a single line give a sample at once, so the last check below
        // needs no second line.
        parser.configure(2, DelimiterMode::Comma, {});
        // The limit is inclusive: a tail of exactly maxBufferBytes without a line ending is kept,
        // and the one byte fed next takes it over the limit.
        auto read = parser.feed(QByteArray(SerialLineParser::maxBufferBytes, 'x'));
        QVERIFY(!read.bufferOverflow);
        QCOMPARE(parser.bufferedBytes(), SerialLineParser::maxBufferBytes);
        read = parser.feed("y");
        QVERIFY(read.bufferOverflow);
        // The whole tail is dropped, including the byte that went over. The parser starts afresh
        // at the next byte, as the following read shows: its "1,2" is a sample and not the rest of
        // a broken line.
        QCOMPARE(parser.bufferedBytes(), 0);
        // Complete lines of the same read are still interpreted before the tail is judged.
        read = parser.feed("1,2\n" + QByteArray(SerialLineParser::maxBufferBytes + 1, 'z'));
        QVERIFY(read.bufferOverflow);
        QCOMPARE(describeAll(read), QStringList({"S:1,2"}));
    }

    void splitting_data()
    {
        QTest::addColumn<QByteArray>("line");
        // An empty delimiter in this table selects the whitespace splitter, so splitByDelimiter is
        // not called with an empty one.
        QTest::addColumn<QByteArray>("delimiter");
        QTest::addColumn<QList<QByteArray>>("fields");
        using L = QList<QByteArray>;
        QTest::addRow("plain") << QByteArray("a,b") << QByteArray(",") << L{"a", "b"};
        QTest::addRow("adjacent") << QByteArray("a,,b") << QByteArray(",") << L{"a", "", "b"};
        QTest::addRow("at end") << QByteArray("a,") << QByteArray(",") << L{"a", ""};
        QTest::addRow("none") << QByteArray("ab") << QByteArray(",") << L{"ab"};
        QTest::addRow("multi-byte") << QByteArray("a::b:c") << QByteArray("::") << L{"a", "b:c"};
        // A run of spaces and tabs is one separator, and blanks at either end give no empty
        // fields, unlike the comma rows above.
        QTest::addRow("whitespace runs") << QByteArray(" a \t b  ") << QByteArray() << L{"a", "b"};
    }

    void splitting()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, delimiter);
        QFETCH(QList<QByteArray>, fields);
        QCOMPARE(delimiter.isEmpty() ? splitOnWhitespace(line) : splitByDelimiter(line, delimiter), fields);
    }

    void reconciliation_data()
    {
        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("result");
        QTest::addColumn<QStringList>("notes"); // "I:" or "W:" and the message

        // Messages are compared word for word, so a change of wording in the merge has to be
        // repeated here. The placeholders take the number of columns and then the quoted names.
        const QString discovered = QStringLiteral(
            "I:%1 signal(s) discovered from the device: %2. Units and ranges default to 0-100 until you set them, or "
            "load a signal file.");
        const QString order = QStringLiteral(
            "I:the signal file lists these columns in a different order; the device's order is used.");
        QTest::addRow("empty list, header")
            << QStringList() << QStringList{"Temp", "Pressure", "Flow"} << QStringList{"Temp", "Pressure", "Flow"}
            << QStringList{discovered.arg(3).arg("\"Temp\", \"Pressure\", \"Flow\"")};
        // Order comes from the device and spelling from the configured list, so " TEMP " in second
        // place becomes "Temp" in second place.
        QTest::addRow("other case and order")
            << QStringList{"Temp", "Pressure"} << QStringList{"pressure", " TEMP "}
            << QStringList{"Pressure", "Temp"} << QStringList{order};
        QTest::addRow("undescribed column")
            << QStringList{"Temp", "Pressure"} << QStringList{"Temp", "Pressure", "Humidity"}
            << QStringList{"Temp", "Pressure", "Humidity"}
            << QStringList{"W:the device sends 1 column(s) the signal file does not describe (\"Humidity\"); they were "
                           "added with default units and range."};
        // Configured signals without a column are left out of the merged list and named in the
        // warning.
        QTest::addRow("missing signals")
            << QStringList{"Temp", "Pressure", "Flow"} << QStringList{"Temp"} << QStringList{"Temp"}
            << QStringList{"W:2 signal(s) in the file have no matching column on the wire (\"Pressure\", \"Flow\") and "
                           "will receive no data."};
        // The message lists five names at most and counts the rest, so seven give "...and 2
        // more."; the number at its start is still the full seven.
        QTest::addRow("seven undescribed: five listed")
            << QStringList{"X"} << QStringList{"X", "a", "b", "c", "d", "e", "f", "g"}
            << QStringList{"X", "a", "b", "c", "d", "e", "f", "g"}
            << QStringList{"W:the device sends 7 column(s) the signal file does not describe (\"a\", \"b\", \"c\", "
                           "\"d\", \"e\"); they were added with default units and range. ...and 2 more."};
        // The first "A" keeps its name and the repeats get the numbers 2 and 3. The warning quotes
        // the repeats as the device sent them, so it names "A" twice for three columns.
        QTest::addRow("repeats numbered")
            << QStringList() << QStringList{"A", "A", "A"} << QStringList{"A", "A (2)", "A (3)"}
            << QStringList{discovered.arg(3).arg("\"A\", \"A\", \"A\""),
                           "W:the device sends more than one column named \"A\", \"A\"; the repeats are numbered so "
                           "every column keeps its own signal."};
        // The added columns are treated as repeats and not as undescribed ones, so the warning
        // about columns missing from the signal file doesn't appear.
        QTest::addRow("repeats against a configured A")
            << QStringList{"A"} << QStringList{"A", "A", "A"} << QStringList{"A", "A (2)", "A (3)"}
            << QStringList{order, "W:the device sends more than one column named \"A\", \"A\"; the repeats are "
                                  "numbered so every column keeps its own signal."};
        // The number is the column's position on the wire, not a count of the unnamed ones, so the
        // second column becomes "Channel 2". The discovery note still quotes the blank name as it
        // was sent.
        QTest::addRow("unnamed column")
            << QStringList() << QStringList{"Temp", " ", "Flow"} << QStringList{"Temp", "Channel 2", "Flow"}
            << QStringList{discovered.arg(3).arg("\"Temp\", \" \", \"Flow\""),
                           "W:1 column(s) in the header have no name; listed as \"Channel 2\"."};
        QTest::addRow("configured names differing in case: the later wins")
            << QStringList{"Temp", "temp"} << QStringList{"TEMP"} << QStringList{"temp"} << QStringList{order};
        QTest::addRow("exact match: no note") << QStringList{"a", "b"} << QStringList{"a", "b"}
                                              << QStringList{"a", "b"} << QStringList();
    }

    void reconciliation()
    {
        QFETCH(QStringList, configured);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, result);
        QFETCH(QStringList, notes);

        const ReconcileResult merged = reconcileSignals(columns, signalList(configured, DataType::Int16));
        QCOMPARE(namesOf(merged.comSignals), result);
        QStringList seenNotes;
        for (const ReconcileNote &note : merged.notes) {
            const QString prefix = note.severity == Enums::NotificationSeverity::Warning ? QStringLiteral("W:")
                                                                                          : QStringLiteral("I:");
            seenNotes.append(prefix + note.message);
        }
        // The order of the notes is part of the comparison, for example the discovery note ahead
        // of the warning about repeats.
        QCOMPARE(seenNotes, notes);
    }

    // Only the list the merge made for columns without a name, untouched, merely numbers them.
    void numberedSignalList_data()
    {
        QTest::addColumn<QList<ComSignalConfig>>("signalList");
        QTest::addColumn<bool>("numbered");
        // The sample list comes from the merge itself, so this test follows the names and defaults
        // the merge really gives, and a change there that isNumberedSignalList doesn't know of
        // fails here.
        const QList<ComSignalConfig> made = reconcileSignals({"Channel 1", "Channel 2"}, {}).comSignals;
        QTest::addRow("made for unnamed columns") << made << true;
        QTest::addRow("made for a header") << reconcileSignals({"Temp", "Flow"}, {}).comSignals << false;
        QList<ComSignalConfig> withUnit = made;
        // Name and range are the same as before and the unit alone differs, so the check has to
        // look beyond the names.
        withUnit[1] = SignalForm().range(0, 100).unit("bar").config("Channel 2");
        QTest::addRow("a unit set by the user") << withUnit << false;
        // Both names are generated ones, but "Channel 2" stands first, so a name has to fit its
        // place in the list.
        QTest::addRow("out of their places") << QList<ComSignalConfig>{made[1], made[0]} << false;
        QTest::addRow("empty") << QList<ComSignalConfig>() << false;
    }

    void numberedSignalList()
    {
        // QFETCH takes the column name from the variable, so the two must agree. Within this
        // function the variable hides the signalList helper used elsewhere.
        QFETCH(QList<ComSignalConfig>, signalList);
        QFETCH(bool, numbered);
        QCOMPARE(isNumberedSignalList(signalList), numbered);
    }

    void configuredSignalsAreKeptWholeAndNewOnesGetDefaults()
    {
        // The configured signal is Int16 with a unit while new ones are Float64 without one, so a
        // merge that overwrote the first with defaults, or copied its settings to the second,
        // would show.
        const ReconcileResult merged = reconcileSignals({"temp", "Flow"}, {SignalForm(DataType::Int16).unit("degC").config("Temp")});
        QCOMPARE(merged.comSignals.size(), 2);
        QCOMPARE(merged.comSignals[0], SignalForm(DataType::Int16).unit("degC").config("Temp"));
        const DataSignal added = merged.comSignals[1].dataSignal;
        QCOMPARE(added.name(), QStringLiteral("Flow"));
        QCOMPARE(added.dataType(), DataType::Float64);
        QCOMPARE(added.unit(), QString());
        QCOMPARE(added.minValue(), 0.0);
        QCOMPARE(added.maxValue(), 100.0);
    }
};

// Runs the tests with a QCoreApplication and no display, which is enough because nothing here uses
// widgets or windows.
QTEST_GUILESS_MAIN(TestSerialParsing)
#include "tst_serialparsing.moc"
