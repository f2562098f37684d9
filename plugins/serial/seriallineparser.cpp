/*
 * Cuts the byte stream of a device into lines and turns them into rows of numbers, working out the
 * delimiter and the columns where the configuration leaves them open. Bytes are buffered until a
 * line ending arrives; each readable line is split, judged as header or data, and answered with a
 * result of its own kind. Until the layout is settled, one line may be held back and judged by the
 * next. Once it is settled, lines are checked against the fixed column count, and a header can
 * only replace numbered names. Configuring clears all of this state and belongs before the first
 * bytes of a run.
 */
#include "seriallineparser.h"

#include "columnnames.h"

#include <QByteArrayView>

#include <cctype>
#include <utility>

namespace {

// Resolves the escapes a user can type: a backslash followed by t becomes one tab. An unknown pair
// such as \x stays as both characters, and a single backslash at the end is kept.
QByteArray unescapeDelimiter(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\\' || i + 1 >= text.size()) {
            out.append(c);
            continue;
        }
        // Steps over the second character, so that two backslashes followed by n give a backslash
        // and an n, not a backslash and a line feed.
        const char next = text.at(++i);
        switch (next) {
        case '\\': out.append('\\'); break;
        case 'n': out.append('\n'); break;
        case 'r': out.append('\r'); break;
        case 't': out.append('\t'); break;
        default:
            out.append('\\');
            out.append(next);
            break;
        }
    }
    return out;
}

// Numbers are read in the C locale, whatever the system uses: "1.5" converts, "1,5" and an empty
// text do not.
bool convertsToDouble(const QByteArray &field, double *value = nullptr)
{
    bool ok = false;
    const double v = field.toDouble(&ok);
    if (value)
        *value = v;
    return ok;
}

// Text has no control bytes but tab, and is valid UTF-8; noise and a wrong baud rate give neither.
bool isReadableText(const QByteArray &line)
{
    bool ascii = true;
    for (char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
            return false;
        ascii = ascii && byte < 0x80;
    }
    // The UTF-8 check is needed only when a byte above 0x7F was seen; pure ASCII is valid by
    // itself.
    return ascii || QByteArrayView(line).isValidUtf8();
}

bool hasAsciiLetter(const QByteArray &line)
{
    for (char c : line) {
        // The cast matters: isalpha is undefined for negative values, which a plain char can hold.
        // The limit of 128 keeps the answer independent of the C locale.
        if (std::isalpha(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128)
            return true;
    }
    return false;
}

} // namespace

const QList<DelimiterCandidate> &delimiterCandidates()
{
    // The order counts. In a tie detectDelimiter keeps the earlier entry, so "1,2;3", two fields
    // either way, is split at the comma; the first entry also stands in when nothing splits the
    // line.
    static const QList<DelimiterCandidate> candidates{
        {QByteArray(","), false, "comma"},
        {QByteArray(";"), false, "semicolon"},
        {QByteArray("\t"), false, "tab"},
        {QByteArray(), true, "whitespace"},
    };
    return candidates;
}

// Neighbouring delimiters give empty fields, so later columns keep their position: "1,,2" has
// three fields, the middle one empty.
QList<QByteArray> splitByDelimiter(const QByteArray &line, const QByteArray &delimiter)
{
    QList<QByteArray> fields;
    // An empty delimiter would be found at every start without moving on, and the loop below would
    // not end.
    if (delimiter.isEmpty()) {
        fields.append(line);
        return fields;
    }
    qsizetype start = 0;
    while (true) {
        const qsizetype at = line.indexOf(delimiter, start);
        if (at < 0) {
            fields.append(line.mid(start));
            break;
        }
        fields.append(line.mid(start, at - start));
        start = at + delimiter.size();
    }
    return fields;
}

// Runs of blanks and tabs count as one separator, and those at either end add no empty field: " 1
// 2 " gives two fields.
QList<QByteArray> splitOnWhitespace(const QByteArray &line)
{
    QList<QByteArray> fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && (line.at(i) == ' ' || line.at(i) == '\t'))
            ++i;
        const qsizetype start = i;
        while (i < n && line.at(i) != ' ' && line.at(i) != '\t')
            ++i;
        if (i > start)
            fields.append(line.mid(start, i - start));
    }
    return fields;
}

DelimiterMode parseDelimiterMode(const QString &text)
{
    // Only the first word counts, in any case, so a label such as "Comma (,)" gives Comma. Unknown
    // or empty text gives Auto.
    const QString word = text.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    if (word == QLatin1String("comma"))
        return DelimiterMode::Comma;
    if (word == QLatin1String("semicolon"))
        return DelimiterMode::Semicolon;
    if (word == QLatin1String("tab"))
        return DelimiterMode::Tab;
    if (word == QLatin1String("whitespace"))
        return DelimiterMode::Whitespace;
    if (word == QLatin1String("custom"))
        return DelimiterMode::Custom;
    return DelimiterMode::Auto;
}

