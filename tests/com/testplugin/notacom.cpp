#include <QObject>
#include <QtPlugin>

// A valid Qt plug-in that does not implement the communication plug-in interface.
class NotACom : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.tandemix.tests.NotACommunicationPlugin")
};

#include "notacom.moc"
