#pragma once

#include "serialconfigdata.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Turns the text stream of a serial device into lines, settles the delimiter (fixed, or detected
// with the column layout), recognises header lines, settles the column layout and converts the
// fields of each data line into numbers. A line that is no text (control bytes or broken UTF-8, as
// line noise or a wrong baud rate gives) is unreadable and decides nothing.
// The first line of a connection may have been cut when the port opened, so it never decides the
// layout alone: it is held until the next line. A held header names the columns when the next data
// line has its field count; a held data line settles the columns (made-up names) when the next line
// agrees with it; a held line that nothing agrees with is dropped and the next line waits in its
// place. A header after the first line names the columns at once; a configured column count judges
// data lines at once. Once the layout is settled, a header needs the settled field count: other text
// is a mismatched line, never new column names.
// Used on one worker thread only; no signals: its findings come back as plain results.

// One entry of the delimiter detection table.
struct DelimiterCandidate
{
    QByteArray bytes; // empty for the whitespace entry
    bool splitOnWhitespace = false;
    const char *name = "";
};

// The detection table, in the order it is tried: comma, semicolon, tab, whitespace.
const QList<DelimiterCandidate> &delimiterCandidates();
// Fields separated by every occurrence of delimiter (not empty), empty fields included.
QList<QByteArray> splitByDelimiter(const QByteArray &line, const QByteArray &delimiter);
// Maximal runs of bytes other than space and tab.
QList<QByteArray> splitOnWhitespace(const QByteArray &line);
// The "delimiter" option text: trimmed, first word, lower case; unknown texts give Auto.
DelimiterMode parseDelimiterMode(const QString &text);

class SerialLineParser
{
public:
    // Unconfirmed: a held line that the line after it did not agree with.
    enum class LineKind {
        Sample = 1,
        HeaderLine = 2,
        ColumnMismatch = 3,
        NonNumericField = 4,
        Unreadable = 5,
        Unconfirmed = 6
    };
    enum class ColumnDiscovery { None = 0, FromHeader = 1, Generated = 2 };

    // What one non-empty line yielded.
    struct LineResult
    {
        LineKind kind = LineKind::Sample;
        QByteArray line;      // trimmed
        QList<double> values; // one per column, Sample only
        int fieldCount = 0;
        int badFieldIndex = -1;
        QByteArray badField;
        bool namedColumns = false; // a HeaderLine whose names settled the columns
    };

    // What one feed yielded.
    struct ReadResult
    {
        QList<LineResult> lines;
        ColumnDiscovery discovery = ColumnDiscovery::None;
        QStringList columnNames;       // settled by this read when discovery is not None
        QStringList conflictingHeader; // a header that differs from the settled columns
        QString detectedDelimiter;     // name of the delimiter detected in this read
        bool bufferOverflow = false;
    };

    // Largest unterminated tail kept between reads.
    static constexpr int maxBufferBytes = 65536;

    // How the configured columns are named.
    enum class ConfiguredNames {
        Named,   // by the user or a signal list: a different header is reported
        Numbered // only numbered, as the plug-in numbers unnamed columns: a header names them
    };

    // Forgets everything and starts a connection: expectedColumns below 1 means unset; the custom
    // delimiter is unescaped (\\ \n \r \t) and an empty result behaves as Auto. The names of the
    // configured columns, one per expected column, are what a header of a layout settled by the
    // configured count is compared with; headers are compared without regard to case and blanks at
    // either end, as the signal list matches columns.
    void configure(int expectedColumns, DelimiterMode mode, const QByteArray &customDelimiter,
                   const QStringList &expectedNames = {}, ConfiguredNames naming = ConfiguredNames::Named);
    // Appends bytes and interprets every complete line. A held line comes back in the read in which
    // the layout is settled, just before the line that settled it. The columns are announced by the
    // read that settles them, and again by the read whose header names columns that were numbered.
    ReadResult feed(const QByteArray &bytes);

    int expectedColumns() const { return m_expectedColumns; }
    QStringList columnNames() const { return m_columnNames; }
    bool delimiterResolved() const { return m_delimiterResolved; }
    QByteArray delimiter() const { return m_delimiter; }
    bool splitsOnWhitespace() const { return m_splitOnWhitespace; }
    int bufferedBytes() const { return int(m_buffer.size()); }

private:
    // The candidate the line splits best by, without settling it; none when no candidate gives the
    // configured count or two fields.
    std::optional<DelimiterCandidate> detectDelimiter(const QByteArray &line) const;
    void settleDelimiter(const DelimiterCandidate &delimiter, ReadResult &result);
    DelimiterCandidate settledDelimiter() const;
    static QList<QByteArray> splitWith(const QByteArray &line, const DelimiterCandidate &delimiter);
    static bool isHeaderLine(const QByteArray &line, const QList<QByteArray> &fields);
    static QStringList namesOf(const QList<QByteArray> &fields);
    // Appends what the line yields: nothing while it is held, else its own result, preceded by that of
    // a held line that its arrival settled or gave up.
    void parseLine(const QByteArray &line, ReadResult &result);
    LineResult judgeSettledHeader(const QByteArray &line, const QList<QByteArray> &fields, ReadResult &result);
    LineResult parseDataLine(const QByteArray &line, const QList<QByteArray> &fields) const;
    void settleColumnsFromHeader(const QStringList &names, ReadResult &result);
    void settleGeneratedColumns(int count, ReadResult &result);
    // Judges the held line by the settled layout and appends its result.
    void releaseHeldLine(ReadResult &result);

    QByteArray m_buffer;
    QByteArray m_delimiter;
    bool m_splitOnWhitespace = false;
    bool m_delimiterResolved = false;
    bool m_delimiterAnnounced = false;
    QString m_delimiterName;
    int m_expectedColumns = -1;
    QStringList m_columnNames;
    bool m_columnsKnown = false;
    // The settled names only number the columns: a header with their count names them.
    bool m_columnsNumbered = false;
    // The line of an unsettled layout that waits for the next one to agree.
    QByteArray m_heldLine;
};