void SerialLineParser::configure(int expectedColumns, DelimiterMode mode, const QByteArray &customDelimiter,
                                 const QStringList &expectedNames, ConfiguredNames naming)
{
    m_buffer.clear();
    m_delimiter.clear();
    m_splitOnWhitespace = false;
    m_delimiterResolved = false;
    m_delimiterAnnounced = false;
    m_delimiterName.clear();
    // -1 stands for an unknown count, which makes the parser learn the columns from the lines.
    m_expectedColumns = expectedColumns >= 1 ? expectedColumns : -1;
    // Names are used only when there is one per column; otherwise the list stays empty and a later
    // header of the right size is reported as conflicting.
    m_columnNames = expectedNames.size() == m_expectedColumns ? expectedNames : QStringList();
    m_columnsKnown = false;
    m_columnsNumbered = !m_columnNames.isEmpty() && naming == ConfiguredNames::Numbered;
    m_heldLine.clear();

    bool resolved = false;
    switch (mode) {
    case DelimiterMode::Comma:
        m_delimiter = ",";
        resolved = true;
        break;
    case DelimiterMode::Semicolon:
        m_delimiter = ";";
        resolved = true;
        break;
    case DelimiterMode::Tab:
        m_delimiter = "\t";
        resolved = true;
        break;
    case DelimiterMode::Whitespace:
        m_splitOnWhitespace = true;
        resolved = true;
        break;
    case DelimiterMode::Custom:
        m_delimiter = unescapeDelimiter(customDelimiter);
        // A custom delimiter that is empty leaves the question open, so it is detected as with
        // Auto.
        resolved = !m_delimiter.isEmpty();
        break;
    case DelimiterMode::Auto:
        break;
    }
    m_delimiterResolved = resolved;
    // A delimiter given by the configuration counts as announced, so only a detected one is
    // reported to the caller.
    m_delimiterAnnounced = resolved;
}

// Takes chunks cut anywhere: after "1,2\n3," the rest "3," stays in the buffer, and a following
// "4\n" completes it to "3,4". One call can return no lines or many.
SerialLineParser::ReadResult SerialLineParser::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    ReadResult result;
    qsizetype position = 0;
    const qsizetype size = m_buffer.size();
    // The pointer holds for the whole loop because m_buffer is not changed before the remove()
    // after it; each line is copied out.
    const char *data = m_buffer.constData();
    while (position < size) {
        qsizetype end = position;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        if (end >= size)
            break;
        const QByteArray line = QByteArray(data + position, end - position).trimmed();
        position = end + 1;
        // Takes "\r\n" as one ending. When the two bytes come in separate reads, the late "\n"
        // forms an empty line, which is skipped.
        if (data[end] == '\r' && position < size && data[position] == '\n')
            ++position;
        if (line.isEmpty())
            continue;
        if (!isReadableText(line)) {
            LineResult unreadable;
            unreadable.kind = LineKind::Unreadable;
            unreadable.line = line;
            result.lines.append(unreadable);
            continue;
        }
        parseLine(line, result);
    }
    m_buffer.remove(0, position);
    // Complete lines are already removed, so this measures only an unfinished line. It is dropped
    // whole, and whatever follows up to the next ending is read as a line of its own.
    if (m_buffer.size() > maxBufferBytes) {
        m_buffer.clear();
        result.bufferOverflow = true;
    }
    return result;
}

std::optional<DelimiterCandidate> SerialLineParser::detectDelimiter(const QByteArray &line) const
{
    const DelimiterCandidate *chosen = nullptr;
    qsizetype bestCount = 0;
    for (const DelimiterCandidate &candidate : delimiterCandidates()) {
        const qsizetype n = splitWith(line, candidate).size();
        // A split that gives the configured count wins at once, even over one with more fields.
        // With two columns expected, "1,5;2,5" is split at the semicolon, although the comma gives
        // three fields; with no count configured the comma wins.
        if (m_expectedColumns > 0 && n == m_expectedColumns) {
            chosen = &candidate;
            break;
        }
        if (n > bestCount && n > 1) {
            bestCount = n;
            chosen = &candidate;
        }
    }
    if (!chosen) {
        // No candidate splits the line. With several columns configured that gives no answer;
        // otherwise the line is taken as a single column and the comma stands in.
        if (m_expectedColumns > 1)
            return std::nullopt;
        chosen = &delimiterCandidates().first();
    }
    return *chosen;
}

