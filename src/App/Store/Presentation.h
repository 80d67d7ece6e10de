#pragma once

// How the panel and the status item word and pace what the store holds: pure rules over one
// listener, the settings and the time, kept apart from the store so that they can be read
// and tested on their own.

#include "Models.h"
#include "SettingsTypes.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace TideWarden {
struct SettingsData;
}

namespace TideWarden::Presentation {

// The user's name for the port, else the project's, the container's or the service's.
QString displayName(const TideWardenKit::ListeningPort &listener, const SettingsData &settings);
std::optional<QString> badge(const TideWardenKit::ListeningPort &listener,
                             const SettingsData &settings);
// A project server running for longer than the settings allow.
bool isStale(const TideWardenKit::ListeningPort &listener, const SettingsData &settings,
             const QDateTime &now);
QString uptimeText(const TideWardenKit::ListeningPort &listener, const SettingsData &settings,
                   const QDateTime &now);
// The path with the home folder written as "~": /home/ann/code/shop is ~/code/shop.
QString abbreviatingHome(const QString &path);
// The project root with the home folder written as "~".
std::optional<QString> folderLabel(const TideWardenKit::ListeningPort &listener);

// How one turn of the poll loop goes for a refresh mode and panel state.
struct Cadence
{
    bool refreshes = true;
    double sleepSeconds = 0;
    friend bool operator==(const Cadence &, const Cadence &) = default;
};
Cadence pollCadence(RefreshMode mode, bool panelShown);

} // namespace TideWarden::Presentation
