#pragma once

#include <QString>
#include <QUrl>

// The maker's web addresses. The update service's address and key can be replaced through the
// settings ("Updates/baseUrl", "Updates/publicKeyHex"); these are their defaults.
namespace Deployment {

inline constexpr char WebBaseUrl[] = "https://tandemix.io";
/// The ed25519 public key that signs the update feed.
inline constexpr char UpdatePublicKeyHex[] = "49083780547703d8c58d748e7a3b185c48a6d2e9bae7d85509b3a76416b882c5";

inline QUrl webPage(const char *path)
{
    return QUrl(QString::fromLatin1(WebBaseUrl) + QLatin1String(path));
}

} // namespace Deployment
