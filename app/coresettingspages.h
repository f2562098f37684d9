#pragma once

#include "app/settingsregistry.h"

/// Registers the program's own settings pages; called once by main before the window is loaded.
void registerCoreSettingsPages();

/// One core page; its page URL comes from settingsPageUrl.
SettingsPageDescriptor makeSettingsPage(const QString &section, const QString &id, const QString &title,
                                        const QString &description, const QString &iconFile,
                                        const QString &pageFile, int order, const QStringList &keywords,
                                        QObject *store);

/// The page URL of a settings view; warns when the view is not built into the program.
QUrl settingsPageUrl(const QString &pageFile);
