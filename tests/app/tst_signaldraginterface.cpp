/*
 * Drives a drag source through starts it must refuse and one that runs, then checks what a drag
 * carries: the bytes of the signal record and the cursor image. The record and the image come from
 * static functions, so those cases need no drag. The running case depends on the platform entering
 * a nested event loop, and is skipped where it does not.
 */
#include "app/signaldraginterface.h"
#include "tests/support/testsignals.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TestSignalDragInterface : public QObject
{
    Q_OBJECT

private slots:
    void refusedStartCreatesNoDrag_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("no width") << 0 << 20;
        QTest::newRow("no height") << 40 << 0;
        QTest::newRow("negative") << -1 << -1;
    }

    void refusedStartCreatesNoDrag()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        SignalDragInterface drag;
        QSignalSpy finished(&drag, &SignalDragInterface::dragFinished);
        const DataSignal signal = TestSignals::SignalForm(DataType::Int32).range(0, 1).dataSignal(QStringLiteral("a"));
        drag.startDrag(0, QStringLiteral("sim"), signal, width, height);
        // A refused start still reports its end once, so a listener does not wait for a drag that
        // never began.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!drag.isDragging());
        QVERIFY(drag.findChildren<QDrag *>().isEmpty());
    }

    void refusedStartKeepsRunningDrag()
    {
        SignalDragInterface drag;
        QSignalSpy finished(&drag, &SignalDragInterface::dragFinished);
        const DataSignal signal = TestSignals::SignalForm(DataType::Int32).range(0, 1).dataSignal(QStringLiteral("a"));
        bool draggingDuringExec = false;
        bool stillDraggingAfterRefusal = false;
        // The first startDrag() blocks while the drag runs, so the second is put on a timer
        // beforehand. With drag as its context, the slot cannot run after this function has
        // returned.
        QTimer::singleShot(50, &drag, [&] {
            draggingDuringExec = drag.isDragging();
            drag.startDrag(1, QStringLiteral("sim"), signal, 10, 10);
            stillDraggingAfterRefusal = drag.isDragging();
            // Ends the nested loop; without it the outer startDrag() would go on waiting for a
            // drop.
            QDrag::cancel();
        });
        drag.startDrag(0, QStringLiteral("sim"), signal, 10, 10);
        if (!draggingDuringExec)
            QSKIP("this platform finishes a drag without a nested event loop");
        QVERIFY(stillDraggingAfterRefusal);
        QVERIFY(!drag.isDragging());
        QVERIFY(finished.size() >= 2);
    }

    void recordCarriesSignalInterfaceAndRow()
    {
        const DataSignal signal = TestSignals::SignalForm(DataType::Float32)
                                          .description(QStringLiteral("Boiler"))
                                          .unit(QStringLiteral("degC"))
                                          .range(0, 100)
                                          .dataSignal(QStringLiteral("Temp"));
        QByteArray record = SignalDragInterface::signalRecord(signal, QStringLiteral("plc1"), 4);
        QDataStream in(&record, QIODevice::ReadOnly);
        // The record has no tags or field names: a reader must take these types in this order,
        // with the row as exactly 32 bits.
        QString name, type, description, unit, interfaceName;
        double minValue = -1, maxValue = -1;
        qint32 row = -1;
        in >> name >> type >> description >> unit >> minValue >> maxValue >> interfaceName >> row;
        QCOMPARE(in.status(), QDataStream::Ok);
        // Nothing may follow the row, so a field appended to the record fails here.
        QVERIFY(in.atEnd());
        QCOMPARE(name, QStringLiteral("Temp"));
        QCOMPARE(type, QStringLiteral("float32"));
        QCOMPARE(description, QStringLiteral("Boiler"));
        QCOMPARE(unit, QStringLiteral("degC"));
        QCOMPARE(minValue, 0.0);
        QCOMPARE(maxValue, 100.0);
        QCOMPARE(interfaceName, QStringLiteral("plc1"));
        QCOMPARE(row, 4);
    }

    void cursorImageIsTranslucentAndSized()
    {
        const QImage image = SignalDragInterface::cursorImage(Qt::green, QString(), 40, 20).toImage();
        QCOMPARE(image.size(), QSize(40, 20));
        const QColor inside = image.pixelColor(20, 10);
        // 100 of 255 is about 39 percent opaque, taken at the middle of the 40 by 20 image.
        QCOMPARE(inside.alpha(), 100);
        QVERIFY(inside.green() > inside.red());
    }
};

QTEST_MAIN(TestSignalDragInterface)
#include "tst_signaldraginterface.moc"
