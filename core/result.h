#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// Outcome of a command: a success flag and a sentence for the user. A default Result is a success
// with an empty message; a Result converts to its success flag.
class Result
{
    Q_GADGET
    Q_PROPERTY(bool isSuccess READ isSuccess CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)

public:
    Result() = default;
    Result(bool isSuccess, const QString &message)
        : m_isSuccess(isSuccess)
        , m_message(message)
    {
    }

    // A successful outcome, optionally with a message.
    static Result success(const QString &message = QString()) { return Result(true, message); }
    // A failed outcome with its reason for the user.
    static Result failure(const QString &message) { return Result(false, message); }

    // Whether the command succeeded.
    bool isSuccess() const { return m_isSuccess; }
    // A sentence for the user.
    QString message() const { return m_message; }

    operator bool() const { return m_isSuccess; }

private:
    bool m_isSuccess = true;
    QString m_message;
};

Q_DECLARE_METATYPE(Result)