void SerialLineParser::settleDelimiter(const DelimiterCandidate &delimiter, ReadResult &result)
{
    // Does nothing once a delimiter is fixed, so parseLine can call it on every path that settles
    // the layout.
    if (m_delimiterResolved)
        return;
    m_delimiter = delimiter.bytes;
    m_splitOnWhitespace = delimiter.splitOnWhitespace;
    m_delimiterName = QString::fromLatin1(delimiter.name);
    m_delimiterResolved = true;
    if (!m_delimiterAnnounced) {
        m_delimiterAnnounced = true;
        result.detectedDelimiter = m_delimiterName;
    }
}

DelimiterCandidate SerialLineParser::settledDelimiter() const
{
    return DelimiterCandidate{m_delimiter, m_splitOnWhitespace, ""};
}

QList<QByteArray> SerialLineParser::splitWith(const QByteArray &line, const DelimiterCandidate &delimiter)
{
    return delimiter.splitOnWhitespace ? splitOnWhitespace(line) : splitByDelimiter(line, delimiter.bytes);
}

// A header has some text and no field that converts to a number: "time,temp" is one, "time,5" is
// not.
bool SerialLineParser::isHeaderLine(const QByteArray &line, const QList<QByteArray> &fields)
{
    int nonEmpty = 0;
    int numeric = 0;
    for (const QByteArray &field : fields) {
        const QByteArray trimmed = field.trimmed();
        if (!trimmed.isEmpty())
            ++nonEmpty;
        if (convertsToDouble(trimmed))
            ++numeric;
    }
    const bool header = numeric == 0 && nonEmpty > 0;
    // A single field needs a letter as well, so a separator line such as "---" is not taken for a
    // column name.
    return fields.size() <= 1 ? header && hasAsciiLetter(line) : header;
}

QStringList SerialLineParser::namesOf(const QList<QByteArray> &fields)
{
    QStringList names;
    names.reserve(fields.size());
    for (const QByteArray &field : fields)
        names.append(QString::fromUtf8(field).trimmed());
    return names;
}

void SerialLineParser::parseLine(const QByteArray &line, ReadResult &result)
{
    // Until the layout is settled, an undetected delimiter is only tried: each line is split the way
    // it splits best, and the delimiter is kept by the line that settles the layout.
    DelimiterCandidate delimiter = settledDelimiter();
    if (!m_delimiterResolved) {
        const std::optional<DelimiterCandidate> detected = detectDelimiter(line);
        if (!detected) {
            LineResult mismatch;
            mismatch.kind = LineKind::ColumnMismatch;
            mismatch.line = line;
            // Detection fails only when no candidate gives more than one field, so the count is 1.
            mismatch.fieldCount = 1;
            result.lines.append(mismatch);
            return;
        }
        delimiter = *detected;
    }
    const QList<QByteArray> fields = splitWith(line, delimiter);
    const int n = int(fields.size());
    const bool header = isHeaderLine(line, fields);

    if (m_columnsKnown) {
        result.lines.append(header ? judgeSettledHeader(line, fields, result) : parseDataLine(line, fields));
        return;
    }

    if (m_heldLine.isEmpty()) {
        // The first line may have been cut when the port opened; a configured count judges a data
        // line at once.
        if (header || m_expectedColumns <= 0) {
            m_heldLine = line;
            return;
        }
        settleDelimiter(delimiter, result);
        m_columnsKnown = true;
        result.lines.append(parseDataLine(line, fields));
        return;
    }

    if (header) {
        // A header after the first line names the columns at once.
        settleDelimiter(delimiter, result);
        // Delimiter and names have to be settled before the held line is released, because its
        // split and its verdict depend on both.
        settleColumnsFromHeader(namesOf(fields), result);
        releaseHeldLine(result);
        LineResult headerResult;
        headerResult.kind = LineKind::HeaderLine;
        headerResult.line = line;
        headerResult.fieldCount = n;
        headerResult.namedColumns = true;
        result.lines.append(headerResult);
        return;
    }

    // The held line is split with this line's delimiter, not its own best one, since the two have
    // to agree on a single layout.
    const QList<QByteArray> heldFields = splitWith(m_heldLine, delimiter);
    if (heldFields.size() == n) {
        settleDelimiter(delimiter, result);
        // A held header gives the names for the data that confirms it; two data lines of equal
        // width give numbered names.
        if (isHeaderLine(m_heldLine, heldFields))
            settleColumnsFromHeader(namesOf(heldFields), result);
        else
            settleGeneratedColumns(n, result);
        releaseHeldLine(result);
        result.lines.append(parseDataLine(line, fields));
        return;
    }

    // Nothing agrees with the held line: it is given up, and this one settles the configured
    // layout or waits in its place.
    LineResult dropped;
    dropped.kind = LineKind::Unconfirmed;
    dropped.line = std::exchange(m_heldLine, QByteArray());
    dropped.fieldCount = int(heldFields.size());
    result.lines.append(dropped);
    // Without a configured count the search goes on: with "3,4" held, "1,2,3" replaces it, and a
    // following "4,5,6" settles three columns and releases "1,2,3" as a sample.
    if (m_expectedColumns <= 0) {
        m_heldLine = line;
        return;
    }
    settleDelimiter(delimiter, result);
    m_columnsKnown = true;
    result.lines.append(parseDataLine(line, fields));
}

