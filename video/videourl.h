#pragma once

#include <QString>
#include <QUrl>

// Helpers for stream addresses, which often carry a user name and a password (network cameras).
namespace VideoUrl {

// The address as text for the user and the developer log: never with user name or password.
QString redacted(const QUrl &address);

// The text with the user information of every address in it removed, and any occurrence of the
// given password masked; for error texts of the media back end, which may quote the address.
QString redactText(const QString &text, const QString &password = QString());

// Whether two addresses name the same account on the same server (scheme, host, port, user name),
// so that a saved password still belongs to the new address.
bool sameAccount(const QUrl &first, const QUrl &second);

} // namespace VideoUrl
