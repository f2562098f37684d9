// The context through which the models read the application layer: what it answers before and
// after the application's parts are handed in.
#include "core/applicationcontext.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class FixedCatalogue : public ApplicationContext::SessionCatalogue
{
public:
    QStringList sessionInterfaceNames(int sessionId) const override
    {
        return {QStringLiteral("Session %1").arg(sessionId)};
    }
};

class FixedPalette : public ApplicationContext::GraphPalette
{
public:
    explicit FixedPalette(QStringList colours)
        : m_colours(std::move(colours))
    {
    }
    QStringList graphColors() const override { return m_colours; }

private:
    QStringList m_colours;
};

} // namespace

class TestApplicationContext : public QObject
{
    Q_OBJECT

private slots:
    void sessionNamesComeFromTheCatalogue();
    void paletteHandedInLateAnnouncesOnlyADifference();
};

void TestApplicationContext::sessionNamesComeFromTheCatalogue()
{
    ApplicationContext context;
    QVERIFY(context.sessionInterfaceNames(1).isEmpty());
    const FixedCatalogue catalogue;
    context.setSessionCatalogue(&catalogue);
    QCOMPARE(context.sessionInterfaceNames(2), QStringList {QStringLiteral("Session 2")});
    QVERIFY(context.sessionInterfaceNames(0).isEmpty());
    QVERIFY(context.sessionInterfaceNames(-1).isEmpty());
}

void TestApplicationContext::paletteHandedInLateAnnouncesOnlyADifference()
{
    ApplicationContext context;
    QSignalSpy changed(&context, &ApplicationContext::graphColorsChanged);
    QCOMPARE(context.graphColors(), ApplicationContext::factoryGraphColors());
    QCOMPARE(context.graphColors().size(), ApplicationContext::GraphColorCount);

    // A reader that took the factory colours before the palette came learns of a palette the
    // user changed, and hears nothing of one that holds the same colours.
    const FixedPalette factory(ApplicationContext::factoryGraphColors());
    context.setGraphPalette(&factory);
    QCOMPARE(changed.count(), 0);

    QStringList chosen = ApplicationContext::factoryGraphColors();
    chosen[0] = QStringLiteral("#010203");
    const FixedPalette user(chosen);
    context.setGraphPalette(&user);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(context.graphColors(), chosen);
}

QTEST_GUILESS_MAIN(TestApplicationContext)
#include "tst_applicationcontext.moc"
