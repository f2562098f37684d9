#pragma once

#include "serialconfigdata.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Turns the text stream of a serial device into lines, settles the delimiter (fixed, or detected
// from the first readable line), recognises header lines, settles the column layout and converts
// the fields of each data line into numbers. A line that is no text (control bytes or broken UTF-8,
// as line noise or a wrong baud rate gives) is unreadable and decides nothing. Without a configured
// column count and before any header, the layout is settled only by two data lines in a row with the
// same field count: the first is held until the second agrees, so a stray or cut line cannot decide
// it. Used on one worker thread only; no signals: its findings come back as plain results.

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
    enum class LineKind { Sample = 1, HeaderLine = 2, ColumnMismatch = 3, NonNumericField = 4, Unreadable = 5 };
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

    // Forgets everything and starts a connection: expectedColumns below 1 means unset; the custom
    // delimiter is unescaped (\\ \n \r \t) and an empty result behaves as Auto.
    void configure(int expectedColumns, DelimiterMode mode, const QByteArray &customDelimiter);
    // Appends bytes and interprets every complete line. A held line comes back in the read in which
    // the layout is settled, just before the line that settled it.
    ReadResult feed(const QByteArray &bytes);

    int expectedColumns() const { return m_expectedColumns; }
    QStringList columnNames() const { return m_columnNames; }
    bool delimiterResolved() const { return m_delimiterResolved; }
    QByteArray delimiter() const { return m_delimiter; }
    bool splitsOnWhitespace() const { return m_splitOnWhitespace; }
    int bufferedBytes() const { return int(m_buffer.size()); }

private:
    bool detectDelimiter(const QByteArray &line);
    // Appends what the line yields: nothing while it is held, else its own result, preceded by that of
    // a held line that its arrival settled or gave up.
    void parseLine(const QByteArray &line, ReadResult &result);
    LineResult parseDataLine(const QByteArray &line, const QList<QByteArray> &fields) const;
    void settleGeneratedColumns(int count, ReadResult &result);
    // Judges the held line by the settled layout and appends its result.
    void releaseHeldLine(ReadResult &result);
    QList<QByteArray> split(const QByteArray &line) const;

    QByteArray m_buffer;
    QByteArray m_delimiter;
    bool m_splitOnWhitespace = false;
    bool m_delimiterResolved = false;
    bool m_delimiterAnnounced = false;
    QString m_delimiterName;
    int m_expectedColumns = -1;
    QStringList m_columnNames;
    bool m_columnsKnown = false;
    // The first data line of an unsettled layout, waiting for the next one to agree.
    QByteArray m_heldLine;
};
