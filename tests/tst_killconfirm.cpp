/*
 * Checks the wording and the card that ask before a process is killed. The text tests put
 * hand-made listening ports into a store and compare what KillConfirmText returns for a request;
 * the card tests build a KillConfirmOverlay on a store, then read its labels, click its buttons or
 * measure its layout. A request for one process carries the listener's id, so the store has to
 * hold the port before a text is asked for, and taking the port out changes the answer. One test
 * starts a real server process and lets the buttons signal it.
 */
#include "FixedStore.h"
#include "KillConfirmOverlay.h"
#include "KillConfirmText.h"
#include "Listener.h"
#include "OddNames.h"
#include "ReadingOrder.h"
#include "TestProcess.h"
#include "ViewShots.h"

#include "ColorLabel.h"
#include "ProcessInspector.h"
#include "TextMeasure.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace TideWarden;
using namespace TideWarden::Popover;
using namespace TideWardenKit;
using namespace Qt::StringLiterals;
using ViewShots::buttonTitled;

// footnote() takes the signal from a table column, and QTest keeps table cells by meta type.
Q_DECLARE_METATYPE(KillSignal)

namespace {

// Path and folder are built from the names, so a row gives little more than port, pid and name.
// Without a project name the listener has no project, and the texts treat it as a service:
// postgres becomes "the PostgreSQL", while node with the project shop becomes "the dev server for
// shop".
ListeningPort listener(Port port, Pid pid, const QString &processName,
                       const std::optional<QString> &projectName = {})
{
    Listener l(port, pid, processName);
    l.executable(u"/usr/bin/"_s + processName);
    // This asks whether a name was given, not whether it has text, so an empty name would still
    // make a project.
    if (projectName)
        l.project(*projectName, u"/srv/"_s + *projectName);
    return l;
}

// Adds sockets to a finished listener and leaves its main port as it was. A listener on 3001 with
// the sockets 9229 and 3000 is still titled "on port 3001", while the description lists all three
// ports.
ListeningPort withSocketPorts(ListeningPort l, const QList<Port> &ports)
{
    return Listener(std::move(l)).sockets(ports);
}

// The search goes through nested widgets too, so a caller needs no knowledge of the card's layout.
// It includes hidden labels.
QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    for (const Views::ColorLabel *label : widget.findChildren<Views::ColorLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

class KillConfirmTest : public QObject
{
    Q_OBJECT

private slots:
    // In each row the title has the process name and the main port, while the description has the
    // project or service name, the pid and the ports to be freed. boldName is the one part of the
    // description that stands out.
    void singleTexts_data()
    {
        QTest::addColumn<ListeningPort>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("boldName");

        ListeningPort vite = listener(5173, 4242, u"node"_s, u"my-app"_s);
        vite.framework = u"Vite"_s;
        QTest::newRow("project, framework, one port")
            << vite << u"Kill \u201Cnode\u201D on port 5173?"_s
            << u"This stops the Vite dev server for my-app (pid 4242) and frees port 5173."_s
            << u"my-app"_s;
        // Main port and socket are both 3000, and the text must name the port once.
        QTest::newRow("project without framework, the socket on the same port")
            << withSocketPorts(listener(3000, 7, u"node"_s, u"shop"_s), {3000})
            << u"Kill \u201Cnode\u201D on port 3000?"_s
            << u"This stops the dev server for shop (pid 7) and frees port 3000."_s << u"shop"_s;
        // The sockets are given as 3001, 3000 and must come out in ascending order, with the main
        // port 3000 not repeated.
        QTest::newRow("two ports")
            << withSocketPorts(listener(3000, 7, u"node"_s, u"shop"_s), {3001, 3000})
            << u"Kill \u201Cnode\u201D on port 3000?"_s
            << u"This stops the dev server for shop (pid 7) and frees ports 3000 and 3001."_s
            << u"shop"_s;
        // The main port is not the lowest here: the title keeps 3001 while the list of freed ports
        // starts at 3000.
        QTest::newRow("three ports")
            << withSocketPorts(listener(3001, 7, u"node"_s, u"shop"_s), {9229, 3000})
            << u"Kill \u201Cnode\u201D on port 3001?"_s
            << u"This stops the dev server for shop (pid 7) and frees ports 3000, 3001 and 9229."_s
            << u"shop"_s;
        // With no project the known service name takes its place in the description, but the title
        // still shows the process name.
        QTest::newRow("service") << listener(5432, 812, u"postgres"_s)
                                 << u"Kill \u201Cpostgres\u201D on port 5432?"_s
                                 << u"This stops the PostgreSQL (pid 812) and frees port 5432."_s
                                 << u"PostgreSQL"_s;
        // Unescaped, the <b> in this project name would turn into formatting and vanish from the
        // rich text. The expected strings hold it letter for letter.
        QTest::newRow("markup in outside names stays text")
            << listener(4000, 9, u"<i>x</i>"_s, u"a&b <b>"_s)
            << u"Kill \u201C<i>x</i>\u201D on port 4000?"_s
            << u"This stops the dev server for a&b <b> (pid 9) and frees port 4000."_s
            << u"a&b <b>"_s;
        // Filling a template by one QString::arg() call after another would also replace the
        // markers that came in with the name. Here they must survive in both texts.
        QTest::newRow("argument markers in a name are not filled in")
            << listener(4000, 9, u"%2 %1"_s) << u"Kill \u201C%2 %1\u201D on port 4000?"_s
            << u"This stops the %2 %1 (pid 9) and frees port 4000."_s << u"%2 %1"_s;
    }
    void singleTexts()
    {
        QFETCH(ListeningPort, shown);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(QString, boldName);
        // Another listener stands first in the store, so a lookup that ignored the id and took the
        // first entry would fail in every row.
        FixedStore f({listener(9999, 1, u"other"_s), shown});
        // The flag is true here and false in the other text tests, which expect the same wording.
        const KillRequest request = KillRequest::single(shown.id(), true);
        QCOMPARE(KillConfirmText::title(f.store, request), title);
        const KillConfirmText::Description text = KillConfirmText::description(f.store, request);
        QCOMPARE(text.plainText(), description);
        QCOMPARE(text.name, boldName);

        // The rich text shows exactly the plain text, with only the name in bold.
        QTextDocument document;
        document.setHtml(text.html());
        QCOMPARE(document.toPlainText(), description);
        // A fragment is a stretch of text with one format. The name must come out as exactly one
        // bold run, so bold that spills into the sentence or splits the name fails.
        QStringList boldRuns;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                    boldRuns.append(it.fragment().text());
        QCOMPARE(boldRuns, QStringList{boldName});
    }

    // A custom name set for port 3000 replaces the project name shop in the description. The title
    // goes on naming the process, node.
    void customNameInDescriptionNotTitle()
    {
        SettingsData data;
        data.customNames.append(CustomName{QUuid::createUuid(), 3000, u"Storefront"_s});
        const ListeningPort shop = listener(3000, 7, u"node"_s, u"shop"_s);
        FixedStore f({shop}, data);
        const KillRequest request = KillRequest::single(shop.id(), false);
        QCOMPARE(KillConfirmText::title(f.store, request),
                 u"Kill \u201Cnode\u201D on port 3000?"_s);
        QCOMPARE(KillConfirmText::description(f.store, request).name, u"Storefront"_s);
    }

    // The request outlives the listener it names, as when a process ends while the question is
    // open. The texts are looked up again on each call, so the same request gives a general title
    // and an empty description once the port is gone.
    void vanishedListener()
    {
        const ListeningPort shop = listener(3000, 7, u"node"_s, u"shop"_s);
        FixedStore f({shop});
        const KillRequest request = KillRequest::single(shop.id(), false);
        // Without this check the test would also pass if the general title were given from the
        // start.
        QVERIFY(KillConfirmText::title(f.store, request) != u"Kill process?"_s);
        f.store.setPorts({});
        QCOMPARE(KillConfirmText::title(f.store, request), u"Kill process?"_s);
        QCOMPARE(KillConfirmText::description(f.store, request), KillConfirmText::Description{});
        // With no listener to judge by, the toggle is still offered. It is withheld for a listener
        // that is found and is a service, as skipToggleOnlyForDevServers() shows.
        QVERIFY(KillConfirmText::offersSkipToggle(f.store, request));
    }

    void killAll_data()
    {
        QTest::addColumn<QList<ListeningPort>>("listeners");
        QTest::addColumn<QString>("title");
        const ListeningPort a = listener(3000, 7, u"node"_s, u"a"_s);
        const ListeningPort b = listener(3001, 8, u"node"_s, u"b"_s);
        // Two ports of one process count as one server; services do not count.
        QTest::newRow("one") << QList{a, listener(3002, 7, u"node"_s, u"a"_s),
                                      listener(5432, 812, u"postgres"_s)}
                             << u"Kill all 1 dev servers?"_s;
        QTest::newRow("two") << QList{a, b} << u"Kill all 2 dev servers?"_s;
        QTest::newRow("none") << QList<ListeningPort>{} << u"Kill all 0 dev servers?"_s;
    }
    void killAll()
    {
        QFETCH(QList<ListeningPort>, listeners);
        QFETCH(QString, title);
        FixedStore f(listeners);
        QCOMPARE(KillConfirmText::title(f.store, KillRequest::all()), title);
        // The description is the same for all three rows: it depends neither on the number of
        // servers nor on there being one.
        QCOMPARE(
            KillConfirmText::description(f.store, KillRequest::all()).plainText(),
            u"This stops every project server Tide Warden can see. You can undo right after."_s);
        QVERIFY(KillConfirmText::offersSkipToggle(f.store, KillRequest::all()));
    }

    void skipToggleOnlyForDevServers()
    {
        const ListeningPort shop = listener(3000, 7, u"node"_s, u"shop"_s);
        const ListeningPort postgres = listener(5432, 812, u"postgres"_s);
        FixedStore f({shop, postgres});
        QVERIFY(KillConfirmText::offersSkipToggle(f.store, KillRequest::single(shop.id(), false)));
        QVERIFY(
            !KillConfirmText::offersSkipToggle(f.store, KillRequest::single(postgres.id(), false)));
    }

    // --- The card ---

    void cardShowsTheTexts()
    {
        ListeningPort vite = listener(5173, 4242, u"node"_s, u"my-app"_s);
        vite.framework = u"Vite"_s;
        FixedStore f({vite});
        const KillRequest request = KillRequest::single(vite.id(), false);
        f.store.setConfirm(request);
        KillConfirmOverlay overlay(f.store, request);
        const QStringList texts = labelTexts(overlay);
        QVERIFY(texts.contains(u"Kill \u201Cnode\u201D on port 5173?"_s));
        QVERIFY(texts.contains(u"Sends SIGTERM, then SIGKILL after 5 s"_s));
        QStringList buttons;
        // The check box is a QAbstractButton too, so it belongs in this list. The whole list is
        // compared, which pins the order and lets no further button slip in.
        for (const QAbstractButton *button : overlay.findChildren<QAbstractButton *>())
            buttons.append(button->text());
        QCOMPARE(buttons, (QStringList{u"Don\u2019t ask again for dev servers"_s, u"Kill"_s,
                                       u"Force Kill (SIGKILL)"_s, u"Cancel"_s}));

        // The open card follows the settings and the scans.
        f.settings.update([](SettingsData &d) {
            d.signal = KillSignal::int_;
            // Zero seconds means that no SIGKILL follows, which the footnote words as "never".
            d.forceKillAfter = 0;
        });
        // The labels are read without a turn of the event loop, so the card has to refresh while
        // the change is being made. A delayed refresh would fail here and after setPorts() below.
        QVERIFY(labelTexts(overlay).contains(u"Sends SIGINT, then SIGKILL never"_s));
        f.store.setPorts({});
        QVERIFY(labelTexts(overlay).contains(u"Kill process?"_s));
    }

    void toggleWritesTheSetting()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        // The settings file is looked up below this folder, so the variable has to be set before
        // the settings are made and used. It keeps the test away from the user's own configuration
        // and lets load() read back what the click wrote.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const ListeningPort shop = listener(3000, 7, u"node"_s, u"shop"_s);
        const ListeningPort postgres = listener(5432, 812, u"postgres"_s);
        FakeClock clock;
        AppSettings settings(SettingsData(), true);
        // This engine's scan finds nothing, so the listeners come from setPorts() alone.
        PortStore store(settings, PortStore::Engine{&clock, [](const ScanOptions &) {
                                                        return QList<ListeningPort>{};
                                                    }});
        store.setPorts({shop, postgres});
        store.setConfirm(KillRequest::single(shop.id(), false));
        KillConfirmOverlay overlay(store, *store.confirm());
        // The same pointer is used after both setRequest() calls below, so the card has to change
        // this check box and not put a new one in its place.
        auto *toggle = overlay.findChild<QCheckBox *>();
        // The pointer is tested first, so a missing check box fails the test instead of crashing
        // it.
        QVERIFY(toggle && toggle->isEnabled() && !toggle->isChecked());
        toggle->click();
        // Saved at once, even though the card is then cancelled.
        QVERIFY(settings.data().skipConfirmForDevServers);
        buttonTitled(overlay, u"Cancel"_s)->click();
        QVERIFY(!store.confirm());
        // A fresh load from disk, in contrast to the check of the live settings above: it proves
        // that the choice was written and not just held in memory.
        QVERIFY(SettingsData::load().skipConfirmForDevServers);

        // For a service the choice is there but cannot be changed.
        overlay.setRequest(KillRequest::single(postgres.id(), false));
        // The setting is still on from the click above, so the box stays checked although it is
        // disabled and faded to 0.4.
        QVERIFY(!toggle->isEnabled());
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggle->property("opacity").toReal(), 0.4);
        // Going from a service back to a request that allows the choice must undo both the
        // disabling and the fading.
        overlay.setRequest(KillRequest::all());
        QVERIFY(toggle->isEnabled());
        QCOMPARE(toggle->property("opacity").toReal(), 1.0);
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Clicks on the card itself must leave the question open, while a click beside it cancels. In
    // Qt a mouse press that a widget does not accept goes on to its parent, so the card has to
    // keep its own clicks from reaching the overlay.
    void backdropCancelsTheCardDoesNot()
    {
        const ListeningPort shop = listener(3000, 7, u"node"_s, u"shop"_s);
        FixedStore f({shop});
        f.store.setConfirm(KillRequest::single(shop.id(), false));
        KillConfirmOverlay overlay(f.store, *f.store.confirm());
        overlay.resize(392, 640);
        overlay.show();
        // Position and width are read, and clicks are sent, only after the window is up, because
        // the layout may not have run before that.
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QWidget *card = overlay.card();
        QCOMPARE(card->geometry().top(), KillConfirmOverlay::cardTop);
        QCOMPARE(card->width(), KillConfirmOverlay::cardWidth);
        QCOMPARE(card->x(), (overlay.width() - card->width()) / 2);

        // Half way across and 8 pixels below the top edge, the click is aimed at the card's own
        // surface and not at a button.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
        QVERIFY(f.store.confirm());
        QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!f.store.confirm());
    }

