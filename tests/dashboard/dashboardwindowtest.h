// The dashboard page in the real window (the program's own 1600 x 800), with the real core, on an X
// display. Every test starts from the same state: session "Default" with its simulated interface
// "Demo" disconnected and one empty "Dashboard 1", made by the window as it opens, and no window:
// a test stores what the window is to show, then opens it. The tests are split into programs by
// what they check, so that each ends well within its time limit on a busy machine; a test class of
// one derives from DashboardWindowTest.
#pragma once

#include "app/backend.h"
#include "app/sessiondetailsmanager.h"
#include "app/uistatemanager.h"
#include "com/commanager.h"
#include "models/dashboardmanager.h"
#include "tests/support/artefacts.h"
#include "tests/support/checked.h"
#include "tests/support/itemsearch.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"
#include "tests/support/timerwaits.h"

#include <cmath>
#include <functional>

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

inline const QString demo = QStringLiteral("Demo");

inline QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

inline QPoint sceneCentre(const QQuickItem *item)
{
    return sceneRect(item).center().toPoint();
}

inline bool inherits(const QObject *object, const char *className)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    }
    return false;
}

inline qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

struct ShownText
{
    QString text;
    QRectF rect;
    // The scene rectangle of the callout the text is part of, if any.
    QRectF callout;
};

// Callouts are filled and drawn over what lies beneath them: the tape's readout hides the scale
// labels that pass under it.
inline bool isCallout(const QQuickItem *item)
{
    return item->objectName() == QLatin1String("tapeReadout");
}

// The texts a user sees in the item's subtree, each with the part of the scene its glyphs cover:
// what an item inside the subtree clips away (a scrolled list, a tape's scale) is not seen.
inline QList<ShownText> shownTexts(QQuickItem *root)
{
    QList<ShownText> texts;
    const std::function<void(QQuickItem *, QRectF, QRectF)> visit = [&](QQuickItem *item, QRectF clip, QRectF callout) {
        if (!item->isVisible() || effectiveOpacity(item) < 0.05)
            return;
        if (isCallout(item))
            callout = sceneRect(item);
        if (inherits(item, "QQuickText") && !item->property("text").toString().isEmpty()) {
            const qreal w = item->property("contentWidth").toReal();
            const qreal h = item->property("contentHeight").toReal();
            const int hAlign = item->property("effectiveHorizontalAlignment").toInt();
            const int vAlign = item->property("verticalAlignment").toInt();
            const qreal x = hAlign == Qt::AlignRight ? item->width() - w : hAlign == Qt::AlignHCenter ? (item->width() - w) / 2 : 0;
            const qreal y = vAlign == Qt::AlignBottom ? item->height() - h : vAlign == Qt::AlignVCenter ? (item->height() - h) / 2 : 0;
            const QRectF seen = item->mapRectToScene(QRectF(x, y, w, h)).intersected(clip);
            if (!seen.isEmpty())
                texts.append({item->property("text").toString(), seen, callout});
        }
        if (item != root && item->clip())
            clip = clip.intersected(sceneRect(item));
        for (QQuickItem *child : item->childItems())
            visit(child, clip, callout);
    };
    visit(root, QRectF(-1e6, -1e6, 2e6, 2e6), QRectF());
    return texts;
}

// Whether the part where two texts meet lies under a callout that holds the one and not the other.
inline bool coveredByCallout(const ShownText &a, const ShownText &b, const QRectF &overlap)
{
    const auto hides = [&](const ShownText &over, const ShownText &under) {
        return !over.callout.isNull() && under.callout != over.callout && over.callout.contains(overlap);
    };
    return hides(a, b) || hides(b, a);
}

// Empty when every text seen in the area lies inside it and no two texts cover each other; else
// what is wrong.
inline QString textLayoutFaults(QQuickItem *area)
{
    if (!area)
        return QStringLiteral("no such item");
    const QRectF bounds = sceneRect(area).adjusted(-1, -1, 1, 1);
    const QList<ShownText> texts = shownTexts(area);
    QStringList faults;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (!bounds.contains(texts[i].rect))
            faults << QStringLiteral("\"%1\" is cut off").arg(texts[i].text);
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QRectF overlap = texts[i].rect.intersected(texts[j].rect);
            if (overlap.width() > 1 && overlap.height() > 1 && !coveredByCallout(texts[i], texts[j], overlap))
                faults << QStringLiteral("\"%1\" covers \"%2\"").arg(texts[i].text, texts[j].text);
        }
    }
    return faults.join(QStringLiteral("; "));
}

class DashboardWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

protected:
    void openWindow();
    void closeWindow();
    void restart();
    void resetState();
    void connectInterface(const QString &name);
    void disconnectInterface(const QString &name);
    int currentDashboardId() const;
    // The Default session's first dashboard, made while no window is open.
    static int storeFirstDashboard();
    QQuickItem *find(const QString &name) const;
    QStringList tabTexts() const;
    static QStringList storedDashboardNames();
    void clickTab(int index);
    bool focusByClick(QQuickItem *field);
    void typeIntoFocusedField(const QString &text, Qt::Key closingKey = Qt::Key_Return);
    void typeKeys(const QString &text);
    void goToPage(const char *navName);
    void setActiveFromTheSessionList(int sessionId);
    void quitAsTheUserDoes();
    void moveHeld(QPoint from, QPoint to);
    QQuickItem *frameOfType(const QString &type) const;
    QPoint cellCentre(int col, int row, int colSpan, int rowSpan) const;
    void openLibrary();
    void scrollLibraryTo(QQuickItem *entry);
    void dropFromLibrary(const QString &type, int col, int row, QQuickItem **frame);
    void dragSignalOnto(const QString &signalName, QQuickItem *target, bool expectAccepted);
    void waitForFrames(int count);
    void waitForStillCanvas();
    static QQuickItem *contentOf(QQuickItem *frame);
    static QQuickItem *valueItemOf(QQuickItem *content);
    static QString editModeContentFaults(QQuickItem *frame);

    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
};
