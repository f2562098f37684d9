#pragma once

#include <QObject>
#include <QString>

namespace Appearance {

// The persisted key of the accent colour that the theme applies across the user interface.
// One process-wide instance; read once at construction, written on every effective change.
class AppearanceSettings : public QObject
{
    Q_OBJECT
    // Accent key; "cyan" on a fresh profile. Not checked against the theme's accents.
    Q_PROPERTY(QString accentKey READ accentKey WRITE setAccentKey NOTIFY accentKeyChanged)

public:
    explicit AppearanceSettings(QObject *parent = nullptr);

    // The process-wide instance, created on first use.
    static AppearanceSettings &instance();

    QString accentKey() const { return m_accentKey; }
    void setAccentKey(const QString &key);

signals:
    void accentKeyChanged();

private:
    QString m_accentKey;
};

} // namespace Appearance