    void cardFitsItsHeight()
    {
        // The longest texts: a name that wraps over several lines.
        const ListeningPort shop = withSocketPorts(
            listener(3000, 7, u"node"_s, u"a project with a rather long name indeed"_s),
            {3001, 3002, 9229});
        FixedStore f({shop});
        const KillRequest request = KillRequest::single(shop.id(), false);
        KillConfirmOverlay overlay(f.store, request);
        // The overlay gets just the height it asks for, so a hint that is too small shows up as a
        // cut-off child below.
        overlay.resize(392, overlay.minimumSizeHint().height());
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        QWidget *card = overlay.card();
        QVERIFY(overlay.requiredHeight() >= KillConfirmOverlay::cardTop + card->height());
        QCOMPARE(overlay.minimumSizeHint().height(), overlay.requiredHeight());
        // Nothing inside the card is cut off.
        for (const QWidget *child : card->findChildren<QWidget *>()) {
            // Only visible direct children are measured. A deeper widget's geometry is relative to
            // its own parent, so comparing it with the card's height would mean nothing.
            if (!child->isVisible() || child->parentWidget() != card)
                continue;
            // QRect::bottom() is the last row inside the rectangle. On a card 300 high the child
            // may end at row 284 at the latest, which leaves the 15 rows from 285 to 299 free
            // below it.
            QVERIFY2(child->geometry().bottom() < card->height() - 15,
                     child->metaObject()->className());
            // Wrapping text needs a height that depends on the width it was given, so its plain
            // size hint would not tell whether a line is missing.
            const int needed = child->hasHeightForWidth() ? child->heightForWidth(child->width())
                                                          : child->minimumSizeHint().height();
            QVERIFY2(child->height() >= needed, child->metaObject()->className());
        }
    }

