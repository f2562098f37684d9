#include "services/updatemanager.h"

namespace Update {

UpdateManager &UpdateManager::instance()
{
    static UpdateManager manager;
    return manager;
}

UpdateManager::UpdateManager(QObject *parent)
    : QObject(parent)
{
}

} // namespace Update
