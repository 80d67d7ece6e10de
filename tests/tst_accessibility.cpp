// What a screen reader reads through the accessibility bus: the AT-SPI client of the tests
// against widgets of this process, and against the running application.

#include "AccessibilityBus.h"
#include "DesktopSession.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace AtspiClient;

namespace {

// The desktop of the whole program: an X server, a session bus and the accessibility bus
// on it, all in place before the QApplication so that its bridge connects.
struct Desktop
{
    QString error() const
    {
        for (const QString &error : {display.error(), session.error(), accessibility.error()}) {
            if (!error.isEmpty())
                return error;
        }
        return {};
    }

    XServer display;
    PrivateBus session;
    AccessibilityBus accessibility;
};

Desktop *desktop = nullptr;

// This process's application element once the bridge has published it.
QJsonObject ownApplication()
{
    QJsonObject application;
    const auto published = [&] {
        const QJsonArray applications =
            desktop->accessibility.tree(QCoreApplication::applicationPid())
                .value(u"children"_s)
                .toArray();
        application = applications.isEmpty() ? QJsonObject() : applications.first().toObject();
        return !application.isEmpty();
    };
    if (!QTest::qWaitFor(published, 30'000))
        return {};
    return application;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void clientReadsWidgetsAndFollowsFocus();
};

void AccessibilityTest::init()
{
    if (!desktop->error().isEmpty())
        QSKIP(qPrintable(u"no accessibility bus: "_s + desktop->error()));
}

void AccessibilityTest::clientReadsWidgetsAndFollowsFocus()
{
    QWidget window;
    window.setWindowTitle(u"Probe"_s);
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(u"Port 5173"_s);
    auto *field = new QLineEdit;
    field->setAccessibleName(u"Search"_s);
    label->setBuddy(field);
    auto *button = new QPushButton(u"Check Now"_s);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addWidget(button);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QJsonObject application = ownApplication();
    QVERIFY2(!application.isEmpty(), "this process never appeared on the accessibility bus");
    // A plain widget as a window, so any role.
    const QList<QJsonObject> windows = find(application, is({}, u"Probe"_s));
    QCOMPARE(windows.size(), 1);
    const QList<QJsonObject> buttons = find(windows.first(), is(u"push button"_s, u"Check Now"_s));
    QCOMPARE(buttons.size(), 1);
    QVERIFY2(hasState(buttons.first(), u"focusable"_s), qPrintable(brief(buttons.first())));
    QCOMPARE(find(windows.first(), is(u"label"_s, u"Port 5173"_s)).size(), 1);
    const QList<QJsonObject> fields = find(windows.first(), is(u"text"_s, u"Search"_s));
    QCOMPARE(fields.size(), 1);
    QCOMPARE(fields.first().value(u"relations"_s)[u"labelled-by"_s].toArray(),
             QJsonArray{u"Port 5173"_s});

    AtspiEvents events(desktop->accessibility, 60, QCoreApplication::applicationPid(),
                       {u"object:state-changed:focused"_s});
    QVERIFY2(events.error().isEmpty(), qPrintable(events.error()));
    window.activateWindow();
    button->setFocus();
    const QJsonObject focused = events.waitFor([](const QJsonObject &event) {
        return event.value(u"detail1"_s).toInt() == 1 &&
               event.value(u"source"_s)[u"name"_s].toString() == u"Check Now"_s;
    });
    QVERIFY2(!focused.isEmpty(), "no focus event for the button");
}

int main(int argc, char **argv)
{
    Desktop session;
    desktop = &session;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    AccessibilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