    // A process can call itself anything: the card names it on one line, as written, and
    // keeps the card's own words in their order around it.
    void oddNamesReadAsWritten_data() { OddNames::addRows(); }
    // Each row gives a raw name and the form in which it must stand inside a sentence. The
    // sentence is checked twice: first letter by letter, then for the order in which it is read on
    // screen, since characters that change the writing direction can move the words around them.
    void oddNamesReadAsWritten()
    {
        QFETCH(QString, name);
        QFETCH(QString, inSentence);
        // The odd name serves as both process and project name, so it reaches the title and the
        // description.
        const ListeningPort shown = listener(3000, 7, name, name);
        FixedStore f({shown});
        const KillRequest request = KillRequest::single(shown.id(), false);
        KillConfirmOverlay overlay(f.store, request);
        const QString title = u"Kill \u201C"_s + inSentence + u"\u201D on port 3000?"_s;
        QVERIFY2(labelTexts(overlay).contains(title),
                 qPrintable(labelTexts(overlay).join(u" | "_s)));
        // The list holds the card's own words before and after the name. An empty string from
        // check() means that they kept their places.
        QCOMPARE(ReadingOrder::check(title, {u"Kill \u201C"_s, u"\u201D on port 3000?"_s}),
                 QString());
        const QString description = KillConfirmText::description(f.store, request).plainText();
        QCOMPARE(description, u"This stops the dev server for "_s + inSentence +
                                  u" (pid 7) and frees port 3000."_s);
        QCOMPARE(ReadingOrder::check(description, {u"This stops the dev server for "_s,
                                                   u" (pid 7) and frees port 3000."_s}),
                 QString());
    }

