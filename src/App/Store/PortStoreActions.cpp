// The actions on one listener besides stopping it: its address in a browser or on the
// clipboard, hiding and pinning, and its project folder in the file manager, an editor
// or a terminal. Paths and addresses reach other programs only as single arguments or
// D-Bus values, never through a shell.

#include "PortStore.h"

#include "DesktopLauncher.h"
#include "FileManager.h"

#include <QClipboard>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

using namespace Qt::StringLiterals;
namespace DesktopLauncher = TideWarden::Platform::DesktopLauncher;

namespace TideWarden {

namespace {

// A project root is listed with every scan, so the listing stops after this many names; a
// certificate further down is not seen.
constexpr int certListingLimit = 2048;

QString loopbackAddress(const TideWardenKit::ListeningPort &listener)
{
    return u"127.0.0.1:"_s + QString::number(listener.port);
}

void copy(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace

bool PortStore::hasLocalCert(const QString &folder)
{
    // An empty path would list the program's own current folder.
    if (folder.isEmpty())
        return false;
    QDirIterator names(folder,
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (int seen = 0; seen < certListingLimit && names.hasNext(); ++seen) {
        names.next();
        const QString name = names.fileName();
        if (name.endsWith(u"-key.pem"_s) || name == u"localhost.pem")
            return true;
    }
    return false;
}

QSet<QString> PortStore::certifiedRoots(const QList<ListeningPort> &listeners)
{
    QSet<QString> roots;
    for (const ListeningPort &listener : listeners) {
        if (listener.project)
            roots.insert(listener.project->root);
    }
    QSet<QString> certified;
    for (const QString &root : std::as_const(roots)) {
        if (hasLocalCert(root))
            certified.insert(root);
    }
    return certified;
}

std::optional<QUrl> PortStore::url(const ListeningPort &listener) const
{
    const SettingsData &data = m_settings.data();
    const bool https =
        data.useHTTPS && (listener.port == 443 || listener.port == 8443 ||
                          (listener.project && m_certifiedRoots.contains(listener.project->root)));
    // Built from its parts: nothing of the listener but its port number goes in.
    QUrl address;
    address.setScheme(https ? u"https"_s : u"http"_s);
    address.setHost(data.host == AddressHost::loopbackIP ? u"127.0.0.1"_s : u"localhost"_s);
    address.setPort(listener.port);
    return address.isValid() ? std::optional(address) : std::nullopt;
}

std::optional<QString> PortStore::projectFolder(const ListeningPort &listener) const
{
    std::optional<QString> folder;
    if (listener.project && !listener.project->root.isEmpty())
        folder = listener.project->root;
    else
        folder = listener.workingDirectory;
    // An empty or relative path would name this program's own folder, and a folder that
    // has gone cannot be opened: only an existing directory counts.
    if (!folder || !QDir::isAbsolutePath(*folder) || !QFileInfo(*folder).isDir())
        return std::nullopt;
    return folder;
}

bool PortStore::canOpenProject(const ListeningPort &listener) const
{
    return projectFolder(listener).has_value();
}

void PortStore::open(const ListeningPort &listener)
{
    const auto address = url(listener);
    if (!address)
        return;
    const auto &browser = m_settings.data().browserBundleID;
    if (!browser || !DesktopLauncher::open(*browser, *address))
        DesktopLauncher::openWithDefault(*address);
}

void PortStore::copyURL(const ListeningPort &listener)
{
    QString text = loopbackAddress(listener);
    if (listener.isLikelyHTTP()) {
        const auto address = url(listener);
        text = address ? address->toString() : QString();
    }
    copy(text);
    showToast(u"Copied "_s + text);
}

void PortStore::copyAddress(const ListeningPort &listener)
{
    const QString text = loopbackAddress(listener);
    copy(text);
    showToast(u"Copied "_s + text);
}

void PortStore::copyPID(const ListeningPort &listener)
{
    const QString text = QString::number(listener.pid);
    copy(text);
    showToast(u"Copied pid "_s + text);
}

void PortStore::hide(const ListeningPort &listener)
{
    const auto rule = TideWardenKit::HiddenRule::create(listener.port, std::nullopt,
                                                        listener.processName, u"Hidden by you"_s);
    m_settings.update([&rule](SettingsData &data) { data.hidden.append(rule); });
    showToast(u"Hid :"_s + QString::number(listener.port), [store = QPointer(this), id = rule.id] {
        if (!store)
            return;
        store->m_settings.update([id](SettingsData &data) {
            data.hidden.removeIf(
                [id](const TideWardenKit::HiddenRule &rule) { return rule.id == id; });
        });
    });
    if (m_route.detailID() == listener.id())
        setRoute(Route::list());
}

void PortStore::togglePin(const ListeningPort &listener)
{
    const QString key = QString::number(listener.port);
    m_settings.update([&key](SettingsData &data) {
        if (!data.pinned.removeOne(key))
            data.pinned.append(key);
    });
}

void PortStore::reveal(const ListeningPort &listener)
{
    if (const auto folder = projectFolder(listener))
        Platform::FileManager::reveal(*folder);
}

void PortStore::openInEditor(const ListeningPort &listener)
{
    const auto folder = projectFolder(listener);
    if (!folder)
        return;
    std::optional<QString> editor = m_settings.data().editorBundleID;
    if (!editor) {
        const QList<AppChoice> installed = AppCatalog::installed(AppCatalog::editors());
        if (!installed.isEmpty())
            editor = installed.front().bundleID;
    }
    const QUrl target = QUrl::fromLocalFile(*folder);
    if (!editor || !DesktopLauncher::open(*editor, target))
        DesktopLauncher::openWithDefault(target);
}

void PortStore::openTerminal(const ListeningPort &listener)
{
    const auto folder = projectFolder(listener);
    if (!folder)
        return;
    // The chosen terminal, else the first installed one the settings offer, else the
    // system's own choice; nothing when there is none at all.
    if (const auto &chosen = m_settings.data().terminalBundleID;
        chosen && DesktopLauncher::openTerminal(*chosen, *folder))
        return;
    for (const AppChoice &terminal : AppCatalog::installed(AppCatalog::terminals())) {
        if (DesktopLauncher::openTerminal(terminal.bundleID, *folder))
            return;
    }
    DesktopLauncher::openDefaultTerminal(*folder);
}

} // namespace TideWarden
