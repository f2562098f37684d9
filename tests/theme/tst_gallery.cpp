// Loads a page with every basic control on a real screen, fails on any warning, and keeps a
// screenshot of it as a test artefact for a look by eye (it is not compared with anything).
#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QRegularExpression>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(imports_utilsPlugin)
Q_IMPORT_QML_PLUGIN(imports_controlsPlugin)

class TestGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
        qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
        QQuickStyle::setStyle(QStringLiteral("Material"));
    }

    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".?"))); }

    void generatedAssetsAreInTheResources_data()
    {
        QTest::addColumn<QString>("path");
        const QString base = QStringLiteral(":/tandemix/imports/imports/utils/assets/");
        QTest::addRow("splash movie") << base + QStringLiteral("videos/splash-vid.mov");
        QTest::addRow("roboto") << base + QStringLiteral("fonts/Roboto-Regular.ttf");
        QTest::addRow("jetbrains mono") << base + QStringLiteral("fonts/JetBrainsMono-Regular.ttf");
        QTest::addRow("card") << base + QStringLiteral("images/card.png");
    }

    void generatedAssetsAreInTheResources()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QVERIFY(file.size() > 1000);
    }

    void galleryLoadsAndIsCaptured()
    {
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral(":/tandemix/imports"));
        view.setSource(QUrl::fromLocalFile(QStringLiteral(TANDEMIX_SOURCE_DIR "/tests/theme/gallery/Gallery.qml")));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QQuickItem *page = view.rootObject();
        QVERIFY(page);
        QCOMPARE(page->property("iconCount").toInt(), 60);
        QMetaObject::invokeMethod(page, "openMenu");
        QTest::qWait(1200); // let the tooltip and the menu finish fading in

        const QImage shot = view.grabWindow();
        QVERIFY(!shot.isNull());
        const QString folder = QStringLiteral(TANDEMIX_ARTEFACT_DIR);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/theme-gallery.png");
        QVERIFY2(shot.save(path), qPrintable(path));
        qInfo("gallery screenshot: %s", qPrintable(path));
    }
};

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
