/*
 * Tests the update feed parser, the HTTPS fetch, the scheduling updater and the update window
 * against a real TLS server on loopback. The server's answers are fixed per path, so a test picks
 * its case by path and then compares the parsed result, the window's texts or the number of
 * requests counted. Settings combine that path with a state file in a temporary folder; two
 * updaters given the same file name share what is stored there. The server, its certificates and
 * the https link handler are set up once before the first test and serve the whole run. Fetches
 * and checks finish asynchronously, so tests must let the event loop run before they look at an
 * outcome.
 */
#include "UpdateChecker.h"
#include "UpdateFeed.h"
#include "UpdateWindow.h"
#include "Updater.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace TideWarden;
namespace UpdateFeed = TideWarden::Platform::UpdateFeed;

// Lets an optional release travel as a column of test data; feedDocument() fetches its expected
// value by this type.
Q_DECLARE_METATYPE(std::optional<UpdateFeed::Release>)

namespace {

// The version every test claims to be running. The feeds 0.4.1, 0.4.2 and 0.10.0 and the window
// texts are chosen around it, so a change here means changing them too.
const QVersionNumber currentVersion(0, 4, 2);

// Joins the JSON by hand without escaping, so neither argument may hold a quote or a backslash
// unless a broken document is wanted.
QByteArray feed(const QByteArray &version, const QByteArray &page = "https://example.org/r")
{
    return "{\"version\": \"" + version + "\", \"releasePage\": \"" + page + "\"}";
}

// The length header is computed from the body, so a body cut short on purpose still arrives as a
// complete HTTP answer. Each extra header must bring its own line end, because only the blank line
// that closes the head is added after them.
QByteArray httpResponse(const QByteArray &body, const QByteArray &status = "200 OK",
                        const QByteArray &extraHeaders = {})
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" +
           body;
}

// An HTTPS server on loopback, with a certificate from a certificate authority that the
// test makes and that only the fetches of the test trust. Each path answers with fixed
// bytes, or trickles them one every 100 ms.
class FeedServer : public QObject
{
public:
    // Stays an aggregate so that the route table can write {bytes} or {bytes, true}.
    struct Route
    {
        QByteArray response;
        bool trickle = false;
    };

    // Filled by setUp(); a request() made earlier would carry a null certificate and trust no
    // usable authority.
    QSslCertificate authority;
    // Keyed by the path exactly as it stands in the request line, with its leading slash.
    QMap<QByteArray, Route> routes;
    // Counts requests whose head arrived in full over the whole run, so tests compare differences.
    // A followed redirect counts twice, and a connection that fails its TLS handshake does not
    // count.
    int requests = 0;