    // Guards the cost of a name of 65536 characters. Text measuring is counted through
    // TextMeasure::passes(), and the test looks at differences of that count, so earlier measuring
    // does not matter.
    void hugeNameIsLaidOutInBoundedWork()
    {
        const QString huge = u"n"_s.repeated(64 * 1024);
        const ListeningPort shown = listener(3000, 7, huge, huge);
        FixedStore f({shown});
        const KillRequest request = KillRequest::single(shown.id(), false);
        // Read before the card is built, so its construction and first layout count towards the
        // limit.
        const int before = Views::TextMeasure::passes();
        KillConfirmOverlay overlay(f.store, request);
        overlay.resize(392, overlay.requiredHeight());
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        // What the card's layout asks its texts, over and over.
        const auto sizeQueries = [&overlay] {
            for (QWidget *child : overlay.card()->findChildren<QWidget *>()) {
                // Each child whose height depends on its width is asked 60 times, 20 rounds of
                // three. The width changes within a round, so remembering just the last width
                // would not be enough to avoid new measuring.
                for (int i = 0; i < 20 && child->hasHeightForWidth(); ++i) {
                    for (const int width : {240, 236, 240})
                        child->heightForWidth(width);
                }
            }
            overlay.requiredHeight();
        };
        sizeQueries();
        const int passes = Views::TextMeasure::passes() - before;
        // The limit covers everything since the count was first read: building, showing and the
        // first round of queries.
        QVERIFY2(passes <= 8, qPrintable(QString::number(passes)));
        // Asked again, and told of a scan that changes nothing, the card lays out nothing.
        const int settled = Views::TextMeasure::passes();
        sizeQueries();
        // The same listener is set again. The store may announce it, but no text has changed, so
        // nothing may be measured anew.
        f.store.setPorts({shown});
        sizeQueries();
        QCOMPARE(Views::TextMeasure::passes(), settled);
        // Its few lines of the name leave the card within the panel.
        QVERIFY2(overlay.requiredHeight() <= 640,
                 qPrintable(QString::number(overlay.requiredHeight())));
        overlay.resize(392, overlay.requiredHeight());
        QCOMPARE(ViewShots::save(&overlay, u"kill-confirm-huge-name"_s).size(), 2);
        // The whole title is shown, on as many lines as it takes.
        for (const auto *label : overlay.findChildren<Views::ColorLabel *>())
            QCOMPARE(label->height(), label->heightForWidth(label->width()));
    }

