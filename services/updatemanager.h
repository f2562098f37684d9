#pragma once

#include <QObject>

namespace Update {

// Looks for new versions of the program. Process-wide; the Updates settings page works on it.
class UpdateManager : public QObject
{
    Q_OBJECT

public:
    /// The process-wide instance, constructed on first use without parent.
    static UpdateManager &instance();

    explicit UpdateManager(QObject *parent = nullptr);
};

} // namespace Update
