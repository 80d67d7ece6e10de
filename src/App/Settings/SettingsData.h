#pragma once

// The application's whole persisted state: one plain value with a default for every
// field, stored as one compact JSON object in settings.v1.json in the per-user config
// folder (~/.config/tidewarden for the application). The "v1" is the format's version;
// a document written before a field existed lacks its member, and loading supplies the
// field's default.

#include "SettingsTypes.h"

#include "FilterRules.h"

#include <QJsonObject>

namespace TideWarden {

struct SettingsData
{
    bool launchAtLogin = true;
    std::optional<HotKeyCombo> hotKey = HotKeyCombo::defaultShortcut();
    MenuBarMode menuBarMode = MenuBarMode::iconAndCount;
    bool badgeOnConflict = true;
    std::optional<QString> browserBundleID; // none: the desktop's default browser
    AddressHost host = AddressHost::localhost;
    bool useHTTPS = true;
    bool askBeforeKill = true;
    bool skipConfirmForDevServers = false;
    KillSignal signal = KillSignal::term;
    qint64 forceKillAfter = 5; // seconds; 0 = never
    bool killChildren = true;
    RefreshMode refresh = RefreshMode::live;
    bool onlyMine = true;
    bool showServices = true;
    bool showSystem = false;
    bool mergeSockets = true;
    // Any integer may be stored; the holder clamps the range when it builds the filter.
    qint64 portMin = 1024;
    qint64 portMax = 65535;
    QList<TideWardenKit::HiddenRule> hidden = TideWardenKit::HiddenRule::defaults();
    QList<CustomName> customNames;
    QStringList pinned; // port numbers in decimal
    QStringList projectFolders;
    bool detectFromWorkingDirectory = true;
    QList<MarkerFile> markers = defaultMarkers();
    bool showFrameworkBadges = true;
    bool dockerCompose = true;
    bool showGitBranch = true;
    std::optional<QString> editorBundleID;
    std::optional<QString> terminalBundleID;
    QList<quint16> watchedPorts{3000, 5173, 8000, 8080};
    bool notifyTaken = true;
    bool notifyStart = false;
    bool notifyStop = true;
    bool notifyNewDev = false;
    qint64 staleAfterHours = 8; // 0 = never
    bool offerKillOnSleep = false;
    NotificationStyle notificationStyle = NotificationStyle::banner;
    bool playSound = false;
    bool hasOnboarded = false;
    // Stored and carried through every save; nothing reads or changes them.
    bool checkUpdates = true;
    bool betaUpdates = false;
    // Seconds since 2001-01-01 00:00:00 UTC, kept as the stored number so that no digit
    // of it is lost to a conversion.
    std::optional<double> lastUpdateCheck;

    // The engine's default marker names in order, each switched on unless it is one of
    // the default-disabled ones.
    static QList<MarkerFile> defaultMarkers();

    // The stored document merged over the defaults at the top level; the defaults alone
    // when there is none or it does not decode. Writes nothing.
    static SettingsData load();
    enum class Saved {
        written,
        unencodable, // a member cannot be written: nothing is, and nothing is reported
        refused,     // the folder cannot be made or written, or the entry in the way moved
    };
    // Writes the whole document atomically. Anything in its place that is not a loadable
    // document (also a folder or a link to one) is first moved aside to the first free name
    // of settings.v1.json.bad, .bad.1, .bad.2 and so on. When the save is refused, the
    // stored document stays as it was.
    Saved save() const;
    static QString storagePath();

    // Absent when a member cannot be written.
    std::optional<QJsonObject> toJson() const;
    // Strict: every non-optional member present with its JSON type, enumeration names
    // exact, numbers whole and in range, every list element complete. Unknown members
    // are ignored.
    static std::optional<SettingsData> fromJson(const QJsonObject &object);
};

} // namespace TideWarden
