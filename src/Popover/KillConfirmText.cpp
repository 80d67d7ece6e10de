#include "KillConfirmText.h"

#include "Formatting.h"

using namespace Qt::StringLiterals;

namespace TideWarden::Popover::KillConfirmText {

namespace {

namespace Format = TideWardenKit::Format;

// The most of a name the card shows: its title and description wrap, and a few lines are
// enough to recognise a name, while the card must fit in the panel.
constexpr qsizetype shownNameLength = 100;

// The most ports the description names one by one.
constexpr qsizetype namedPorts = 10;

std::optional<TideWardenKit::ListeningPort> listenerOf(const PortStore &store,
                                                       const KillRequest &request)
{
    if (request.kind() != KillRequest::Kind::single)
        return std::nullopt;
    return store.port(request.id());
}

} // namespace

QString title(const PortStore &store, const KillRequest &request)
{
    if (request.kind() == KillRequest::Kind::all)
        return u"Kill all %1 dev servers?"_s.arg(store.devServers().size());
    const auto listener = listenerOf(store, request);
    if (!listener)
        return u"Kill process?"_s;
    return u"Kill \u201C"_s + Format::isolated(listener->processName, shownNameLength) +
           u"\u201D on port "_s + QString::number(listener->port) + u'?';
}

QString Description::html() const
{
    return lead.toHtmlEscaped() + u"<b>"_s + name.toHtmlEscaped() + u"</b>"_s +
           tail.toHtmlEscaped();
}

Description description(const PortStore &store, const KillRequest &request)
{
    if (request.kind() == KillRequest::Kind::all)
        return {u"This stops every project server Tide Warden can see. You can undo right after."_s,
                {},
                {}};
    const auto listener = listenerOf(store, request);
    if (!listener)
        return {};
    QString lead = u"This stops the "_s;
    if (listener->category() == TideWardenKit::PortCategory::project) {
        if (listener->framework)
            lead += *listener->framework + u' ';
        lead += u"dev server for "_s;
    }
    return {lead, Format::isolated(store.displayName(*listener), shownNameLength),
            u" (pid "_s + QString::number(listener->pid) + u") and frees "_s +
                freedPorts(listener->allPorts()) + u'.'};
}

QString freedPorts(const QList<TideWardenKit::Port> &ports)
{
    if (ports.size() <= 1)
        return u"port "_s + (ports.isEmpty() ? QString() : QString::number(ports.first()));
    // A process may hold thousands of ports; the card names a few and counts the rest, so
    // that it keeps to the panel with its buttons in reach.
    const qsizetype named = ports.size() > namedPorts ? namedPorts : ports.size() - 1;
    QStringList numbers;
    for (qsizetype i = 0; i < named; ++i)
        numbers.append(QString::number(ports[i]));
    const QString last = ports.size() > namedPorts
                             ? QString::number(ports.size() - named) + u" more"_s
                             : QString::number(ports.last());
    return u"ports "_s + numbers.join(u", "_s) + u" and "_s + last;
}

QString footnote(KillSignal signal, qint64 forceKillAfter)
{
    const QString delay = forceKillAfter == 0 ? u"never"_s : u"after %1 s"_s.arg(forceKillAfter);
    return u"Sends %1, then SIGKILL %2"_s.arg(signalName(signal), delay);
}

bool offersSkipToggle(const PortStore &store, const KillRequest &request)
{
    const auto listener = listenerOf(store, request);
    return !listener || listener->category() != TideWardenKit::PortCategory::service;
}

} // namespace TideWarden::Popover::KillConfirmText
