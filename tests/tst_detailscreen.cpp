/*
 * Checks the detail screen of one listening port, from the texts it builds to its widgets, its
 * sampling of process statistics and its drawing. Helpers build a listener, put it in a store
 * whose clock the test advances by hand, and find buttons and rows by their text. Table tests call
 * the text functions directly; the others build a screen or slot over the store, hand it newer
 * listeners, routes or figures, and compare what is then shown. Default locale, appearance and
 * home folder belong to the whole process, so a test that changes one affects later tests until it
 * is set back.
 */
#include "DesktopSession.h"
#include "DetailCards.h"
#include "DetailScreen.h"
#include "DetailSlot.h"
#include "DetailText.h"
#include "FixedStore.h"
#include "Formatting.h"
#include "Listener.h"
#include "Presentation.h"
#include "ReadingOrder.h"
#include "ViewShots.h"

#include "Badge.h"
#include "CardDivider.h"
#include "ChipButton.h"
#include "ColorLabel.h"
#include "FlowLayout.h"
#include "Hairlines.h"
#include "HoverIconButton.h"
#include "InfoCard.h"
#include "KVRow.h"
#include "OddNames.h"
#include "OnXServer.h"
#include "TextMeasure.h"

#include <QAbstractButton>
#include <QDir>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace TideWarden;
using namespace TideWarden::Popover;
using namespace TideWardenKit;
using namespace Qt::StringLiterals;
using ViewShots::buttonTitled;

// Qt Test keeps table values by metatype, so these two optional types must be declared before
// addColumn and QFETCH name them. The macro has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(std::optional<ProcessStats>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// Builds a node listener on port 5173. The outer optional decides whether there is a project at
// all: std::nullopt gives none, while an empty string still gives a project, one whose root is
// empty. The command line table relies on that difference.
ListeningPort listenerWith(const QStringList &arguments, const std::optional<QString> &root)
{
    Listener listener(5173);
    listener.executable(u"/usr/bin/node"_s).arguments(arguments);
    if (root)
        listener.project(u"site"_s, *root);
    return listener;
}

// A listener of this test's own process, whose statistics can be read, in a project folder.
ListeningPort ownListener(Port port = 5173, const QString &root = u"/home/me/site"_s)
{
    // The script lies below the root, so the command text of this listener is shortened to
    // "server.js".
    ListeningPort listener = listenerWith({u"node"_s, root + u"/server.js"_s}, root);
    listener.port = port;
    // The test's own process is sure to be alive and readable while the test runs, so sampling its
    // statistics can succeed; an invented pid could belong to nothing.
    listener.pid = Pid(QCoreApplication::applicationPid());
    return listener;
}

// What the screen shows of a dev server besides its command: how it was found, its parent
// shell, its user and its three sockets.
void addEveryFact(ListeningPort &listener)
{
    // The third socket differs from the other two by its port: 9229 is labelled "Inspector", where
    // the others read as TCP with their address family. With three sockets the card draws two
    // lines between its rows, which the hairline test counts.
    listener.detectedBy = u"package.json"_s;
    listener.parentPID = 4100;
    listener.parentName = u"zsh"_s;
    listener.userName = u"me"_s;
    listener.sockets = {SocketInfo{5173, u"127.0.0.1"_s, false, Exposure::loopback()},
                        SocketInfo{5173, u"::1"_s, true, Exposure::loopback()},
                        SocketInfo{9229, u"127.0.0.1"_s, false, Exposure::loopback()}};
}

// The big buttons the screen shows, in order.
QStringList shownActions(const DetailScreen &screen)
{
    // Filtering by title leaves out the folder chips and the icon buttons, which are buttons too.
    // The order is that of the child objects, not of positions on the screen. isVisibleTo asks
    // whether a button would show along with the screen, so a hidden button is dropped even before
    // the window is mapped.
    static const QStringList titles{u"Open"_s, u"Copy URL"_s, u"Copy address"_s, u"Kill"_s};
    QStringList shown;
    for (const QAbstractButton *button : screen.findChildren<QAbstractButton *>())
        if (titles.contains(button->text()) && button->isVisibleTo(&screen))
            shown.append(button->text());
    return shown;
}

// Finds the first row with this key whether or not it is visible, so a caller that cares about
// hiding must ask for that separately. The result is null when no row has the key; callers that
// dereference it at once rely on the row being there.
Views::KVRow *rowKeyed(const QWidget &widget, const QString &key)
{
    for (Views::KVRow *row : widget.findChildren<Views::KVRow *>())
        if (row->key() == key)
            return row;
    return nullptr;
}

// A demonstration store over one listener, and that listener's detail screen shown at the
// panel's width.
struct ShownDetail
{
    // The initializers run in the order of the members: the store is filled, marked as a
    // demonstration by demoStore, and then handed to the screen. The screen keeps working on that
    // store, so this struct has to outlive every use of either.
    explicit ShownDetail(const ListeningPort &listener, int height = DetailScreen::screenHeight)
        : fixture({listener}), screen(demoStore(fixture), listener)
    {
        screen.resize(392, height);
        screen.show();
    }
    // Marks the store inside the initializer list, so the flag is already set when the screen's
    // constructor runs. Setting it in the constructor body would come after the screen was built.
    static PortStore &demoStore(FixedStore &fixture)
    {
        fixture.store.setIsDemo(true);
        return fixture.store;
    }

