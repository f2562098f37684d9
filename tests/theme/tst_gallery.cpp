// Loads a page with every basic control on a real screen, fails on any warning, and keeps a
// screenshot of it as a test artefact for a look by eye (it is not compared with anything). The
// dialogs on the same page are checked for the theme's colours, read from their controls.
#include "tests/support/artefacts.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMediaDevices>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQuickStyle>
#include <QQuickView>
#include <QRegularExpression>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(imports_utilsPlugin)
Q_IMPORT_QML_PLUGIN(imports_controlsPlugin)
Q_IMPORT_QML_PLUGIN(imports_popupsPlugin)
Q_IMPORT_QML_PLUGIN(imports_videoPlugin)

namespace {

// Every item below root, depth first.
QList<QQuickItem *> descendants(QQuickItem *root)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems())
        found << child << descendants(child);
    return found;
}

// A band drawn behind a dialog's title or buttons: none, or one that shows no colour.
bool drawsNoBand(QQuickItem *band)
{
    if (!band)
        return true;
    const QVariant color = band->property("color");
    return !color.isValid() || color.value<QColor>().alpha() == 0;
}

} // namespace

class TestGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
        qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // The video source dialog lists cameras. The media back end starts once, here, before the
        // checks for warnings: without a sound server on the test machine it says so as it starts.
        QMediaDevices devices;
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
        QQuickItem *page = showGallery(view);
        QVERIFY(page);
        QCOMPARE(page->property("iconCount").toInt(), 60);
        QMetaObject::invokeMethod(page, "openMenu");
        QTRY_VERIFY(page->property("popupsOpened").toBool());

        const QImage shot = view.grabWindow();
        QVERIFY(!shot.isNull());
        const QString path = artefactPath(QStringLiteral("theme-gallery.png"));
        QVERIFY2(shot.save(path), qPrintable(path));
        qInfo("gallery screenshot: %s", qPrintable(path));
    }

    void dialogsWearTheTheme_data()
    {
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("onDialogBase");
        const struct {
            const char *tag;
            const char *objectName;
            bool onDialogBase;
        } dialogs[] = {
            {"quit confirmation with its own buttons", "aboutToQuitDialog", true},
            {"titled, with standard buttons", "titledDialog", true},
            {"video source, on its own panel", "videoSourceDialog", false},
        };
        for (const auto &dialog : dialogs) {
            for (const char *theme : {"dark", "light"})
                QTest::addRow("%s, %s theme", dialog.tag, theme)
                    << QString::fromLatin1(dialog.objectName) << QString::fromLatin1(theme) << dialog.onDialogBase;
        }
    }

    // In either theme the window behind is dimmed black, a dialog on the base has the base's panel
    // with no band of another colour under its rounded corners, and every button takes the theme's
    // accent, also after the accent changes.
    void dialogsWearTheTheme()
    {
        QFETCH(QString, dialogName);
        QFETCH(QString, theme);
        QFETCH(bool, onDialogBase);
        QQuickView view;
        QQuickItem *page = showGallery(view);
        QVERIFY(page);
        QMetaObject::invokeMethod(page, "setTheme", Q_ARG(QVariant, theme));
        QObject *dialog = page->findChild<QObject *>(dialogName);
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());

        if (onDialogBase) {
            auto *panel = qvariant_cast<QQuickItem *>(dialog->property("background"));
            QVERIFY(panel);
            QCOMPARE(panel->property("color").value<QColor>(), QColor(QStringLiteral("#262626")));
            QCOMPARE(panel->property("radius").toReal(), 20.0);
            for (const char *part : {"header", "footer"}) {
                auto *bar = qvariant_cast<QQuickItem *>(dialog->property(part));
                if (bar && bar->isVisible())
                    QVERIFY2(drawsNoBand(qvariant_cast<QQuickItem *>(bar->property("background"))), part);
            }
        }

        auto *popupItem = qvariant_cast<QQuickItem *>(dialog->property("contentItem"))->parentItem();
        QQuickItem *overlay = popupItem->parentItem();
        int dimmers = 0;
        for (QQuickItem *layer : overlay->childItems()) {
            if (layer->inherits("QQuickPopupItem") || !layer->isVisible())
                continue;
            const QColor dim = layer->property("color").value<QColor>();
            QCOMPARE(dim.rgb() & 0xffffff, 0u);
            QVERIFY2(qAbs(dim.alphaF() - 0.5) < 0.01, qPrintable(dim.name(QColor::HexArgb)));
            QCOMPARE(layer->size(), overlay->size());
            ++dimmers;
        }
        QCOMPARE(dimmers, 1);

        QVERIFY2(view.grabWindow().save(artefactPath(QStringLiteral("theme-%1-%2.png").arg(dialogName, theme))),
                 qPrintable(dialogName));
        for (const QString accentKey : {QStringLiteral("amber"), QStringLiteral("cyan")}) {
            QMetaObject::invokeMethod(page, "setAccent", Q_ARG(QVariant, accentKey));
            const QColor accent = page->property("accent").value<QColor>();
            int buttons = 0;
            for (QQuickItem *item : descendants(popupItem)) {
                if (!item->inherits("QQuickAbstractButton") || !item->isVisible())
                    continue;
                QVariant inherited;
                QMetaObject::invokeMethod(page, "accentOf", Q_RETURN_ARG(QVariant, inherited),
                                          Q_ARG(QVariant, QVariant::fromValue(item)));
                QCOMPARE(inherited.value<QColor>(), accent);
                ++buttons;
            }
            QVERIFY(buttons >= 2);
            // Buttons of a button box write their text in the accent.
            auto *box = qvariant_cast<QQuickItem *>(dialog->property("footer"));
            if (box && box->isVisible() && box->property("count").toInt() > 0) {
                for (QQuickItem *item : descendants(box)) {
                    if (item->inherits("QQuickAbstractButton"))
                        QCOMPARE(qvariant_cast<QQuickItem *>(item->property("contentItem"))->property("color").value<QColor>(),
                                 accent);
                }
            }
        }
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

private:
    static QQuickItem *showGallery(QQuickView &view)
    {
        view.engine()->addImportPath(QStringLiteral(":/tandemix/imports"));
        view.setSource(QUrl::fromLocalFile(QStringLiteral(TANDEMIX_SOURCE_DIR "/tests/theme/gallery/Gallery.qml")));
        if (view.status() != QQuickView::Ready)
            return nullptr;
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return nullptr;
        return view.rootObject();
    }
};

QTEST_MAIN(TestGallery)
#include "tst_gallery.moc"
