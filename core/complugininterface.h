#pragma once

#include "core/cominterfacebase.h"

#include <QtPlugin>

// The interface id under which communication plug-ins are loaded.
#define ComPluginInterface_iid "com.tandemix.ComInterfaces/1.0"

// The Qt plug-in interface of the communication plug-ins. Adds nothing to Com::ComInterfaceBase but
// the interface id: a plug-in's root class derives from it and declares
//     Q_PLUGIN_METADATA(IID ComPluginInterface_iid)
//     Q_INTERFACES(ComPluginInterface)
// and the host casts a loaded instance with qobject_cast<ComPluginInterface *>.
class ComPluginInterface : public Com::ComInterfaceBase
{
public:
    using Com::ComInterfaceBase::ComInterfaceBase;
};

Q_DECLARE_INTERFACE(ComPluginInterface, ComPluginInterface_iid)