    // Ten ports are named at most and the rest become a number. With eleven, 3000 to 3009 are
    // named and 3010 is the "1 more"; with 3000 ports the rest is 3000 - 10 = 2990.
    void freedPorts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << u"port 3000"_s;
        QTest::newRow("ten, all named")
            << 10 << u"ports 3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008 and 3009"_s;
        QTest::newRow("eleven: ten named, one counted")
            << 11
            << u"ports 3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008, 3009 and 1 more"_s;
        QTest::newRow("three thousand")
            << 3000
            << u"ports 3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007, 3008, 3009 and 2990 more"_s;
    }
    void freedPorts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QList<Port> ports;
        for (int i = 0; i < count; ++i)
            ports.append(Port(3000 + i));
        QCOMPARE(KillConfirmText::freedPorts(ports), text);
    }

    // A process that holds thousands of ports: the card names a few and counts the rest, and
    // stays within the panel with its buttons in reach.
    void thousandsOfPortsKeepTheCardInThePanel()
    {
        // The main port 20000 is also the first socket. It must count once: ten ports are named
        // and 2990 remain, where counting it twice would give 2991.
        QList<Port> ports;
        for (int i = 0; i < 3000; ++i)
            ports.append(Port(20000 + i));
        const ListeningPort shown =
            withSocketPorts(listener(20000, 7, u"node"_s, u"shop"_s), ports);
        FixedStore f({shown});
        const KillRequest request = KillRequest::single(shown.id(), false);
        KillConfirmOverlay overlay(f.store, request);
        overlay.resize(392, overlay.requiredHeight());
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        // 640 is the overlay height that the backdrop test uses as well.
        QVERIFY2(overlay.requiredHeight() <= 640,
                 qPrintable(QString::number(overlay.requiredHeight())));
        QVERIFY(KillConfirmText::description(f.store, request)
                    .plainText()
                    .endsWith(u"20008, 20009 and 2990 more."_s));
        QVERIFY(buttonTitled(overlay, u"Kill"_s)->isVisible());
        QCOMPARE(ViewShots::save(&overlay, u"kill-confirm-3000-ports"_s).size(), 2);
    }

    // The Kill button sends the configured signal; Force Kill sends SIGKILL. A server that
    // ignores SIGTERM, with no escalation, tells the two apart.
    void buttonsConfirmWithTheirForce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("survives");
        QTest::newRow("Kill") << u"Kill"_s << true;
        QTest::newRow("Force Kill") << u"Force Kill (SIGKILL)"_s << false;
    }
    void buttonsConfirmWithTheirForce()
    {
        QFETCH(QString, button);
        QFETCH(bool, survives);
        QTemporaryDir folder;
        // Port 0 lets the system choose a free port, so the test cannot know the number beforehand
        // and later finds the server by its pid.
        TestProcess server({u"ignore-term"_s, u"listen"_s, u"127.0.0.1"_s, u"0"_s}, folder.path());
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        SettingsData data;
        // With a delay set, a SIGKILL would follow the ignored SIGTERM, and the server would end
        // in both rows.
        data.forceKillAfter = 0;
        AppSettings settings(data, false);
        PortStore store(settings, ownChildren());
        QFuture<void> scan = store.refresh();
        // The scan runs in the background, and the ports are read only after it has finished.
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), 20000);
        std::optional<ListeningPort> shown;
        for (const ListeningPort &l : store.ports())
            if (l.pid == server.pid())
                shown = l;
        QVERIFY(shown);

        // The flag follows the row: false for Kill, true for Force Kill.
        store.setConfirm(KillRequest::single(shown->id(), !survives));
        KillConfirmOverlay overlay(store, *store.confirm());
        buttonTitled(overlay, button)->click();
        QVERIFY(!store.confirm());
        // The toast marks the end of the attempt. Looking at the process right after the click
        // could find it alive merely because the signal had not taken effect yet.
        QTRY_VERIFY_WITH_TIMEOUT(store.toast(), 20000);
        QCOMPARE(ProcessInspector::isAlive(Pid(server.pid())), survives);
    }

    void pictures()
    {
        ListeningPort vite =
            withSocketPorts(listener(5173, 4242, u"node"_s, u"storefront"_s), {5173, 9229});
        vite.framework = u"Vite"_s;
        const ListeningPort postgres = listener(5432, 812, u"postgres"_s);
        FixedStore f({vite, postgres});
        for (const auto &[name, request] :
             {std::pair{u"kill-confirm"_s, KillRequest::single(vite.id(), false)},
              std::pair{u"kill-confirm-service"_s, KillRequest::single(postgres.id(), false)}}) {
            KillConfirmOverlay overlay(f.store, request);
            // At least 420 high, and more when the card asks for it, so no picture cuts it off.
            overlay.resize(392, std::max(420, overlay.requiredHeight()));
            overlay.show();
            QVERIFY(QTest::qWaitForWindowExposed(&overlay));
            QCOMPARE(ViewShots::save(&overlay, name).size(), 2);
        }
    }

    // The wording is put together from two independent parts, the signal and the delay. SIGKILL as
    // first signal gets no special sentence, as the last two rows show. The LL suffix is needed
    // because QTest wants a cell's type to match its qint64 column.
    void footnote_data()
    {
        QTest::addColumn<KillSignal>("signal");
        QTest::addColumn<qint64>("forceKillAfter");
        QTest::addColumn<QString>("text");
        QTest::newRow("term 5") << KillSignal::term << 5LL
                                << u"Sends SIGTERM, then SIGKILL after 5 s"_s;
        QTest::newRow("term 0") << KillSignal::term << 0LL
                                << u"Sends SIGTERM, then SIGKILL never"_s;
        QTest::newRow("int 10") << KillSignal::int_ << 10LL
                                << u"Sends SIGINT, then SIGKILL after 10 s"_s;
        QTest::newRow("kill 5") << KillSignal::kill << 5LL
                                << u"Sends SIGKILL, then SIGKILL after 5 s"_s;
        QTest::newRow("kill 0") << KillSignal::kill << 0LL
                                << u"Sends SIGKILL, then SIGKILL never"_s;
    }
    void footnote()
    {
        QFETCH(KillSignal, signal);
        QFETCH(qint64, forceKillAfter);
        QFETCH(QString, text);
        QCOMPARE(KillConfirmText::footnote(signal, forceKillAfter), text);
    }
};

// Widgets need the QApplication that this macro creates. The class is declared in a .cpp file, so
// the generated meta-object code has to be included after it.
QTEST_MAIN(KillConfirmTest)
#include "tst_killconfirm.moc"
