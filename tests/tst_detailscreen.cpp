#include "DetailText.h"

#include <QTest>

using namespace TideWarden;
using namespace TideWarden::Popover;
using namespace TideWardenKit;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<ProcessStats>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

ListeningPort listenerWith(const QStringList &arguments, const std::optional<QString> &root)
{
    ListeningPort listener;
    listener.port = 5173;
    listener.address = u"127.0.0.1"_s;
    listener.pid = 4242;
    listener.processName = u"node"_s;
    listener.executablePath = u"/usr/bin/node"_s;
    listener.arguments = arguments;
    if (root)
        listener.project = Project{u"site"_s, *root, {}, {}};
    return listener;
}

} // namespace

class DetailScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("root");
        QTest::addColumn<QString>("text");
        const QString root = u"/home/me/site"_s;
        QTest::newRow("inside the root")
            << QStringList{u"node"_s, root + u"/node_modules/.bin/vite"_s, u"--port"_s, u"5173"_s}
            << std::optional(root) << u"node_modules/.bin/vite --port 5173"_s;
        QTest::newRow("the root itself")
            << QStringList{u"serve"_s, root} << std::optional(root) << root;
        QTest::newRow("the root with a slash only")
            << QStringList{u"serve"_s, root + u'/'} << std::optional(root) << QString();
        QTest::newRow("a sibling whose name begins with the root's")
            << QStringList{u"node"_s, u"/home/me/site-old/server.js"_s} << std::optional(root)
            << u"/home/me/site-old/server.js"_s;
        QTest::newRow("only the first occurrence at the start")
            << QStringList{u"node"_s, u"--config="_s + root + u"/a.js"_s, root + u"/b/"_s + root}
            << std::optional(root) << u"--config=/home/me/site/a.js b//home/me/site"_s;
        QTest::newRow("no project") << QStringList{u"node"_s, root + u"/server.js"_s}
                                    << std::optional<QString>() << root + u"/server.js"_s;
        QTest::newRow("empty root") << QStringList{u"node"_s, u"/server.js"_s}
                                    << std::optional(QString()) << u"/server.js"_s;
        QTest::newRow("program only")
            << QStringList{u"node"_s} << std::optional(root) << u"/usr/bin/node"_s;
        QTest::newRow("no arguments") << QStringList{} << std::optional(root) << u"/usr/bin/node"_s;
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

    void parentText_data()
    {
        QTest::addColumn<int>("parentPID");
        QTest::addColumn<QString>("parentName");
        QTest::addColumn<QString>("text");
        QTest::newRow("named parent") << 4100 << u"zsh"_s << u"4242 \u00B7 4100 (zsh)"_s;
        QTest::newRow("unnamed parent") << 1 << QString() << u"4242 \u00B7 1"_s;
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

    void statsText_data()
    {
        QTest::addColumn<std::optional<ProcessStats>>("stats");
        QTest::addColumn<QString>("text");
        const quint64 mb = 1024 * 1024;
        QTest::newRow("before the first sample") << std::optional<ProcessStats>() << u"\u2026"_s;
        QTest::newRow("first sample")
            << std::optional(ProcessStats{std::nullopt, 182 * mb}) << u"\u2026 \u00B7 182 MB"_s;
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
        QLocale::setDefault(QLocale::c());
    }

    void startedText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::optional<QDateTime>>("startedAt");
        QTest::addColumn<QString>("text");
        const QDate today(2026, 3, 10);
        const auto at = [](QDate date, int hour, int minute) {
            return std::optional(QDateTime(date, QTime(hour, minute)));
        };
        for (const QString &locale : {u"en_US"_s, u"de_DE"_s}) {
            const bool us = locale == u"en_US"_s;
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", qPrintable(locale), name) << locale;
            };
            row("today") << at(today, 9, 5) << (us ? u"Today, 9:05 AM"_s : u"Today, 09:05"_s);
            row("today, afternoon")
                << at(today, 15, 45) << (us ? u"Today, 3:45 PM"_s : u"Today, 15:45"_s);
            row("today, midnight")
                << at(today, 0, 0) << (us ? u"Today, 12:00 AM"_s : u"Today, 00:00"_s);
            row("yesterday") << at(today.addDays(-1), 23, 59)
                             << (us ? u"Yesterday, 11:59 PM"_s : u"Yesterday, 23:59"_s);
            row("two days ago") << at(today.addDays(-2), 15, 45)
                                << (us ? u"Mar 8, 3:45 PM"_s : u"8. März, 15:45"_s);
            row("an earlier year, no year shown")
                << at(QDate(2025, 12, 24), 8, 30)
                << (us ? u"Dec 24, 8:30 AM"_s : u"24. Dez., 08:30"_s);
            row("in the future") << at(today.addDays(1), 7, 0)
                                 << (us ? u"Mar 11, 7:00 AM"_s : u"11. März, 07:00"_s);
            row("unknown") << std::optional<QDateTime>() << u"Unknown"_s;
        }
    }
    void startedText()
    {
        QFETCH(QString, locale);
        QFETCH(std::optional<QDateTime>, startedAt);
        QFETCH(QString, text);
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        QCOMPARE(DetailText::startedText(startedAt, now, QLocale(locale)), text);
        // The same moment given in UTC reads the same: the days are the local calendar's.
        if (startedAt)
            QCOMPARE(DetailText::startedText(startedAt->toUTC(), now.toUTC(), QLocale(locale)),
                     text);
    }

    void monthDayFormat_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("en_US") << u"en_US"_s << u"Mar 4"_s;
        QTest::newRow("en_GB") << u"en_GB"_s << u"4 Mar"_s;
        QTest::newRow("de_DE") << u"de_DE"_s << u"4. März"_s;
        QTest::newRow("fr_FR") << u"fr_FR"_s << u"4 mars"_s;
        QTest::newRow("ja_JP") << u"ja_JP"_s << u"3月4日"_s;
        QTest::newRow("ko_KR") << u"ko_KR"_s << u"3월 4일"_s;
        QTest::newRow("ru_RU") << u"ru_RU"_s << u"4 мар."_s;
    }
    void monthDayFormat()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QLocale l(locale);
        QCOMPARE(l.toString(QDate(2026, 3, 4), DetailText::monthDayFormat(l)), text);
    }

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
        ListeningPort listener = listenerWith({}, {});
        listener.port = 9229;
        const QList<SocketInfo> shown = DetailText::shownSockets(listener);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(DetailText::protocolLabel(shown.first()), u"Inspector"_s);
    }

    void titleTexts()
    {
        ListeningPort listener = listenerWith({}, {});
        QCOMPARE(DetailText::status(listener, QDateTime::currentDateTime()), u"Listening"_s);
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        listener.startedAt = now.addSecs(-3900);
        QCOMPARE(DetailText::status(listener, now), u"Listening \u00B7 up 1h 05m"_s);

        QCOMPARE(DetailText::frameworkBadge(listener, true), std::nullopt);
        listener.framework = u"Vite"_s;
        QCOMPARE(DetailText::frameworkBadge(listener, true), u"Vite"_s);
        listener.frameworkVersion = u"5.4.2"_s;
        QCOMPARE(DetailText::frameworkBadge(listener, true), u"Vite 5.4.2"_s);
        QCOMPARE(DetailText::frameworkBadge(listener, false), std::nullopt);

        QCOMPARE(DetailText::copyTitle(listener), u"Copy URL"_s);
        listener.port = 5432;
        QCOMPARE(DetailText::copyTitle(listener), u"Copy address"_s);
    }
};

QTEST_GUILESS_MAIN(DetailScreenTest)
#include "tst_detailscreen.moc"
