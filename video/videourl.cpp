/*
 * Removes credentials from stream addresses, whether parsed or quoted inside other text, and
 * compares the accounts of two addresses.
 */
#include "video/videourl.h"

#include <QRegularExpression>

namespace VideoUrl {

QString redacted(const QUrl &address)
{
    return address.toString(QUrl::RemoveUserInfo);
}

QString redactText(const QString &text, const QString &password)
{
    // "scheme://anything-without-slash-or-space@" loses everything between "//" and "@".
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^\\s/]*@"));
    QString result = text;
    result.replace(userInfo, QStringLiteral("\\1"));
    // An empty search string would match at every position and fill the text with asterisks.
    if (!password.isEmpty()) {
        result.replace(password, QStringLiteral("***"));
        // An address may quote the password encoded, such as "p%20w" for "p w".
        const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(password));
        if (encoded != password)
            result.replace(encoded, QStringLiteral("***"));
    }
    return result;
}

bool sameAccount(const QUrl &first, const QUrl &second)
{
    return first.scheme() == second.scheme() && first.host() == second.host() && first.port() == second.port()
           && first.userName() == second.userName();
}

} // namespace VideoUrl
