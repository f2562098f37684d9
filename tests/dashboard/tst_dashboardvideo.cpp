// The video widget dropped from the library onto the canvas of the real window, playing the clip
// chosen in its dialog.
#include "dashboardwindowtest.h"
#include "tests/support/machineload.h"

class TestDashboardVideo : public DashboardWindowTest
{
    Q_OBJECT

private slots:
    void videoWidgetPlaysTheSourceChosenInItsDialog();
};

void TestDashboardVideo::videoWidgetPlaysTheSourceChosenInItsDialog()
{
    CHECKED(openWindow());
    // A short Theora clip of the test pattern, made now.
    const QString clip = QDir::temp().filePath(QStringLiteral("window-clip.mkv"));
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {"-q", "videotestsrc", "num-buffers=45", "!", "video/x-raw,width=160,height=120,framerate=15/1", "!",
               "theoraenc", "!", "matroskamux", "!", "filesink", "location=" + clip});
    QVERIFY(MachineLoad::waitFor([&] { return gst.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(gst.exitCode(), 0);

    QQuickItem *frame = nullptr;
    CHECKED(dropFromLibrary(QStringLiteral("video"), 2, 2, &frame));
    QQuickItem *video = contentOf(frame);
    QVERIFY(video);
    QQuickItem *status = ItemSearch::named(video, QStringLiteral("statusText"));
    QCOMPARE(status->property("text").toString(), QStringLiteral("No video source"));
    QQuickItem *overlay = ItemSearch::named(video, QStringLiteral("statusOverlay"));
    QVERIFY(overlay && overlay->isVisible());
    // Playing hides the overlay; caught as it happens, since a busy machine may hand the window the
    // start and the end of so short a clip in one go.
    QSignalSpy overlayShownOrHidden(overlay, &QQuickItem::visibleChanged);

    QQuickItem *button = ItemSearch::named(video, QStringLiteral("setSourceButton"));
    TM_WAIT_AT_REST(button);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(button));
    QQuickItem *field = find(QStringLiteral("urlField"));
    QVERIFY(field);
    QVERIFY(focusByClick(field));
    typeIntoFocusedField(clip);
    QTRY_VERIFY(!field->isVisible());

    const int widgetId = frame->property("widgetId").toInt();
    const QVariantMap stored = DashboardManager::instance().widgetConfig(widgetId);
    QCOMPARE(stored.value(QStringLiteral("url")).toString(), QUrl::fromLocalFile(clip).toString());
    QCOMPARE(stored.value(QStringLiteral("sourceType")).toString(), QStringLiteral("url"));
    QVERIFY2(MachineLoad::waitFor([&] { return !overlayShownOrHidden.isEmpty(); }, 20000),
             "the overlay stays over the video");
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-video.png"))));
    // The end of the clip brings it back.
    const QString finished = QStringLiteral("Playback finished");
    (void)MachineLoad::waitFor([&] { return status->property("text").toString() == finished; }, 20000);
    QCOMPARE(status->property("text").toString(), finished);
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardVideo>(argc, argv);
}

#include "tst_dashboardvideo.moc"
