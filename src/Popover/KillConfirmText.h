#pragma once

// The texts of the kill confirmation card for a pending request, read afresh from the store
// and the settings each time, so that a rescan while the card is open shows at once.

#include "PortStore.h"

#include <QString>

namespace TideWarden::Popover::KillConfirmText {

// “Kill “node” on port 3000?”, “Kill process?” once the listener has gone, or
// “Kill all 2 dev servers?”.
QString title(const PortStore &store, const KillRequest &request);

// The description in three runs, the middle one drawn bold.
struct Description
{
    QString lead;
    QString name;
    QString tail;

    QString plainText() const { return lead + name + tail; }
    // Rich text for a label: each run escaped, the name in bold.
    QString html() const;
    friend bool operator==(const Description &, const Description &) = default;
};
Description description(const PortStore &store, const KillRequest &request);

// "port 3000", "ports 3000 and 3001", "ports 3000, 3001 and 9229"; beyond ten ports the
// first ten and a count of the rest: "ports 3000, …, 3009 and 2990 more".
QString freedPorts(const QList<TideWardenKit::Port> &ports);

// "Sends SIGTERM, then SIGKILL after 5 s".
QString footnote(KillSignal signal, qint64 forceKillAfter);

// The "don't ask again" choice concerns development servers only: it is off for a service.
bool offersSkipToggle(const PortStore &store, const KillRequest &request);

} // namespace TideWarden::Popover::KillConfirmText