    // The store must stay declared before the screen: members are built in this order and
    // destroyed in reverse, so the screen goes while its store still exists.
    FixedStore fixture;
    DetailScreen screen;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot named like another with "_data" added fills
// the table for it. Column names there must match the names given to QFETCH. A failing QVERIFY or
// QCOMPARE returns at once from the function it stands in, so the statements after it do not run.
class DetailScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Tab walks the screen's controls, never the scroll area that holds them.
    void scrollAreaIsNoTabStop()
    {
        ShownDetail shown(ownListener(), 500);
        DetailScreen &screen = shown.screen;
        screen.activateWindow();
        // Keyboard focus belongs to the active window; without this wait focusWidget() could still
        // be null when the keys are sent.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // The key goes to whichever widget has the focus, as a real key press would, and to the
        // screen while none has it. The screen is itself the scroll area, so landing on it would
        // be the unwanted stop.
        for (int stop = 0; stop < 12; ++stop) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &screen,
                            Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != &screen);
        }
    }
    // A value with no text is no Tab stop, one with text is; a value emptied or filled in
    // place follows.
    void emptyValueIsNoTabStop()
    {
        // The single argument after the program is the root with a slash. Cutting the root and its
        // slash leaves nothing, which gives the screen a visible command text that is empty.
        const QString root = u"/home/me/site"_s;
        ShownDetail shown(listenerWith({u"serve"_s, root + u'/'}, root));
        DetailScreen &screen = shown.screen;
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // Presses Tab forty times and collects where the focus lands. Focus wraps around at the
        // end, and the set swallows repeats, so the starting point does not matter. Forty has to
        // stay above the number of stops, or the last ones would be missed.
        const auto tabStops = [&screen] {
            QSet<QWidget *> stops;
            for (int stop = 0; stop < 40; ++stop) {
                QWidget *focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : &screen, Qt::Key_Tab);
                stops.insert(QApplication::focusWidget());
            }
            return stops;
        };
        // The texts whose being a stop does not match their having text.
        const auto mismatched = [&screen](const QSet<QWidget *> &stops) {
            // The two conditions are equal in just the wrong cases: a stop without text (true and
            // true), or a text that is no stop (false and false). The quoted texts come back as
            // one string, so a failure names the offenders.
            QStringList wrong;
            for (Views::SelectableText *text : screen.findChildren<Views::SelectableText *>())
                if (text->isVisibleTo(&screen) && stops.contains(text) == text->text().isEmpty())
                    wrong.append(u'"' + text->text() + u'"');
            return wrong.join(u", "_s);
        };
        QCOMPARE(mismatched(tabStops()), QString());
        // Finds the visible text that has nothing in it, which is the command line. It has to be
        // picked out before it is filled, since being empty is what identifies it.
        Views::SelectableText *command = nullptr;
        for (Views::SelectableText *text : screen.findChildren<Views::SelectableText *>())
            if (text->isVisibleTo(&screen) && text->text().isEmpty())
                command = text;
        QVERIFY(command);
        // The text changes on the live widget, with no new listener handed to the screen, so the
        // widget has to adjust its own focus policy. Both directions are tried: filled, then
        // emptied again.
        command->setText(u"node server.js"_s);
        QVERIFY(tabStops().contains(command));
        command->setText(QString());
        QVERIFY(!tabStops().contains(command));
    }
    // The first argument is the program and is left out; the rest are joined with single spaces.
    // An argument that begins with the root and a slash loses that beginning.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("root");
        QTest::addColumn<QString>("text");
        const QString root = u"/home/me/site"_s;
        // The second argument "/home/me/site/node_modules/.bin/vite" loses "/home/me/site/", and
        // "--port" and "5173" follow as they are.
        QTest::newRow("inside the root")
            << QStringList{u"node"_s, root + u"/node_modules/.bin/vite"_s, u"--port"_s, u"5173"_s}
            << std::optional(root) << u"node_modules/.bin/vite --port 5173"_s;
        // Without a slash after it the root is no prefix to cut, so it stays whole instead of
        // vanishing.
        QTest::newRow("the root itself")
            << QStringList{u"serve"_s, root} << std::optional(root) << root;
        QTest::newRow("the root with a slash only")
            << QStringList{u"serve"_s, root + u'/'} << std::optional(root) << QString();
        // "/home/me/site-old" does begin with the characters of the root, but a "-" follows where
        // a slash would have to be. A comparison without the slash would leave "-old/server.js".
        QTest::newRow("a sibling whose name begins with the root's")
            << QStringList{u"node"_s, u"/home/me/site-old/server.js"_s} << std::optional(root)
            << u"/home/me/site-old/server.js"_s;
        // Here "--config=/home/me/site/a.js" stays whole because the root is not at its start. The
        // last argument, "/home/me/site/b//home/me/site", loses its beginning and keeps the root
        // further in, giving "b//home/me/site".
        QTest::newRow("only the first occurrence at the start")
            << QStringList{u"node"_s, u"--config="_s + root + u"/a.js"_s, root + u"/b/"_s + root}
            << std::optional(root) << u"--config=/home/me/site/a.js b//home/me/site"_s;
        QTest::newRow("no project") << QStringList{u"node"_s, root + u"/server.js"_s}
                                    << std::optional<QString>() << root + u"/server.js"_s;
        // An empty root with a slash added would be "/", and that would match the start of every
        // absolute path and turn "/server.js" into "server.js".
        QTest::newRow("empty root") << QStringList{u"node"_s, u"/server.js"_s}
                                    << std::optional(QString()) << u"/server.js"_s;
        // With nothing left after the program, the path of the executable is shown instead of an
        // empty line. The next row does the same for a process with no arguments at all.
        QTest::newRow("program only")
            << QStringList{u"node"_s} << std::optional(root) << u"/usr/bin/node"_s;
        QTest::newRow("no arguments") << QStringList{} << std::optional(root) << u"/usr/bin/node"_s;
        // The empty argument still gets its separator: nothing, a space, then "x". Dropping it
        // would hide that the program was given an argument there.
        QTest::newRow("empty arguments kept")
            << QStringList{u"node"_s, u""_s, u"x"_s} << std::optional(root) << u" x"_s;
    }
    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, root);
        QFETCH(QString, text);
        QCOMPARE(DetailText::commandLine(listenerWith(arguments, root)), text);
    }

    // The 4242 in the expected texts is the listener's own pid as the Listener helper sets it. A
    // parent is added after a middle dot, with its name in brackets when it has one.
    void parentText_data()
    {
        QTest::addColumn<int>("parentPID");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QString>("text");
        QTest::newRow("named parent") << 4100 << u"zsh"_s << u"4242 \u00B7 4100 (zsh)"_s;
        QTest::newRow("unnamed parent") << 1 << QString() << u"4242 \u00B7 1"_s;
        // The pid decides, not the name: with a parent pid of 0 the name "zsh" is ignored, and a
        // negative pid counts as no parent too.
        QTest::newRow("no parent") << 0 << u"zsh"_s << u"4242"_s;
        QTest::newRow("negative parent") << -1 << QString() << u"4242"_s;
    }
    void parentText()
    {
        QFETCH(int, parentPID);
        QFETCH(QString, parentName);
        QFETCH(QString, text);
        ListeningPort listener = listenerWith({}, {});
        listener.parentPID = parentPID;
        listener.parentName = parentName;
        QCOMPARE(DetailText::parentText(listener), text);
    }

    // Two things can be missing: the whole sample, shown as one ellipsis, or just the CPU share
    // within a sample, shown as an ellipsis before the memory.
    void statsText_data()
    {
        QTest::addColumn<std::optional<ProcessStats>>("stats");
        QTest::addColumn<QString>("text");
        // The 64-bit type matters for the last row: 3 * 1024 * mb is 3221225472, more than a
        // signed 32-bit int can hold.
        const quint64 mb = 1024 * 1024;
        QTest::newRow("before the first sample") << std::optional<ProcessStats>() << u"\u2026"_s;
        QTest::newRow("first sample")
            << std::optional(ProcessStats{std::nullopt, 182 * mb}) << u"\u2026 \u00B7 182 MB"_s;
        // The share is rounded to one decimal, 3.24 to 3.2 and, two rows down, 250.06 to 250.1. It
        // may pass 100 because several cores add up.
        QTest::newRow("later sample")
            << std::optional(ProcessStats{3.24, 182 * mb}) << u"3.2% \u00B7 182 MB"_s;
        QTest::newRow("idle") << std::optional(ProcessStats{0.0, 0}) << u"0.0% \u00B7 0 MB"_s;
        QTest::newRow("several cores")
            << std::optional(ProcessStats{250.06, 3 * 1024 * mb}) << u"250.1% \u00B7 3.0 GB"_s;
    }
    void statsText()
    {
        QFETCH(std::optional<ProcessStats>, stats);
        QFETCH(QString, text);
        QCOMPARE(DetailText::statsText(stats), text);
        // The figures keep their full stop under a locale with a decimal comma.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(DetailText::statsText(stats), text);
        // The default locale holds for the whole process, so later rows and tests would otherwise
        // format under the German one.
        QLocale::setDefault(QLocale::c());
    }

    // The date here and the noon "now" in startedText() belong together: the words "Today" and
    // "Yesterday" in the expected texts hold for 10 March 2026, so a change to one date needs the
    // other changed too.
    void startedText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::optional<QDateTime>>("startedAt");
        QTest::addColumn<QString>("text");
        const QDate today(2026, 3, 10);
        // Gives local date and time already wrapped in the optional, because Qt Test checks that
        // each streamed value has exactly the type of its column.
        const auto at = [](QDate date, int hour, int minute) {
            return std::optional(QDateTime(date, QTime(hour, minute)));
        };
        for (const QString &locale : {u"en_US"_s, u"de_DE"_s}) {
            const bool us = locale == u"en_US"_s;
            // Starts a row named after the locale and streams the locale into it, so callers add
            // the remaining two columns. It returns a reference because the row belongs to the
            // test table and must be filled there.
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", qPrintable(locale), name) << locale;
            };
            row("today") << at(today, 9, 5) << (us ? u"Today, 9:05 AM"_s : u"Today, 09:05"_s);
            row("today, afternoon")
                << at(today, 15, 45) << (us ? u"Today, 3:45 PM"_s : u"Today, 15:45"_s);
            // Midnight belongs to the day it begins, so 00:00 on the 10th is still "Today".
            row("today, midnight")
                << at(today, 0, 0) << (us ? u"Today, 12:00 AM"_s : u"Today, 00:00"_s);
            // 23:59 on the 9th is just 12 hours and 1 minute before noon on the 10th, yet it reads
            // "Yesterday": the calendar day counts, not whether 24 hours have passed.
            row("yesterday") << at(today.addDays(-1), 23, 59)
                             << (us ? u"Yesterday, 11:59 PM"_s : u"Yesterday, 23:59"_s);
            row("two days ago") << at(today.addDays(-2), 15, 45)
                                << (us ? u"Mar 8, 3:45 PM"_s : u"8. März, 15:45"_s);
            row("an earlier year, no year shown")
                << at(QDate(2025, 12, 24), 8, 30)
                << (us ? u"Dec 24, 8:30 AM"_s : u"24. Dez., 08:30"_s);
            // A start after "now", as a changed clock can produce, gets no word of its own.
            // Tomorrow at 7:00 is shown with its date like an older day.
            row("in the future") << at(today.addDays(1), 7, 0)
                                 << (us ? u"Mar 11, 7:00 AM"_s : u"11. März, 07:00"_s);
            row("unknown") << std::optional<QDateTime>() << u"Unknown"_s;
        }
        // The C locale's own short time has seconds; the text never does.
        const auto cRow = [](const char *name) -> QTestData & {
            return QTest::addRow("C %s", name) << u"C"_s;
        };
        // 4:31:59 reads 04:31, so seconds are cut off, not rounded up to the next minute.
        cRow("today") << std::optional(QDateTime(today, QTime(4, 31, 59))) << u"Today, 04:31"_s;
        cRow("two days ago") << std::optional(QDateTime(today.addDays(-2), QTime(15, 45, 7)))
                             << u"8 Mar, 15:45"_s;
    }
    void startedText()
    {
        QFETCH(QString, locale);
        QFETCH(std::optional<QDateTime>, startedAt);
        QFETCH(QString, text);
        // "Now" is passed in, so the words do not depend on the day on which the test runs.
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        QCOMPARE(DetailText::startedText(startedAt, now, QLocale(locale)), text);
        // The same moment given in UTC reads the same: the days are the local calendar's.
        if (startedAt)
            QCOMPARE(DetailText::startedText(startedAt->toUTC(), now.toUTC(), QLocale(locale)),
                     text);
    }

    // The day as "Mar 4" and the time as "3:45 PM" read in each locale's own way.
    void clockFormats_data()
    {
        // The first column picks the format under test: true for the time of day, false for day
        // and month.
        QTest::addColumn<bool>("time");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("day en_US") << false << u"en_US"_s << u"Mar 4"_s;
        QTest::newRow("day en_GB") << false << u"en_GB"_s << u"4 Mar"_s;
        QTest::newRow("day de_DE") << false << u"de_DE"_s << u"4. März"_s;
        QTest::newRow("day fr_FR") << false << u"fr_FR"_s << u"4 mars"_s;
        QTest::newRow("day ja_JP") << false << u"ja_JP"_s << u"3月4日"_s;
        QTest::newRow("day ko_KR") << false << u"ko_KR"_s << u"3월 4일"_s;
        QTest::newRow("day ru_RU") << false << u"ru_RU"_s << u"4 мар."_s;
        QTest::newRow("time C") << true << u"C"_s << u"15:45"_s;
        QTest::newRow("time en_US") << true << u"en_US"_s << u"3:45 PM"_s;
        QTest::newRow("time de_DE") << true << u"de_DE"_s << u"15:45"_s;
        QTest::newRow("time fi_FI") << true << u"fi_FI"_s << u"15.45"_s;
        QTest::newRow("time ko_KR") << true << u"ko_KR"_s << u"오후 3:45"_s;
    }
    void clockFormats()
    {
        QFETCH(bool, time);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QLocale l(locale);
        // The time carries 30 seconds and 250 milliseconds so that a format which lets either
        // through fails. The day has a single digit, which shows that it is not padded with a
        // zero.
        const QString shown =
            time ? l.toString(QTime(15, 45, 30, 250), DetailText::hourMinuteFormat(l))
                 : l.toString(QDate(2026, 3, 4), DetailText::monthDayFormat(l));
        QCOMPARE(shown, text);
    }

    // A listener with no sockets listed still yields one, made from its own address and port, so
    // the card is not empty. IPv6 addresses get brackets, which keep their colons apart from the
    // one before the port.
    void sockets_data()
    {
        QTest::addColumn<QList<SocketInfo>>("sockets");
        QTest::addColumn<QStringList>("displays");
        QTest::addColumn<QStringList>("labels");
        const SocketInfo v4{5173, u"127.0.0.1"_s, false, Exposure::loopback()};
        const SocketInfo v6{5173, u"::1"_s, true, Exposure::loopback()};
        const SocketInfo inspector6{9229, u"::1"_s, true, Exposure::loopback()};
        QTest::newRow("none: the listener itself")
            << QList<SocketInfo>{} << QStringList{u"127.0.0.1:5173"_s}
            << QStringList{u"TCP \u00B7 IPv4"_s};
        QTest::newRow("both families")
            << QList<SocketInfo>{v4, v6} << QStringList{u"127.0.0.1:5173"_s, u"[::1]:5173"_s}
            << QStringList{u"TCP \u00B7 IPv4"_s, u"TCP \u00B7 IPv6"_s};
        QTest::newRow("inspector whatever the family")
            << QList<SocketInfo>{inspector6} << QStringList{u"[::1]:9229"_s}
            << QStringList{u"Inspector"_s};
    }
    void sockets()
    {
        QFETCH(QList<SocketInfo>, sockets);
        QFETCH(QStringList, displays);
        QFETCH(QStringList, labels);
        ListeningPort listener = listenerWith({}, {});
        listener.sockets = sockets;
        QStringList shownDisplays, shownLabels;
        for (const SocketInfo &socket : DetailText::shownSockets(listener)) {
            shownDisplays.append(socket.display());
            shownLabels.append(DetailText::protocolLabel(socket));
        }
        QCOMPARE(shownDisplays, displays);
        QCOMPARE(shownLabels, labels);
    }

    void inspectorListenerWithoutSockets()
    {
        // The socket made up for a listener without any must carry that listener's port, or the
        // label for 9229 would be lost.
        ListeningPort listener = listenerWith({}, {});
        listener.port = 9229;
        const QList<SocketInfo> shown = DetailText::shownSockets(listener);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(DetailText::protocolLabel(shown.first()), u"Inspector"_s);
    }

    // --- The screen ---

    void actionsFollowTheListener_data()
    {
        // Two independent choices show in these rows. The port and project decide between opening
        // a URL and copying an address, and protection takes away "Kill". The inspector row shows
        // that belonging to a project does not make port 9229 something to open.
        QTest::addColumn<Port>("port");
        QTest::addColumn<bool>("isProject");
        QTest::addColumn<bool>("isProtected");
        QTest::addColumn<QStringList>("actions");
        // The port is written as Port(5173) because a bare 5173 would be an int, which Qt Test
        // refuses for a column of another type.
        QTest::newRow("web project")
            << Port(5173) << true << false << QStringList{u"Open"_s, u"Copy URL"_s, u"Kill"_s};
        QTest::newRow("database service")
            << Port(5432) << false << false << QStringList{u"Copy address"_s, u"Kill"_s};
        QTest::newRow("protected database")
            << Port(5432) << false << true << QStringList{u"Copy address"_s};
        QTest::newRow("protected web service")
            << Port(8080) << false << true << QStringList{u"Open"_s, u"Copy URL"_s};
        QTest::newRow("inspector")
            << Port(9229) << true << false << QStringList{u"Copy address"_s, u"Kill"_s};
    }
    void actionsFollowTheListener()
    {
        QFETCH(Port, port);
        QFETCH(bool, isProject);
        QFETCH(bool, isProtected);
        QFETCH(QStringList, actions);
        ListeningPort listener =
            listenerWith({}, isProject ? std::optional(u"/srv/site"_s) : std::optional<QString>());
        listener.port = port;
        if (isProtected)
            listener.protection = ProjectResolver::protection(u"systemd"_s, {}, port);
        // Checks the premise first: the protection made for this port must really forbid killing,
        // or the missing button below would prove nothing.
        QVERIFY(listener.canKill() != isProtected);
        ShownDetail shown(listener);
        DetailScreen &screen = shown.screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(shownActions(screen), actions);
        // The buttons share the row's width equally.
        QList<int> widths;
        for (const QString &title : actions)
            widths.append(buttonTitled(screen, title)->width());
        // minmax_element returns two iterators, hence the stars below. One pixel of difference is
        // allowed, because a width that does not divide evenly leaves some buttons a pixel wider.
        const auto [narrowest, widest] = std::minmax_element(widths.begin(), widths.end());
        QVERIFY2(*widest - *narrowest <= 1, qPrintable(QDebug::toString(widths)));
        // Equal buttons could still all be too narrow, so the width is checked as well. For three
        // buttons the gaps take 16: (392 - 28 - 16) / 3 is 116, and the widest must be more than
        // 114. A single button must be more than 362 wide.
        QVERIFY(*widest > (392 - 28 - 8 * (actions.size() - 1)) / actions.size() - 2);
    }

    void buttonsCallTheStore()
    {
        // The screen is never shown here; click() works on a hidden button, so no window has to be
        // waited for. The route is set to this listener's detail first, so that the back button
        // has something to leave.
        ListeningPort database = listenerWith({}, {});
        database.port = 5432;
        FixedStore f({database});
        DetailScreen screen(f.store, database);
        f.store.setIsDemo(true);
        f.store.setRoute(Route::detail(database.id()));

        buttonTitled(screen, u"Copy address"_s)->click();
        QVERIFY(f.store.toast());
        QCOMPARE(f.store.toast()->text, u"Copied 127.0.0.1:5432"_s);

        // A service always asks first.
        buttonTitled(screen, u"Kill"_s)->click();
        // Clicking "Kill" leaves a request in the store for the user to confirm, naming this one
        // listener.
        QCOMPARE(f.store.confirm(), KillRequest::single(database.id(), false));

        auto *pin = screen.findChild<Views::HoverIconButton *>();
        QVERIFY(pin);
        // There are two icon buttons, and the order in which they are found is not relied on: the
        // one with the chevron is back, the other is the pin.
        QList<Views::HoverIconButton *> icons = screen.findChildren<Views::HoverIconButton *>();
        QCOMPARE(icons.size(), 2);
        Views::HoverIconButton *back =
            icons[0]->symbol() == u"chevron.left"_s ? icons[0] : icons[1];
        pin = back == icons[0] ? icons[1] : icons[0];
        QCOMPARE(pin->symbol(), u"pin"_s);
        QCOMPARE(pin->help(), u"Pin to top"_s);
        pin->click();
        // For this listener without a project the pin is stored as the port in text form. The
        // button's symbol and help change at once through the settings, with no newer listener
        // handed to the screen.
        QCOMPARE(f.settings.data().pinned, QStringList{u"5432"_s});
        QCOMPARE(pin->symbol(), u"pin.fill"_s);
        QCOMPARE(pin->help(), u"Unpin"_s);
        pin->click();
        QCOMPARE(pin->symbol(), u"pin"_s);

        back->click();
        QCOMPARE(f.store.route(), Route::list());
    }

    void screenIsItsFixedHeight()
    {
        // The helper asks for a height of 200 and the screen stays at 640, so the height is the
        // screen's own and not its caller's. The plain listener must fit without scrolling, which
        // makes the later scroll range the work of the added sockets.
        ListeningPort listener = ownListener();
        ShownDetail shown(listener, 200);
        DetailScreen &screen = shown.screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.height(), 640);
        QCOMPARE(screen.verticalScrollBar()->maximum(), 0); // it all fits

        // Many sockets scroll within the same height.
        for (Port port = 6000; port < 6030; ++port)
            listener.sockets.append(SocketInfo{port, u"127.0.0.1"_s, false, Exposure::loopback()});
        screen.setListener(listener);
        // The new rows may be laid out when events are next handled, so the range is polled
        // instead of read once.
        QTRY_VERIFY(screen.verticalScrollBar()->maximum() > 0);
        QCOMPARE(screen.height(), 640);
    }

    void cardsShowTheListener()
    {
        // The folder has to exist on disk: the chips that open it are offered for a real folder
        // only. It is removed again when the test ends.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ListeningPort listener = ownListener(5173, folder.path());
        listener.parentPID = 4100;
        listener.parentName = u"zsh"_s;
        listener.userName = u"me"_s;
        listener.project->gitBranch = u"main"_s;
        FixedStore f({listener});
        f.store.setIsDemo(true);
        DetailScreen screen(f.store, listener);
        // A missing row and a hidden row both read "(hidden)", so the checks do not depend on
        // whether the screen builds a row up front or on demand.
        const auto value = [&](const QString &key) {
            Views::KVRow *row = rowKeyed(screen, key);
            return row && row->isVisibleTo(&screen) ? row->value() : u"(hidden)"_s;
        };
        QCOMPARE(value(u"Folder"_s), Presentation::abbreviatingHome(folder.path()));
        QCOMPARE(value(u"Git branch"_s), u"main"_s);
        QCOMPARE(value(u"Detected by"_s), u"(hidden)"_s);
        // This row's value is the name of the process, not its command line; the arguments are
        // shown in a selectable text of their own.
        QCOMPARE(value(u"Command"_s), u"node"_s);
        QCOMPARE(value(u"PID \u00B7 Parent"_s), DetailText::parentText(listener));
        QCOMPARE(value(u"User"_s), u"me"_s);
        QCOMPARE(value(u"CPU \u00B7 Memory"_s), u"\u2026"_s);
        QCOMPARE(value(u"Started"_s), u"Unknown"_s);

        // The statistics row follows every sample.
        f.store.setStats(ProcessStats{std::nullopt, 182 * 1024 * 1024});
        // Only the store was given figures, so the row must be listening to the store; setListener
        // was not called.
        QCOMPARE(value(u"CPU \u00B7 Memory"_s), u"\u2026 \u00B7 182 MB"_s);
        f.store.setStats(ProcessStats{3.2, 182 * 1024 * 1024});
        QCOMPARE(value(u"CPU \u00B7 Memory"_s), u"3.2% \u00B7 182 MB"_s);

        // The chips sit in a flow layout with a gap of 6.
        const QList<Popover::ChipButton *> chips = screen.findChildren<Popover::ChipButton *>();
        QStringList titles;
        for (const Popover::ChipButton *chip : chips)
            titles.append(chip->text());
        QCOMPARE(titles,
                 (QStringList{u"Reveal in File Manager"_s, u"Open in Editor"_s, u"Terminal"_s}));
        // The cast gives null for any other kind of layout, and the check that follows stops the
        // test before it is dereferenced.
        auto *flow = qobject_cast<Views::FlowLayout *>(chips.first()->parentWidget()->layout());
        QVERIFY(flow);
        QCOMPARE(flow->spacing(), 6);
        for (const Popover::ChipButton *chip : chips)
            QVERIFY(chip->isVisibleTo(&screen));

        // A newer scan with an empty root and no folder to open drops the rows and chips.
        listener.project->root.clear();
        listener.project->gitBranch.reset();
        listener.detectedBy = u"package.json"_s;
        screen.setListener(listener);
        QCOMPARE(value(u"Folder"_s), u"(hidden)"_s);
        QCOMPARE(value(u"Git branch"_s), u"(hidden)"_s);
        QCOMPARE(value(u"Detected by"_s), u"package.json"_s);
        QVERIFY(!chips.first()->isVisibleTo(&screen));

        // No project: no project card.
        listener.project.reset();
        screen.setListener(listener);
        QCOMPARE(value(u"Detected by"_s), u"(hidden)"_s);
        QCOMPARE(value(u"Command"_s), u"node"_s);
    }

    void titleFollowsTheSettings()
    {
        ListeningPort listener = ownListener();
        listener.framework = u"Vite"_s;
        listener.frameworkVersion = u"5.4.2"_s;
        FixedStore f({listener});
        f.store.setIsDemo(true);
        DetailScreen screen(f.store, listener);
        screen.show();
        // Returns the first visible badge's text, or an empty string when none shows, so a hidden
        // badge and a missing one count alike.
        const auto badge = [&]() -> QString {
            for (auto *b : screen.findChildren<Views::Badge *>())
                if (b->isVisibleTo(&screen))
                    return b->text();
            return {};
        };
        QCOMPARE(badge(), u"Vite 5.4.2"_s);
        // Changing the setting must reach a screen that is already shown; nothing else is done to
        // it between the two comparisons.
        f.settings.update([](SettingsData &d) { d.showFrameworkBadges = false; });
        QCOMPARE(badge(), QString());
    }

    // --- Statistics ---

    void demonstrationStartsNoSampling()
    {
        const ListeningPort listener = ownListener();
        FixedStore f({listener});
        f.store.setIsDemo(true);
        f.store.setStats(ProcessStats{1.5, 1024 * 1024});
        DetailScreen screen(f.store, listener);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // A sample would be taken on a pool thread and its result delivered as an event. Waiting
        // for the pool and then handling events gives a wrongly started one the time to show;
        // checking straight away could pass too early.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(f.clock.pendingCount(), 0);
        QCOMPARE(f.store.stats(), (ProcessStats{1.5, 1024 * 1024}));
    }

    void slotKeepsTheScreenOverScans()
    {
        // Neither store flag nor figures are set here, so real sampling runs. Both listeners carry
        // this process's pid and differ by port, which keeps their ids apart.
        ListeningPort listener = ownListener(5173);
        const ListeningPort other = ownListener(5174);
        FixedStore f({listener, other});
        DetailSlot slot(f.store);
        QSignalSpy changes(&slot, &DetailSlot::screenChanged);
        slot.show();
        QVERIFY(!slot.screen());
        f.store.setRoute(Route::detail(listener.id()));
        QVERIFY(slot.screen());
        QCOMPARE(changes.size(), 1);
        QTRY_VERIFY(f.store.stats());
        QVERIFY(!f.store.stats()->cpuPercent); // the first sample
        // One pending entry means the next sample is scheduled. It has to be waited for before the
        // clock is advanced, or the step would find nothing to fire.
        QTRY_COMPARE(f.clock.pendingCount(), 1);
        f.clock.advance(1);
        QTRY_VERIFY(f.store.stats() && f.store.stats()->cpuPercent);

        // Each scan hands the kept screen the newer listener; sampling goes on, never
        // restarted (a restart clears the figures and begins again without a CPU share).
        QList<std::optional<ProcessStats>> seen;
        // Records the figures at each change from here on, so a brief clearing between two scans
        // is caught even if new figures follow at once.
        connect(&f.store, &PortStore::statsChanged, this, [&] { seen.append(f.store.stats()); });
        for (Port extra = 7000; extra < 7003; ++extra) {
            listener.sockets.append(SocketInfo{extra, u"127.0.0.1"_s, false, Exposure::loopback()});
            f.store.setPorts({listener, other});
            QCOMPARE(slot.screen()->listener(), listener);
            QTRY_COMPARE(f.clock.pendingCount(), 1);
            f.clock.advance(1);
        }
        QTRY_COMPARE(f.clock.pendingCount(), 1);
        QCOMPARE(changes.size(), 1);
        // An empty entry would mean the figures were cleared, and one without a CPU share would be
        // a first sample. Either would show that sampling had been restarted by a scan.
        for (const auto &stats : seen) {
            QVERIFY(stats);
            QVERIFY(stats->cpuPercent);
        }

        // Another listener: a new screen whose sampling starts afresh and is not stopped by
        // the screen it replaced.
        f.store.setRoute(Route::detail(other.id()));
        // One more change for the swap, not two: going from one listener to another passes through
        // no moment without a screen that is announced.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(slot.screen()->listener().id(), other.id());
        QTRY_COMPARE(f.clock.pendingCount(), 1);
        f.clock.advance(1);
        QTRY_VERIFY(f.store.stats() && f.store.stats()->cpuPercent);

        // The listener goes: no screen, no sampling; the last figures stay.
        f.store.setPorts({listener});
        // The route still names the listener that has gone, so it is the missing entry in the list
        // that takes the screen away.
        QVERIFY(!slot.screen());
        QCOMPARE(changes.size(), 3);
        QCOMPARE(f.clock.pendingCount(), 0);
        QVERIFY(f.store.stats());
        // Tries the other way out: the listener stays in the list and the route leaves it. The
        // sampling that the new screen began must end with it as well.
        f.store.setRoute(Route::detail(listener.id()));
        QVERIFY(slot.screen());
        f.store.setRoute(Route::list());
        QVERIFY(!slot.screen());
        QCOMPARE(f.clock.pendingCount(), 0);
    }

    void leavingScreenKeepsItsSuccessorsSampling()
    {
        const ListeningPort first = ownListener(5173);
        const ListeningPort second = ownListener(5174);
        FixedStore f({first, second});
        // Held by a pointer so that the test can choose when it is destroyed, after the next
        // screen has already started.
        auto leaving = std::make_unique<DetailScreen>(f.store, first);
        leaving->show();
        QTRY_VERIFY(f.store.stats());

        // The next screen is shown before the last one goes.
        DetailScreen next(f.store, second);
        next.show();
        QTRY_COMPARE(f.clock.pendingCount(), 1);
        QVERIFY(f.store.stats() && !f.store.stats()->cpuPercent); // next's own first sample
        // Hiding and destroying are both moments at which a screen may stop sampling. Neither may
        // cancel the entry that the next screen has scheduled, and the step of the clock below
        // shows that this entry still leads to a sample.
        leaving->hide();
        leaving.reset();
        QCOMPARE(f.clock.pendingCount(), 1);
        f.clock.advance(1);
        QTRY_VERIFY(f.store.stats() && f.store.stats()->cpuPercent);
    }

    // The screen draws no ground of its own, so the panel's translucent fill shows through;
    // a card whose last row ends in a divider keeps that line off its rounded corners.
    void seeThroughWithRoundCards()
    {
        ListeningPort listener = ownListener(); // its folder does not exist: no chip row
        listener.detectedBy = u"package.json"_s;
        ShownDetail shown(listener);
        DetailScreen &screen = shown.screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        for (const Views::Scheme scheme : {Views::Scheme::light, Views::Scheme::dark}) {
            const QImage image = ViewShots::grab(&screen, scheme);
            // A point near the bottom left corner, outside the cards, must be fully transparent in
            // the grabbed picture. A background painted by the screen or its viewport would give
            // it an alpha above 0.
            QCOMPARE(image.pixelColor(2, DetailScreen::screenHeight - 2).alpha(), 0);
            // The row's parent is expected to be the card itself; the cast below confirms it,
            // since the corner positions are worked out from the parent's size.
            const QWidget *card = rowKeyed(screen, u"Detected by"_s)->parentWidget();
            QVERIFY(qobject_cast<const Views::InfoCard *>(card));
            // height() - 1 is the last line of pixels within the card. Its two end points lie
            // outside the rounding and must stay clear.
            const QPoint bottomLeft = card->mapTo(&screen, QPoint(0, card->height() - 1));
            QCOMPARE(image.pixelColor(bottomLeft).alpha(), 0);
            QCOMPARE(image.pixelColor(bottomLeft + QPoint(card->width() - 1, 0)).alpha(), 0);
            // The divider is there, along the bottom edge between the corners.
            QVERIFY(image.pixelColor(bottomLeft + QPoint(card->width() / 2, 0)).alpha() > 0);
        }
        // The appearance holds for all widgets of the process, so the tests that follow would
        // otherwise run in the dark one.
        Views::Appearance::apply(Views::Scheme::light);
    }

    // The cards' hairlines at the screen's own pixels, photographed on an X server at each
    // scale: every divider a line on whole device pixels, all of one strength.
    void hairlinesAtEveryScale_data() { addScaleRows(); }
    // The test to run again is passed as a string, which must match the name of the slot below;
    // renaming the slot does not change it.
    void hairlinesAtEveryScale() { rerunAtScale("hairlinesOnTheScreen"); }
    void hairlinesOnTheScreen()
    {
        if (QGuiApplication::platformName() != u"xcb"_s)
            QSKIP("the child run of hairlinesAtEveryScale");
        ListeningPort listener = ownListener();
        addEveryFact(listener);
        ShownDetail shown(listener);
        DetailScreen &screen = shown.screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const qreal ratio = screen.devicePixelRatio();
        const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
        // Confirms that the scale asked for in the environment has reached the screen. Otherwise
        // the lines would be measured in the wrong pixels.
        QCOMPARE(ratio, scale.toDouble());

        // The lines that each card fully in view should show: one per divider.
        const auto problems = [&](const QImage &photo, QList<Hairlines::Line> &all) {
            // Compares the lines found in a photograph with the dividers each card has, and
            // returns the differences as text, empty when there are none. The lines themselves are
            // added to the caller's list for the comparison of strength later.
            QStringList found;
            const QRect view(screen.viewport()->mapTo(&screen, QPoint()),
                             screen.viewport()->size());
            for (const Views::InfoCard *card : screen.findChildren<Views::InfoCard *>()) {
                // A card cut off by the edge of the viewport would show fewer lines than it has
                // dividers, so it is passed over. Photographing both the top and the bottom gives
                // cards skipped at one end a chance at the other.
                if (!card->isVisibleTo(&screen) ||
                    !view.contains(QRect(card->mapTo(&screen, QPoint()), card->size())))
                    continue;
                // Those between the rounded ends, where the lines are looked for.
                qsizetype dividers = 0;
                // The condition counts as 0 or 1 in the sum. A divider within the radius of the
                // top or bottom is left out, such as one lying on the card's bottom edge, because
                // the photograph is not searched there.
                for (const auto *divider : card->findChildren<Views::CardDivider *>()) {
                    const int y = divider->mapTo(card, QPoint()).y();
                    dividers += divider->isVisibleTo(card) && y >= Views::InfoCard::radius &&
                                y < card->height() - Views::InfoCard::radius;
                }
                // The socket rows have no divider widgets to count, so their lines are reckoned
                // from the list: three sockets have two lines between them.
                if (card->findChild<SocketRows *>())
                    dividers += listener.sockets.size() - 1;
                const auto lines =
                    Hairlines::acrossCard(photo, card, &screen, ratio, Views::InfoCard::radius);
                if (lines.size() != dividers)
                    found.append(u"%1 lines for %2 dividers in the card at %3"_s.arg(lines.size())
                                     .arg(dividers)
                                     .arg(card->mapTo(&screen, QPoint()).y()));
                all += lines;
            }
            return found.join(u"; "_s);
        };
        for (const Views::Scheme scheme : {Views::Scheme::light, Views::Scheme::dark}) {
            Views::Appearance::apply(scheme);
            QList<Hairlines::Line> all;
            for (const char *end : {"top", "bottom"}) {
                // The view compares the characters; comparing the two char pointers would depend
                // on where the literals are stored.
                screen.verticalScrollBar()->setValue(
                    end == QByteArrayView("top") ? 0 : screen.verticalScrollBar()->maximum());
                const auto *first = screen.findChild<Views::InfoCard *>();
                // Reads one pixel inside the first card, 4 logical pixels from its left edge and
                // halfway down. Its lightness, below 128 or not, tells which appearance the
                // photograph really shows.
                const auto ground = [&](const QImage &photo) {
                    const QRect pixels = Hairlines::devicePixels(first, &screen, ratio);
                    return photo.pixelColor(pixels.left() + qRound(4 * ratio), pixels.center().y());
                };
                const bool dark = scheme == Views::Scheme::dark;
                QImage photo;
                // The condition below is evaluated again on each attempt, so the list is cleared
                // there along with every new photograph; lines from a failed attempt would
                // otherwise be counted too. The inner brackets keep the commas from splitting the
                // macro's argument.
                QList<Hairlines::Line> lines;
                // Once the screen is drawn in the new appearance and laid out.
                QTRY_COMPARE_WITH_TIMEOUT((photo = Hairlines::photograph(&screen), lines.clear(),
                                           (ground(photo).lightness() < 128) == dark
                                               ? problems(photo, lines)
                                               : u"the old appearance"_s),
                                          QString(), 10000);
                // Lines from both scroll positions are compared together, but each appearance has
                // its own list, since light and dark lines need not have the same strength.
                all += lines;
                QDir().mkpath(ViewShots::folder());
                photo.save(u"%1/hairlines-detail-%2-%3-%4.png"_s.arg(
                    ViewShots::folder(), scale, QString::fromLatin1(end),
                    scheme == Views::Scheme::dark ? u"dark"_s : u"light"_s));
            }
            // With no lines at all there would be nothing for the strength check to find at fault,
            // so an empty list is ruled out first.
            QVERIFY(!all.isEmpty());
            QCOMPARE(Hairlines::oneStrength(all), QString());
        }
        Views::Appearance::apply(Views::Scheme::light);
    }

    // --- Pictures ---

    void pictures()
    {
        // A project in a home folder of the test's own, shown with a tilde.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // Runs however the test is left, including the early return of a failed check. Declared
        // after the temporary folder, it puts HOME back before that folder is deleted.
        const auto restoreHome = qScopeGuard([&] {
            qputenv("HOME", realHome);
            QLocale::setDefault(QLocale::c());
        });
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString root = home.filePath(u"code/storefront"_s);
        // Makes the project folder for real, so that the chips for opening it appear in the
        // picture.
        QVERIFY(QDir().mkpath(root));

        ListeningPort listener = ownListener(5173, root);
        listener.arguments = {u"node"_s, root + u"/node_modules/.bin/vite"_s, u"--port"_s,
                              u"5173"_s, u"--host"_s};
        listener.project = Project{u"storefront"_s, root, u"package.json"_s, u"feature/checkout"_s};
        listener.framework = u"Vite"_s;
        listener.frameworkVersion = u"5.4.2"_s;
        addEveryFact(listener);
        FixedStore f({listener});
        // The start is counted back from the store's clock, 11520 seconds or 3 hours 12 minutes,
        // so it needs the store to exist first. The list is then set again because the store was
        // filled with the listener before it had a start time.
        listener.startedAt = f.clock.now().addSecs(-3 * 3600 - 12 * 60);
        f.store.setPorts({listener});
        f.store.setIsDemo(true);
        f.store.setStats(ProcessStats{3.2, 182 * 1024 * 1024});
        DetailScreen screen(f.store, listener);
        screen.resize(392, DetailScreen::screenHeight);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(ViewShots::save(&screen, u"detail-screen"_s).size(), 2);
        screen.verticalScrollBar()->setValue(screen.verticalScrollBar()->maximum());
        QCOMPARE(ViewShots::save(&screen, u"detail-screen-bottom"_s).size(), 2);

        ListeningPort database = listenerWith(
            {u"/usr/lib/postgresql/15/bin/postgres"_s, u"-D"_s, u"/var/lib/postgresql/15/main"_s},
            {});
        database.port = 5432;
        database.processName = u"postgres"_s;
        database.executablePath = u"/usr/lib/postgresql/15/bin/postgres"_s;
        database.userName = u"postgres"_s;
        f.store.setPorts({database});
        // Clears the project's figures, which would otherwise appear in the picture of the
        // database.
        f.store.setStats(std::nullopt);
        DetailScreen service(f.store, database);
        service.resize(392, DetailScreen::screenHeight);
        service.show();
        QVERIFY(QTest::qWaitForWindowExposed(&service));
        QCOMPARE(ViewShots::save(&service, u"detail-service"_s).size(), 2);
    }

    // A process holding thousands of listening sockets: the card shows a row for each, but
    // the screen keeps to a few widgets, also over a rescan that hands it a newer copy.
    void thousandsOfSocketsMakeFewWidgets()
    {
        ListeningPort listener = ownListener();
        ShownDetail shown(listener);
        DetailScreen &screen = shown.screen;
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // The number of widgets before the many sockets is the yardstick for the checks that
        // follow, so it has to be taken before the listener grows.
        const qsizetype fewSockets = screen.findChildren<QWidget *>().size();

        // Even entries are IPv4 and odd ones IPv6, on ports 20000 to 22999, so each row's expected
        // text follows from its index.
        for (int i = 0; i < 3000; ++i)
            listener.sockets.append(SocketInfo{Port(20000 + i), i % 2 ? u"::"_s : u"0.0.0.0"_s,
                                               i % 2 == 1, Exposure::allInterfaces()});
        screen.setListener(listener);
        QCoreApplication::processEvents();
        // Three thousand more sockets may add ten widgets at most, which rules out a widget for
        // each row.
        QVERIFY2(screen.findChildren<QWidget *>().size() <= fewSockets + 10,
                 qPrintable(QString::number(screen.findChildren<QWidget *>().size())));
        // The last socket moves from port 22999 to 9229. Reading "Inspector" in the last row later
        // proves that the screen took the newer copy and did not keep the rows of the first.
        listener.sockets[2999].port = 9229;
        ListeningPort rescanned = listener;
        shown.fixture.store.setPorts({rescanned});
        screen.setListener(rescanned);
        QCoreApplication::processEvents();
        QVERIFY(screen.findChildren<QWidget *>().size() <= fewSockets + 10);

        // Every row is there to read, in list order, and the card scrolls to the last.
        auto *rows = screen.findChild<SocketRows *>();
        QVERIFY(rows);
        QCOMPARE(rows->count(), 3000);
        QCOMPARE(rows->address(0), u"0.0.0.0:20000"_s);
        QCOMPARE(rows->protocol(0), u"TCP \u00B7 IPv4"_s);
        QCOMPARE(rows->address(1), u"[::]:20001"_s);
        QCOMPARE(rows->protocol(1), u"TCP \u00B7 IPv6"_s);
        QCOMPARE(rows->address(2999), u"[::]:9229"_s);
        QCOMPARE(rows->protocol(2999), u"Inspector"_s);
        // A reader gets them as one text, a line per socket, as far as a shown text goes.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(rows);
        QCOMPARE(read->role(), QAccessible::StaticText);
        const QString readRows = read->text(QAccessible::Name);
        QVERIFY2(
            readRows.startsWith(u"0.0.0.0:20000 TCP \u00B7 IPv4\n[::]:20001 TCP \u00B7 IPv6\n"_s),
            qPrintable(readRows.left(80)));
        QVERIFY(readRows.endsWith(u"\n…"_s));
        // The limit is exceeded by two characters at most: the line break and the ellipsis that
        // mark the cut.
        QVERIFY(readRows.size() <= TideWardenKit::Format::shownLength + 2);
        // At least 20 pixels for each row makes 60000, so the rows take their full height even
        // though they are not widgets.
        QVERIFY(rows->height() >= 3000 * 20);
        // The range must reach past the height of the rows less the 640 of the screen, or the last
        // row could not be scrolled into view.
        QVERIFY(screen.verticalScrollBar()->maximum() > rows->height() - 640);
        QCOMPARE(ViewShots::save(&screen, u"detail-3000-sockets"_s).size(), 2);

        // The address under the pointer can be selected, as a text of its own.
        QTest::mouseMove(rows, QPoint(40, rows->rowHeight() + 1 + rows->rowHeight() / 2));
        // One selectable text is laid over the row under the pointer. The pointer was put halfway
        // down the second row, so the text must be that of index 1 and must cover that spot.
        auto *selectable = rows->findChild<Views::SelectableText *>();
        QVERIFY(selectable);
        QTRY_VERIFY(selectable->isVisible());
        QCOMPARE(selectable->text(), u"[::]:20001"_s);
        QVERIFY(selectable->geometry().contains(QPoint(40, rows->rowHeight() * 3 / 2)));
        selectable->selectAll();
        QCOMPARE(selectable->textCursor().selectedText(), u"[::]:20001"_s);

        // Fewer sockets again: the card shrinks to them.
        listener.sockets.resize(2);
        screen.setListener(listener);
        QCOMPARE(rows->count(), 2);
        QCOMPARE(rows->address(1), u"[::]:20001"_s);
        QCOMPARE(read->text(QAccessible::Name),
                 u"0.0.0.0:20000 TCP \u00B7 IPv4\n[::]:20001 TCP \u00B7 IPv6"_s);
    }

    void hugeOutsideTextIsLaidOutInBoundedWork()
    {
        // A 1 MB command line and a 64 KB name, from a process that chose them.
        ListeningPort listener = ownListener(5173, u"/home/me/"_s + u"d"_s.repeated(64 * 1024));
        listener.processName = u"n"_s.repeated(64 * 1024);
        listener.parentName = u"p"_s.repeated(64 * 1024);
        listener.userName = u"u"_s.repeated(64 * 1024);
        listener.project->gitBranch = u"b"_s.repeated(64 * 1024);
        listener.arguments = {u"node"_s};
        // 1024 arguments of a little over 1000 characters each make up the megabyte.
        for (int i = 0; i < 1024; ++i)
            listener.arguments.append(u"--flag-%1="_s.arg(i) + u"v"_s.repeated(1000));
        FixedStore f({listener});
        f.store.setIsDemo(true);

        // The counter runs on for the whole process, so the work of this screen is the difference
        // from here.
        const int before = Views::TextMeasure::passes();
        DetailScreen screen(f.store, listener);
        screen.resize(392, DetailScreen::screenHeight);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const auto resizeAround = [&screen] {
            // Width 392 comes twice, so the round goes through three different widths. Handling
            // events after each one lets the layout happen before the next resize replaces it.
            for (const int width : {380, 392, 400, 392}) {
                screen.resize(width, DetailScreen::screenHeight);
                QCoreApplication::processEvents();
            }
        };
        resizeAround();

        // Each text is laid out once for each width it is asked about, not once per question.
        const QList<Views::SelectableText *> texts = screen.findChildren<Views::SelectableText *>();
        const int passes = Views::TextMeasure::passes() - before;
        // The allowance grows with the number of texts and not with their length or the number of
        // layout questions; a layout for every question would go beyond it.
        QVERIFY2(passes <= 12 * texts.size(),
                 qPrintable(u"%1 layouts for %2 texts"_s.arg(passes).arg(texts.size())));
        // Widths asked about before and a newer scan of the same listener lay out nothing again.
        const int settled = Views::TextMeasure::passes();
        resizeAround();
        screen.setListener(listener);
        QCoreApplication::processEvents();
        QCOMPARE(Views::TextMeasure::passes(), settled);
        // What is laid out is cut first, keeping both ends.
        for (const Views::SelectableText *text : texts)
            QVERIFY2(text->text().size() <= 4096, qPrintable(text->text().left(40)));
        // The process name was 65536 letters "n". Ending in "nnn" shows that the cut did not fall
        // at the end, and the length in the next check is exactly the limit.
        QVERIFY(rowKeyed(screen, u"Command"_s)->value().endsWith(u"nnn"_s));
        QCOMPARE(rowKeyed(screen, u"Command"_s)->value().size(), Format::shownLength);
        QVERIFY(screen.verticalScrollBar()->maximum() > 0);
        QCOMPARE(screen.height(), DetailScreen::screenHeight);
        QCOMPARE(ViewShots::save(&screen, u"detail-huge-text"_s).size(), 2);
    }

    // Other programs' texts show on one line, as written, and keep to themselves inside the
    // screen's own sentences.
    void oddNamesReadAsWritten_data() { OddNames::addRows(); }
    void oddNamesReadAsWritten()
    {
        // Each row gives the raw name, its form when it stands alone and its form inside a longer
        // sentence. The last two are kept apart because the parent text wraps the name in brackets
        // after the pids.
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, inSentence);
        ListeningPort listener = ownListener(5173, u"/srv/"_s + name);
        listener.processName = name;
        listener.parentPID = 4100;
        listener.parentName = name;
        listener.userName = name;
        listener.project->name = name;
        listener.project->gitBranch = name;
        listener.arguments = {u"node"_s, name, u"--port"_s};
        FixedStore f({listener});
        f.store.setIsDemo(true);
        DetailScreen screen(f.store, listener);

        for (const QString &key : {u"Command"_s, u"User"_s, u"Git branch"_s})
            QCOMPARE(rowKeyed(screen, key)->value(), shown);
        QCOMPARE(rowKeyed(screen, u"Folder"_s)->value(), u"/srv/"_s + shown);
        const QString parent = rowKeyed(screen, u"PID \u00B7 Parent"_s)->value();
        // The fixed beginning of the parent text, up to the opening bracket. It is used twice: for
        // the exact text, and as the piece before the name whose reading order is checked.
        const QString pids = QString::number(listener.pid) + u" \u00B7 4100 ("_s;
        QCOMPARE(parent, pids + inSentence + u')');
        QCOMPARE(ReadingOrder::check(parent, {pids, u")"_s}), QString());
        QStringList labels;
        for (const auto *label : screen.findChildren<Views::ColorLabel *>())
            labels.append(label->text());
        QVERIFY2(labels.contains(shown), qPrintable(labels.join(u" | "_s))); // the title
        // Built by a lambda called on the spot, so the list can be const. The command line has no
        // key to look it up by and is searched for among all selectable texts.
        const QStringList code = [&] {
            QStringList texts;
            for (const auto *text : screen.findChildren<Views::SelectableText *>())
                texts.append(text->text());
            return texts;
        }();
        QVERIFY(code.contains(shown + u" --port"_s));
    }

    void titleTexts()
    {
        // With no start time the status is the bare word, and the current time passed in has no
        // influence on it.
        ListeningPort listener = listenerWith({}, {});
        QCOMPARE(DetailText::status(listener, QDateTime::currentDateTime()), u"Listening"_s);
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        // 3900 seconds are 65 minutes, shown as "1h 05m": the minutes are padded to two digits
        // after an hour.
        listener.startedAt = now.addSecs(-3900);
        QCOMPARE(DetailText::status(listener, now), u"Listening \u00B7 up 1h 05m"_s);

        // No framework means no badge, even with badges switched on. Further down the version is
        // added after a space when known, and switching badges off wins over both.
        QCOMPARE(DetailText::frameworkBadge(listener, true), std::nullopt);
        listener.framework = u"Vite"_s;
        QCOMPARE(DetailText::frameworkBadge(listener, true), u"Vite"_s);
        listener.frameworkVersion = u"5.4.2"_s;
        QCOMPARE(DetailText::frameworkBadge(listener, true), u"Vite 5.4.2"_s);
        QCOMPARE(DetailText::frameworkBadge(listener, false), std::nullopt);

        QCOMPARE(DetailText::copyTitle(listener), u"Copy URL"_s);
        // The port alone is changed between the two titles: 5173 has a URL to copy, 5432 just an
        // address.
        listener.port = 5432;
        QCOMPARE(DetailText::copyTitle(listener), u"Copy address"_s);
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(DetailScreenTest)
#include "tst_detailscreen.moc"
