// The video widget in the real window on a computer without GStreamer's plug-ins: dropped from the
// library, it says that video cannot play here and what is missing, makes no picture output, and its
// source dialog still stores a source; the dashboard goes on around it.
#include "dashboardwindowtest.h"
#include "tests/support/withoutmediaplugins.h"

#include "video/mediabackendcheck.h"

#include <QTemporaryDir>

class TestDashboardVideoWithoutPlugins : public DashboardWindowTest
{
    Q_OBJECT

private slots:
    void videoWidgetSaysWhatIsMissing();
};

void TestDashboardVideoWithoutPlugins::videoWidgetSaysWhatIsMissing()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^MediaBackendCheck - ")));
    const QString missing = QStringLiteral("Video cannot play on this computer: these GStreamer elements are missing: "
                                           "decodebin, uridecodebin, typefind, multiqueue, input-selector, queue, "
                                           "identity, videoconvert, fakesink.");
    QCOMPARE(MediaBackendCheck::unavailableReason(), missing);
    CHECKED(openWindow());

    QQuickItem *frame = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("video"), 2, 2, &frame));
    QQuickItem *video = contentOf(frame);
    QVERIFY(video);
    QQuickItem *status = ItemSearch::named(video, QStringLiteral("statusText"));
    QVERIFY(status && status->isVisible());
    QCOMPARE(status->property("text").toString(), missing);
    QCOMPARE(status->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(video->findChild<QObject *>(QStringLiteral("videoOutput")), nullptr);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-video-without-plugins.png"))));

    // A source chosen there is stored, and the widget still says why it does not play.
    QQuickItem *button = ItemSearch::named(video, QStringLiteral("setSourceButton"));
    TM_WAIT_AT_REST(button);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(button));
    QQuickItem *field = find(QStringLiteral("urlField"));
    QVERIFY(field);
    QVERIFY(focusByClick(field));
    const QString clip = QDir::temp().filePath(QStringLiteral("clip.mkv"));
    typeIntoFocusedField(clip);
    QTRY_VERIFY(!field->isVisible());
    const QVariantMap stored = DashboardManager::instance().widgetConfig(frame->property("widgetId").toInt());
    QCOMPARE(stored.value(QStringLiteral("url")).toString(), QUrl::fromLocalFile(clip).toString());
    QCOMPARE(status->property("text").toString(), missing);
    QCOMPARE(video->findChild<QObject *>(QStringLiteral("videoOutput")), nullptr);
}

int main(int argc, char *argv[])
{
    QTemporaryDir registry;
    WithoutMediaPlugins::applyHere(registry.filePath(QStringLiteral("registry.bin")));
    return ProgramWindow::exec<TestDashboardVideoWithoutPlugins>(argc, argv);
}

#include "tst_dashboardvideowithoutplugins.moc"