    // Returns an empty string on success and otherwise a message for the test log. The steps build
    // on each other: the authority's key signs the server's certificate, which must be loaded
    // before the server listens.
    QString setUp(const QString &folder)
    {
        // Runs in the given folder, so the steps can use bare file names. Merging the channels
        // puts what openssl writes to standard error into the returned message. A program that
        // cannot be started also ends here, since waitForFinished() then returns false.
        const auto openssl = [&folder](const QStringList &arguments) -> QString {
            QProcess process;
            process.setWorkingDirectory(folder);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(u"openssl"_s, arguments);
            if (!process.waitForFinished(30'000) || process.exitCode() != 0)
                return u"openssl %1: %2"_s.arg(arguments.join(u' '),
                                               QString::fromLocal8Bit(process.readAll()));
            return {};
        };
        const QStringList ecKey{u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                                u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
        // The fetches address the server by IP, and TLS checks that address against the
        // certificate's alternative names. Without the IP entry the handshake would fail even with
        // the authority trusted.
        QFile extensions(folder + u"/server.ext"_s);
        if (!extensions.open(QIODevice::WriteOnly))
            return u"cannot write the certificate extensions"_s;
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
        // Closing flushes the text to disk before openssl reads the file in the last step.
        extensions.close();
        // Order matters: first the authority's key and certificate, then the server's key and
        // signing request, then the signature that needs both. The first failure ends the setup.
        for (const QStringList &step : {
                 QStringList{u"req"_s, u"-x509"_s} + ecKey +
                     QStringList{u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.crt"_s, u"-days"_s,
                                 u"2"_s, u"-subj"_s, u"/CN=Feed Test Authority"_s, u"-addext"_s,
                                 u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                                 u"keyUsage=critical,keyCertSign,cRLSign"_s},
                 QStringList{u"req"_s} + ecKey +
                     QStringList{u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s,
                                 u"-subj"_s, u"/CN=127.0.0.1"_s},
                 QStringList{u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.crt"_s,
                             u"-CAkey"_s, u"ca.key"_s, u"-CAcreateserial"_s, u"-out"_s,
                             u"server.crt"_s, u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s},
             }) {
            if (const QString error = openssl(step); !error.isEmpty())
                return error;
        }
        // An unreadable file gives empty bytes and thus a null certificate, which is how a missing
        // ca.crt reaches the check before listening.
        const auto readAll = [&folder](const QString &name) {
            QFile file(folder + u'/' + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        authority = QSslCertificate(readAll(u"ca.crt"_s));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(readAll(u"server.crt"_s)));
        // The algorithm has to match the elliptic curve key generated above; QSslKey does not
        // detect it from the PEM data.
        tls.setPrivateKey(QSslKey(readAll(u"server.key"_s), QSsl::Ec));
        m_server.setSslConfiguration(tls);
        // QSslServer queues a connection once its TLS handshake is done, and this signal follows
        // the queuing, so serve() handles decrypted text.
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &FeedServer::serve);
        // No port is given, so the system picks a free one and parallel runs do not collide; url()
        // reads it back.
        if (authority.isNull() || !m_server.listen(QHostAddress::LocalHost))
            return u"the server did not start"_s;
        return {};
    }

    // Meaningful only after setUp() succeeded, because the port is unknown until the server
    // listens.
    QUrl url(const QString &path) const
    {
        return QUrl(u"https://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
    }

    // The fetch request of the test: trusts the test's authority and nobody else.
    UpdateFeed::Request request(const QString &path) const
    {
        UpdateFeed::Request request;
        request.address = url(path);
        request.tls = QSslConfiguration::defaultConfiguration();
        // Replaces the whole list of authorities instead of adding to it, which keeps the
        // machine's own authorities out of the result.
        request.tls->setCaCertificates({authority});
        // Short enough to keep the trickle test quick, and well below the 10 s that fetch() in the
        // test class waits, so the request's own limit strikes first.
        request.timeout = 2s;
        return request;
    }

private:
    void serve()
    {
        // Drains the queue, so connections that pile up before this slot runs are all picked up.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // A request head may arrive in several pieces, so each connection collects its own.
            // The buffer is shared with the lambda and goes away with the socket's connection to
            // it.
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
                // One request per connection, in line with the "Connection: close" header; bytes
                // after the first complete head are ignored.
                if (request->contains("\r\n\r\n"))
                    return; // answered already
                *request += socket->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                ++requests;
                // "GET /newer HTTP/1.1" split at spaces gives "/newer" at index 1. A path that is
                // not in the table gets a 404.
                const QByteArray path = request->split(' ').value(1);
                answer(socket, routes.value(path, {httpResponse("", "404 Not Found")}));
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket *socket, const Route &route)
    {
        if (!route.trickle) {
            // disconnectFromHost() closes only after the pending bytes are written, so a large
            // answer is not cut off.
            socket->write(route.response);
            socket->disconnectFromHost();
            return;
        }
        // Owned by the socket, so the trickle stops when the client gives up and the socket is
        // deleted.
        auto *timer = new QTimer(socket);
        // The count of bytes sent lives in the lambda's own capture, hence mutable. After the last
        // byte nothing more is written, but the connection stays open.
        connect(timer, &QTimer::timeout, socket, [socket, route, sent = qsizetype(0)]() mutable {
            if (sent < route.response.size())
                socket->write(route.response.mid(sent++, 1));
        });
        timer->start(100);
    }

    QSslServer m_server;
};

// Records the pages that would have been opened in the default browser.
class PageOpener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name as a string, so it must remain a slot taking one
    // QUrl; the compiler would not notice a rename.
    void open(const QUrl &url) { opened.append(url); }
};

// A missing label gives a text such as "(no updateTitle)", so a comparison fails with a readable
// message instead of crashing on a null pointer.
QString text(QWidget *window, const QString &name)
{
    auto *label = window->findChild<QLabel *>(name);
    return label ? label->text() : u"(no %1)"_s.arg(name);
}

// isVisible() is true only while the window around the button is shown as well, so this is false
// for a hidden window even if the button itself is enabled in it.
bool openPageShown(QWidget *window)
{
    auto *button = window->findChild<QPushButton *>(u"openReleasePage"_s);
    return button && button->isVisible();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() first and
// cleanupTestCase() last, and feeds each slot from the _data slot of the same name. State files
// outlive a single test, so a test that needs a fresh start must use a file name no other test
// uses.
class UpdaterTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    FeedServer m_server;
    PageOpener m_opener;

    // Turns the callback of UpdateFeed::fetch() into a return value by running the event loop
    // until it is called. The same loop drives the server, which lives in this thread, so a plain
    // blocking wait would never see an answer.
    UpdateFeed::Result fetch(const UpdateFeed::Request &request)
    {
        QNetworkAccessManager network;
        std::optional<UpdateFeed::Result> result;
        UpdateFeed::fetch(network, request, this, [&](const UpdateFeed::Result &r) { result = r; });
        // On failure the macro executes a bare return, which does not compile in a function that
        // returns a value. The lambda takes that return; the failure is still recorded, and the
        // placeholder result below follows.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10'000); }();
        return result.value_or(UpdateFeed::Result{std::nullopt, u"(no result)"_s});
    }

    // Creates no file: a state name that was not written before means an updater without stored
    // state.
    Platform::UpdaterSettings settingsFor(const QString &path, const QString &stateName)
    {
        Platform::UpdaterSettings settings;
        settings.feed = m_server.request(path);
        settings.currentVersion = currentVersion;
        settings.stateFile = m_folder.filePath(stateName);
        return settings;
    }

    // Call it before constructing the updater that is to find the state. The file is closed, and
    // so flushed, on return. A failed QVERIFY leaves only this helper, not the calling test.
    void writeState(const QString &stateName, const QJsonObject &state)
    {
        QFile file(m_folder.filePath(stateName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(state).toJson());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Points the user's configuration folder into the temporary one before any updater exists,
        // so that a default location would not touch real settings.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_folder.filePath(u"config"_s)));
        const QString error = m_server.setUp(m_folder.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The oversized bodies are still valid JSON, since trailing spaces are allowed, so only
        // their size can get them rejected. The unannounced one sends no Content-Length, so its
        // size shows only while reading. The redirect to http names a port where no test server
        // listens: the expected message must come from refusing the redirect, not from a failed
        // connection.
        m_server.routes = {
            {"/newer", {httpResponse(feed("0.10.0", "https://example.org/releases/0.10.0"))}},
            {"/equal", {httpResponse(feed("0.4.2"))}},
            {"/older", {httpResponse(feed("0.4.1"))}},
            {"/malformed", {httpResponse("{\"version\": \"0.5.0\", ")}},
            {"/oversized", {httpResponse(feed("0.5.0") + QByteArray(70'000, ' '))}},
            {"/oversized-unannounced",
             {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + feed("0.5.0") +
              QByteArray(70'000, ' ')}},
            {"/missing", {httpResponse("", "404 Not Found")}},
            {"/to-http", {httpResponse("", "302 Found", "Location: http://127.0.0.1:1/newer\r\n")}},
            {"/to-https", {httpResponse("", "302 Found", "Location: /newer\r\n")}},
            {"/trickle", {httpResponse(feed("0.5.0")), true}},
        };
        // From here on an https link opened by the code under test lands in m_opener, and no
        // browser starts.
        QDesktopServices::setUrlHandler(u"https"_s, &m_opener, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"https"_s); }

    // Rows with an empty optional are documents that must be refused as a whole, even when one of
    // the two members is fine.
    void feedDocument_data()
    {
        using UpdateFeed::Release;
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<std::optional<Release>>("release");
        const QUrl page(u"https://example.org/r"_s);
        QTest::newRow("three parts")
            << feed("1.4.0") << std::optional(Release{QVersionNumber(1, 4, 0), page});
        // QVersionNumber does not treat 2 and 2.0 as equal, so this row also fixes that the parser
        // keeps a trailing zero.
        QTest::newRow("two parts")
            << feed("2.0") << std::optional(Release{QVersionNumber(2, 0), page});
        QTest::newRow("other members are passed over")
            << QByteArray("{\"notes\": 3, \"version\": \"1.0.1\", \"releasePage\": "
                          "\"https://example.org/r\"}")
            << std::optional(Release{QVersionNumber(1, 0, 1), page});
        QTest::newRow("letter before") << feed("v1.4.0") << std::optional<Release>();
        QTest::newRow("suffix") << feed("1.4.0-beta") << std::optional<Release>();
        QTest::newRow("empty version") << feed("") << std::optional<Release>();
        QTest::newRow("number, not text")
            << QByteArray("{\"version\": 1.4, \"releasePage\": \"https://example.org/r\"}")
            << std::optional<Release>();
        QTest::newRow("no page") << QByteArray("{\"version\": \"1.4.0\"}")
                                 << std::optional<Release>();
        // The page is later handed to the desktop to open, so this row and the next ones pin that
        // only an https address with a host gets through.
        QTest::newRow("http page")
            << feed("1.4.0", "http://example.org/r") << std::optional<Release>();
        QTest::newRow("file page")
            << feed("1.4.0", "file:///etc/passwd") << std::optional<Release>();
        QTest::newRow("script page")
            << feed("1.4.0", "javascript:alert(1)") << std::optional<Release>();
        // Three slashes leave the host empty: the scheme is right, and "/r" is only a path.
        QTest::newRow("page without host")
            << feed("1.4.0", "https:///r") << std::optional<Release>();
        QTest::newRow("array") << QByteArray("[\"1.4.0\"]") << std::optional<Release>();
        QTest::newRow("not JSON") << QByteArray("<html>") << std::optional<Release>();
        QTest::newRow("empty") << QByteArray() << std::optional<Release>();
    }
    void feedDocument()
    {
        QFETCH(QByteArray, document);
        QTEST(UpdateFeed::parseFeed(document), "release");
    }

    void versionOrder_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch") << u"0.4.3"_s << true;
        // As text "0.10.0" would sort before "0.4.2", because '1' comes before '4'; as numbers 10
        // is above 4.
        QTest::newRow("numbers, not text") << u"0.10.0"_s << true;
        QTest::newRow("equal") << u"0.4.2"_s << false;
        QTest::newRow("equal, longer") << u"0.4.2.0"_s << false;
        QTest::newRow("older") << u"0.4.1"_s << false;
        QTest::newRow("older, shorter") << u"0.4"_s << false;
    }
    void versionOrder()
    {
        QFETCH(QString, latest);
        // The optional is dereferenced unchecked, so each row must hold a version that
        // parseVersion() accepts.
        QTEST(UpdateFeed::isNewer(*UpdateFeed::parseVersion(latest), currentVersion), "newer");
    }

    // Each row expects either a version or a problem, with the other left empty; fetchOverHttps()
    // compares both, so a release delivered along with a problem fails too.
    void fetchOverHttps_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("version"); // empty when the fetch must fail
        QTest::addColumn<QString>("problem");
        QTest::newRow("newer") << u"/newer"_s << u"0.10.0"_s << QString();
        QTest::newRow("equal") << u"/equal"_s << u"0.4.2"_s << QString();
        QTest::newRow("older") << u"/older"_s << u"0.4.1"_s << QString();
        QTest::newRow("redirect within https") << u"/to-https"_s << u"0.10.0"_s << QString();
        QTest::newRow("malformed")
            << u"/malformed"_s << QString() << u"The update feed could not be read."_s;
        QTest::newRow("oversized")
            << u"/oversized"_s << QString() << u"The update feed is larger than expected."_s;
        QTest::newRow("oversized, no length given")
            << u"/oversized-unannounced"_s << QString()
            << u"The update feed is larger than expected."_s;
        QTest::newRow("not found")
            << u"/missing"_s << QString() << u"The update server answered with status 404."_s;
        QTest::newRow("redirect to http")
            << u"/to-http"_s << QString()
            << u"The update feed redirected to an address without HTTPS."_s;
        // The answer is 150 bytes long, 90 of head and 60 of body, and at one byte per 100 ms
        // takes about 15 s. A limit on silence alone would never strike, since bytes keep coming,
        // so the 2 s must bound the whole fetch.
        QTest::newRow("trickling past the time limit")
            << u"/trickle"_s << QString() << u"The update server did not answer in time."_s;
    }
    void fetchOverHttps()
    {
        QFETCH(QString, path);
        QFETCH(QString, version);
        QFETCH(QString, problem);
        const UpdateFeed::Result result = fetch(m_server.request(path));
        // The problem is compared first, so an unexpected failure shows its message in the log and
        // not just an empty version.
        QCOMPARE(result.problem, problem);
        QCOMPARE(result.release ? result.release->version.toString() : QString(), version);
    }

    // Only the authority that the request names is trusted: the machine's own list does
    // not know the test's, so the same server fails the certificate check.
    void untrustedCertificateFails()
    {
        UpdateFeed::Request request = m_server.request(u"/newer"_s);
        request.tls = QSslConfiguration::defaultConfiguration();
        const UpdateFeed::Result result = fetch(request);
        QVERIFY(!result.release);
        // Only the start is fixed; what follows it is printed on failure but not compared.
        QVERIFY2(result.problem.startsWith(u"Couldn't reach the update server: "_s),
                 qPrintable(result.problem));
    }

    void serverThatNeverAnswersIsBounded()
    {
        QTcpServer silent; // takes the connection and says nothing, not even TLS
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        UpdateFeed::Request request = m_server.request(u"/newer"_s);
        // The address stays https and only the port changes, so the client connects and then waits
        // for a TLS answer that never comes.
        request.address.setPort(silent.serverPort());
        request.timeout = 500ms;
        const UpdateFeed::Result result = fetch(request);
        // Proves that the client did connect, so the time limit was reached during the handshake
        // and not for want of a server.
        QVERIFY(silent.hasPendingConnections());
        QCOMPARE(result.problem, u"The update server did not answer in time."_s);
        QVERIFY(!result.release);
    }

    void plainHttpIsRefused()
    {
        // A listening server, so that an attempt over plain HTTP could connect and the refusal
        // must come from the address check.
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        UpdateFeed::Request request = m_server.request(u"/newer"_s);
        request.address = QUrl(u"http://127.0.0.1:%1/newer"_s.arg(plain.serverPort()));
        const UpdateFeed::Result result = fetch(request);
        QCOMPARE(result.problem, u"The update feed must be reached over HTTPS."_s);
        QVERIFY(!plain.waitForNewConnection(100));
    }

    void userCheckShowsWhatItFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("openPage");
        QTest::newRow("newer") << u"/newer"_s << u"Tide Warden 0.10.0 is available"_s
                               << u"You have version 0.4.2. The release page tells what is new "
                                  u"and how to install it."_s
                               << true;
        QTest::newRow("equal") << u"/equal"_s << u"Tide Warden is up to date"_s
                               << u"Version 0.4.2 is the newest version."_s << false;
        QTest::newRow("older") << u"/older"_s << u"Tide Warden is up to date"_s
                               << u"Version 0.4.2 is the newest version."_s << false;
        QTest::newRow("malformed") << u"/malformed"_s << u"Couldn't check for updates"_s
                                   << u"The update feed could not be read."_s << false;
    }
    void userCheckShowsWhatItFound()
    {
        QFETCH(QString, path);
        Freshet::UpdateChecker checker(settingsFor(path, u"user-check.json"_s));
        // The counter runs on across tests and rows, so only the difference tells what this check
        // did.
        const int requestsBefore = m_server.requests;
        checker.checkForUpdates();
        Freshet::UpdateWindow *window = checker.window();
        // No event loop has run since the call, so the window must appear at once, before any
        // answer can arrive.
        QVERIFY(window && window->isVisible());
        QCOMPARE(text(window, u"updateTitle"_s), u"Checking for updates…"_s);

        checker.checkForUpdates(); // while a check runs, asking again starts no second one
        QTRY_VERIFY(text(window, u"updateTitle"_s) != u"Checking for updates…"_s);
        QVERIFY(window->isVisible());
        QTEST(text(window, u"updateTitle"_s), "title");
        QTEST(text(window, u"updateDetail"_s), "detail");
        QTEST(openPageShown(window), "openPage");
        // Lets events still queued run, so that a leftover effect of the second call would show
        // before the count.
        QTest::qWait(0);
        QCOMPARE(m_server.requests, requestsBefore + 1);
    }

    // The user's check brings the window forward once, when it begins; its result then
    // shows in place, while news from a scheduled check comes forward by itself.
    void onlyScheduledNewsBringsTheWindowForward()
    {
        QWidget elsewhere;
        elsewhere.setWindowTitle(u"Another window"_s);
        // Gives the focus to an unrelated window and reports whether it got it. Both halves start
        // from there, so an update window that is active later must have come forward by itself.
        const auto bringForward = [&elsewhere] {
            elsewhere.show();
            elsewhere.raise();
            elsewhere.activateWindow();
            return QTest::qWaitForWindowActive(&elsewhere);
        };

        Freshet::UpdateChecker asked(settingsFor(u"/newer"_s, u"forward-user.json"_s));
        asked.checkForUpdates();
        // Waits until the first activation is over; otherwise it could arrive after the switch to
        // the other window and look like the result coming forward.
        QTRY_COMPARE(QApplication::activeWindow(), asked.window());
        QVERIFY(bringForward());
        QTRY_COMPARE(text(asked.window(), u"updateTitle"_s), u"Tide Warden 0.10.0 is available"_s);
        // The title has changed by now; an activation that came with it gets its chance to take
        // effect before the comparison.
        QTest::qWait(0);
        QCOMPARE(QApplication::activeWindow(), &elsewhere);
        asked.window()->close();

        const QString stateName = u"forward-scheduled.json"_s;
        // The last check is two days old, so with a day between checks the next one is overdue. It
        // has to be written before the checker below is constructed.
        writeState(stateName,
                   {{u"automaticallyChecks"_s, true},
                    {u"lastCheck"_s,
                     QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODateWithMs)}});
        QVERIFY(bringForward());
        // No call starts the check here: constructing the UpdateChecker is enough, while a bare
        // Platform::Updater waits for start().
        Freshet::UpdateChecker scheduled(settingsFor(u"/newer"_s, stateName));
        // The pointer is tested first, as there may be no window until the scheduled check has
        // news.
        QTRY_VERIFY(scheduled.window() && scheduled.window()->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), scheduled.window());
    }

    void releasePageOpensInTheDefaultBrowser()
    {
        Freshet::UpdateChecker checker(settingsFor(u"/newer"_s, u"open-page.json"_s));
        checker.checkForUpdates();
        Freshet::UpdateWindow *window = checker.window();
        QTRY_VERIFY(openPageShown(window));
        // The opener is shared by all tests, so earlier links are dropped before the click is
        // judged.
        m_opener.opened.clear();

        // Saves a picture of the window in each palette to the build folder for people to look at.
        // The test fails only if saving does; the contents are not compared.
        for (const bool dark : {false, true}) {
            QPalette palette =
                dark ? QPalette(QColor(0x2b, 0x2b, 0x2b), QColor(0x1e, 0x1e, 0x1e)) : QPalette();
            if (dark)
                palette.setColor(QPalette::WindowText, Qt::white);
            window->setPalette(palette);
            QVERIFY(window->grab().save(
                QDir(QStringLiteral(QT_TESTCASE_BUILDDIR))
                    .filePath(dark ? u"update-window-dark.png"_s : u"update-window-light.png"_s)));
        }

        // click() runs its handlers before it returns, and the URL handler is in the same thread,
        // so the list can be compared right away.
        window->findChild<QPushButton *>(u"openReleasePage"_s)->click();
        QCOMPARE(m_opener.opened, QList{QUrl(u"https://example.org/releases/0.10.0"_s)});
        QVERIFY(!window->isVisible());
    }

    void automaticSwitchIsKeptInTheUpdatersOwnFile()
    {
        const QString stateName = u"switch.json"_s;
        {
            // The inner block destroys the first updater before the second one is made, so the
            // switch can only have come through the file. With no file yet, automatic checks are
            // on.
            Platform::Updater updater(settingsFor(u"/equal"_s, stateName));
            QVERIFY(updater.automaticallyChecks());
            updater.setAutomaticallyChecks(false);
            QVERIFY(!updater.automaticallyChecks());
        }
        Platform::Updater reopened(settingsFor(u"/equal"_s, stateName));
        QVERIFY(!reopened.automaticallyChecks());
        // With the switch off, start() plans nothing. Turning it on after the start must plan a
        // check at once, without a second start().
        reopened.start();
        QVERIFY(!reopened.nextScheduledCheck().isValid());
        reopened.setAutomaticallyChecks(true);
        QVERIFY(reopened.nextScheduledCheck().isValid());
    }

    // A scheduled check speaks up only when it found a newer version.
    void scheduledCheckShowsOnlyANewerVersion_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("shown");
        QTest::newRow("newer") << u"/newer"_s << true;
        QTest::newRow("equal") << u"/equal"_s << false;
        QTest::newRow("failing") << u"/malformed"_s << false;
    }
    void scheduledCheckShowsOnlyANewerVersion()
    {
        QFETCH(QString, path);
        QFETCH(bool, shown);
        const QString stateName =
            u"scheduled-%1.json"_s.arg(QLatin1StringView(QTest::currentDataTag()));
        // Places the last check 24 h ago less 200 ms, so the next falls due about 200 ms from now.
        // That exercises the timer rather than a check already overdue at the start.
        const QDateTime dueSoon = QDateTime::currentDateTimeUtc().addDays(-1).addMSecs(200);
        writeState(stateName, {{u"automaticallyChecks"_s, true},
                               {u"lastCheck"_s, dueSoon.toString(Qt::ISODateWithMs)}});
        Platform::Updater updater(settingsFor(path, stateName));
        // The spies must exist before start(), or a signal sent early would be missed.
        QSignalSpy finished(&updater, &Platform::Updater::checkFinished);
        QSignalSpy ready(&updater, &Platform::Updater::resultReady);
        const int requestsBefore = m_server.requests;
        updater.start();
        // checkFinished comes for the failing and the up-to-date row as well, so it marks the end
        // of each check; only then does a count of zero for resultReady mean something.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_server.requests, requestsBefore + 1);
        QCOMPARE(ready.size(), shown ? 1 : 0);
        if (shown) {
            const auto result = ready.first().at(0).value<UpdateFeed::Result>();
            QVERIFY(result.release);
            QCOMPARE(result.release->version, QVersionNumber(0, 10, 0));
            QCOMPARE(ready.first().at(1).toBool(), false); // not the user's check
        }

        // The next one is a day after this check, also for a new updater on the same file.
        const QDateTime next = updater.nextScheduledCheck();
        // The range of 23 to 24 hours leaves room for the time the test itself takes. It holds for
        // the failing row too: a failed check also waits a day and is not retried soon.
        QVERIFY(next > QDateTime::currentDateTimeUtc().addSecs(23 * 3600));
        QVERIFY(next <= QDateTime::currentDateTimeUtc().addDays(1));
        Platform::Updater later(settingsFor(path, stateName));
        later.start();
        // Compared to the millisecond, so the stored time must keep that precision, and starting
        // must neither check again nor move the plan.
        QCOMPARE(later.nextScheduledCheck(), next);
    }

    // With no state file there is no last check, so the first one is due as soon as the updater
    // starts.
    void firstStartChecksAtOnce()
    {
        Platform::Updater updater(settingsFor(u"/equal"_s, u"first-start.json"_s));
        QVERIFY(!updater.nextScheduledCheck().isValid()); // not started yet
        QSignalSpy finished(&updater, &Platform::Updater::checkFinished);
        QSignalSpy ready(&updater, &Platform::Updater::resultReady);
        updater.start();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(ready.isEmpty()); // up to date: nothing to show
    }

    // A build without a feed address never fetches and says so when asked.
    void testBuildHasUpdatesOff()
    {
        Platform::UpdaterSettings settings = settingsFor(u"/newer"_s, u"off.json"_s);
        settings.feed.address.clear();
        const int requestsBefore = m_server.requests;
        Freshet::UpdateChecker checker(settings);
        QVERIFY(!checker.isEnabled());
        checker.checkForUpdates();
        QWidget *window = nullptr;
        // Searches the application's windows instead of asking the checker. Name, visibility and
        // title must all match, so another update window does not count.
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->objectName() == u"updateWindow"_s && topLevel->isVisible() &&
                text(topLevel, u"updateTitle"_s) == u"Updates are off in test builds"_s)
                window = topLevel;
        }
        QVERIFY(window);
        QVERIFY(!openPageShown(window));
        // The switch still has to work while updates are off, and using it must not cause a
        // request.
        checker.setAutomaticallyChecks(false);
        QVERIFY(!checker.automaticallyChecks());
        QCOMPARE(m_server.requests, requestsBefore);
    }

    // This build's checker, a test build, keeps its file where it is told and writes nothing
    // else.
    void thisBuildKeepsItsFileWhereItIsTold()
    {
        // A folder of its own, so that the listing at the end shows only what this checker wrote.
        const QDir folder(m_folder.filePath(u"this-build"_s));
        QVERIFY(QDir().mkpath(folder.path()));
        Freshet::UpdateChecker checker(
            Freshet::UpdateChecker::thisBuild(folder.filePath(u"state.json"_s)));
        QVERIFY(!checker.isEnabled());
        // Flips the current value, whatever it is, so that there is a real change to store.
        checker.setAutomaticallyChecks(!checker.automaticallyChecks());
        QCOMPARE(folder.entryList(QDir::Files), QStringList{u"state.json"_s});
    }
};

int main(int argc, char **argv)
{
    // Must come before the QApplication, which chooses its platform plugin on construction. The
    // offscreen plugin lets the window tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(u"tidewarden"_s);
    UpdaterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updater.moc"
