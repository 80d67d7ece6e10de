// The settings window's tabs and the shared selection.

#include "SettingsNav.h"
#include "SettingsTabs.h"

#include <QSignalSpy>
#include <QtTest>

using namespace TideWarden;
using namespace Qt::StringLiterals;

// Checks the settings tabs against a table of raw names, titles and icon symbols, and checks the
// object that holds the selected tab. The table feeds one test, which goes from the enum value to
// its raw name and back and then looks up the tab's page; a separate test pins the order of the
// pages. The last test sets the selection directly and counts the change signals. No widget is
// made here, so the program runs with Qt's GUI-less main.
class SettingsNavTest : public QObject
{
    Q_OBJECT

private slots:
    void tabs_data();
    void tabs();
    void tabOrder();
    void setTabNotifiesOnlyOnChange();
};

void SettingsNavTest::tabs_data()
{
    QTest::addColumn<SettingsTab>("tab");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("general") << SettingsTab::general << u"general"_s << u"General"_s
                             << u"gearshape"_s;
    QTest::newRow("ports") << SettingsTab::ports << u"ports"_s << u"Ports"_s << u"list.bullet"_s;
    QTest::newRow("projects") << SettingsTab::projects << u"projects"_s << u"Projects"_s
                              << u"folder"_s;
    QTest::newRow("alerts") << SettingsTab::alerts << u"alerts"_s << u"Alerts"_s << u"bell"_s;
    QTest::newRow("about") << SettingsTab::about << u"about"_s << u"About"_s << u"info.circle"_s;
}

void SettingsNavTest::tabs()
{
    QFETCH(SettingsTab, tab);
    QFETCH(QString, raw);
    QFETCH(QString, title);
    QCOMPARE(rawValue(tab), raw);
    QCOMPARE(fromRawValue<SettingsTab>(raw), std::optional<SettingsTab>(tab));
    // The lookup minds upper and lower case: "GENERAL" has to give an empty optional and not the
    // general tab.
    QCOMPARE(fromRawValue<SettingsTab>(raw.toUpper()), std::optional<SettingsTab>());
    const SettingsWindow::TabPage &page = SettingsWindow::tabPage(tab);
    QCOMPARE(page.tab, tab);
    QCOMPARE(page.title.toString(), title);
    QFETCH(QString, symbol);
    QCOMPARE(page.symbol.toString(), symbol);
}

void SettingsNavTest::tabOrder()
{
    QList<SettingsTab> order;
    for (const SettingsWindow::TabPage &page : SettingsWindow::tabPages())
        order.append(page.tab);
    QCOMPARE(order,
             (QList<SettingsTab>{SettingsTab::general, SettingsTab::ports, SettingsTab::projects,
                                 SettingsTab::alerts, SettingsTab::about}));
}

void SettingsNavTest::setTabNotifiesOnlyOnChange()
{
    SettingsNav nav;
    QCOMPARE(nav.tab(), SettingsTab::general);
    QSignalSpy changed(&nav, &SettingsNav::tabChanged);
    // general is the starting tab already, so this must stay silent. The count is 0 here, 1 after
    // alerts, and still 1 when alerts is set again.
    nav.setTab(SettingsTab::general);
    QCOMPARE(changed.count(), 0);
    nav.setTab(SettingsTab::alerts);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(nav.tab(), SettingsTab::alerts);
    nav.setTab(SettingsTab::alerts);
    QCOMPARE(changed.count(), 1);
}

QTEST_GUILESS_MAIN(SettingsNavTest)
#include "tst_settingsnav.moc"