SerialLineParser::LineResult SerialLineParser::judgeSettledHeader(const QByteArray &line,
                                                                  const QList<QByteArray> &fields,
                                                                  ReadResult &result)
{
    LineResult lineResult;
    lineResult.line = line;
    lineResult.fieldCount = int(fields.size());
    // Text without the settled field count (line noise, a stray message) never renames the columns.
    if (lineResult.fieldCount != m_expectedColumns) {
        lineResult.kind = LineKind::ColumnMismatch;
        return lineResult;
    }
    lineResult.kind = LineKind::HeaderLine;
    // Matched as the signal list matches columns, so a header that names the configured signals in
    // another case is the same header.
    const QStringList names = namesOf(fields);
    if (sameColumnNames(names, m_columnNames))
        return lineResult;
    if (m_columnsNumbered) {
        // The numbers stood in for the names this header gives.
        settleColumnsFromHeader(names, result);
        lineResult.namedColumns = true;
        return lineResult;
    }
    // The conflict is only reported. Names and count stay as they are, so later data is still read
    // in the settled layout.
    result.conflictingHeader = names;
    return lineResult;
}

void SerialLineParser::settleColumnsFromHeader(const QStringList &names, ReadResult &result)
{
    m_columnsKnown = true;
    m_columnsNumbered = false;
    // The header's own count replaces a configured one, which keeps the count and the list of
    // names equal in size.
    m_expectedColumns = int(names.size());
    m_columnNames = names;
    result.discovery = ColumnDiscovery::FromHeader;
    result.columnNames = names;
}

void SerialLineParser::settleGeneratedColumns(int count, ReadResult &result)
{
    m_columnsKnown = true;
    // Marks the names as placeholders, so the first later header with the same count may still
    // replace them.
    m_columnsNumbered = true;
    m_expectedColumns = count;
    m_columnNames.clear();
    for (int i = 0; i < count; ++i)
        m_columnNames.append(numberedColumnName(i));
    result.discovery = ColumnDiscovery::Generated;
    result.columnNames = m_columnNames;
}

// Needs the settled delimiter and column count. A held data line is judged like others and can
// come out as a sample or, when it was cut, as a column mismatch.
void SerialLineParser::releaseHeldLine(ReadResult &result)
{
    if (m_heldLine.isEmpty())
        return;
    const QByteArray held = std::exchange(m_heldLine, QByteArray());
    const QList<QByteArray> fields = splitWith(held, settledDelimiter());
    if (!isHeaderLine(held, fields)) {
        result.lines.append(parseDataLine(held, fields));
        return;
    }
    LineResult heldResult;
    heldResult.line = held;
    heldResult.fieldCount = int(fields.size());
    // A held header is the settled one, or a line that nothing agreed with.
    heldResult.kind = sameColumnNames(namesOf(fields), m_columnNames) ? LineKind::HeaderLine : LineKind::Unconfirmed;
    heldResult.namedColumns = heldResult.kind == LineKind::HeaderLine;
    result.lines.append(heldResult);
}

SerialLineParser::LineResult SerialLineParser::parseDataLine(const QByteArray &line,
                                                             const QList<QByteArray> &fields) const
{
    LineResult lineResult;
    lineResult.line = line;
    const int n = int(fields.size());
    lineResult.fieldCount = n;
    // Checked before the conversion, so a sample has exactly one value per column.
    if (n != m_expectedColumns) {
        lineResult.kind = LineKind::ColumnMismatch;
        return lineResult;
    }
    lineResult.values.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QByteArray trimmed = fields.at(i).trimmed();
        double value = 0.0;
        if (!convertsToDouble(trimmed, &value)) {
            lineResult.kind = LineKind::NonNumericField;
            lineResult.badFieldIndex = i;
            lineResult.badField = trimmed;
            // A row counts whole or not at all: "1,x,3" reports index 1 and "x", and the 1 already
            // converted is thrown away. An empty field fails in the same way.
            lineResult.values.clear();
            return lineResult;
        }
        lineResult.values.append(value);
    }
    lineResult.kind = LineKind::Sample;
    return lineResult;
}
