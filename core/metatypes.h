#pragma once

// Registers the shared value types with Qt's meta-type system by name, so that queued connections
// and QML carry them under these names. Call once at start-up, before the GUI application exists.
void registerSharedMetaTypes();
