/*
 * Turns form text and saved lists into new values without touching the settings or any widget. The
 * entry functions return an empty optional to refuse the input; otherwise the list editors return
 * a changed copy and leave the caller's list as it was. The picker functions pair stored values
 * with titles, and appOptions and appSelection have to agree, since the value one selects must be
 * among the options the other builds.
 */
#include "SettingsForms.h"

#include "PortNumber.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow::Forms {

using TideWardenKit::trimmedBlanks;

namespace {

// A port typed into a form, blanks at its ends ignored.
std::optional<quint16> typedPort(QStringView text)
{
    return TideWardenKit::PortNumber::parse(text, {.trimBlanks = true});
}

} // namespace

std::optional<TideWardenKit::HiddenRule> hiddenRuleEntry(const QStringList &values)
{
    if (values.size() != 3)
        return std::nullopt;
    QList<quint16> ports;
    // Splitting twice accepts either dash: "8000-8010" parts in the outer loop, "8000–8010" in the
    // inner one. "80-" leaves an empty piece that yields no port, so it counts as the single port
    // 80.
    for (QStringView piece : QStringView(values[0]).split(QChar(u'-'))) {
        for (QStringView part : piece.split(QChar(u'–'))) {
            if (const auto port = typedPort(part))
                ports.append(*port);
        }
    }
    if (ports.isEmpty() || ports.size() > 2)
        return std::nullopt;
    // With a single port, front and back are the same element, so the range starts and ends on it;
    // 9000-8000 becomes 8000 to 9000.
    const quint16 lower = std::min(ports.front(), ports.back());
    const quint16 upper = std::max(ports.front(), ports.back());
    const QString reason = values[2].isEmpty() ? u"Hidden by you"_s : values[2];
    return TideWardenKit::HiddenRule::create(lower, upper, trimmedBlanks(values[1]).toString(),
                                             reason);
}

std::optional<QList<CustomName>> withCustomName(const QList<CustomName> &names,
                                                const QStringList &values)
{
    if (values.size() != 2)
        return std::nullopt;
    const auto port = typedPort(values[0]);
    if (!port || values[1].isEmpty())
        return std::nullopt;
    // Leaving out each entry of this port before appending keeps one name per port, even if the
    // old list held duplicates.
    QList<CustomName> result;
    for (const CustomName &entry : names) {
        if (entry.port != *port)
            result.append(entry);
    }
    CustomName entry;
    entry.port = *port;
    entry.name = values[1];
    result.append(entry);
    return result;
}

std::optional<QList<MarkerFile>> withMarker(const QList<MarkerFile> &markers, const QString &value)
{
    // Trimming comes before the checks, so a name of blanks alone is refused as empty and " .git "
    // matches a listed ".git".
    const QString name = trimmedBlanks(value).toString();
    if (name.isEmpty() || name.contains(u'/') || name == "."_L1 || name == ".."_L1)
        return std::nullopt;
    const bool listed = std::any_of(markers.begin(), markers.end(),
                                    [&](const MarkerFile &marker) { return marker.name == name; });
    if (listed)
        return std::nullopt;
    QList<MarkerFile> result = markers;
    result.append({name, true});
    return result;
}

std::optional<QList<quint16>> withWatchedPort(const QList<quint16> &ports, QStringView text)
{
    const auto port = typedPort(text);
    // Zero fits the port type, so it needs its own test besides the failed parse.
    if (!port || *port == 0 || ports.contains(*port))
        return std::nullopt;
    QList<quint16> result = ports;
    result.append(*port);
    std::sort(result.begin(), result.end());
    return result;
}

QString runningText(const QString &folder, const QList<TideWardenKit::ListeningPort> &ports)
{
    // The closing slash stops "/src/app" from matching "/src/app2", and a folder that already ends
    // in one does not get a second.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    // A set of process ids counts a process once, however many ports it listens on.
    QSet<TideWardenKit::Pid> pids;
    for (const TideWardenKit::ListeningPort &listener : ports) {
        if (!listener.project)
            continue;
        const QString &root = listener.project->root;
        if (root == folder || root.startsWith(prefix))
            pids.insert(listener.pid);
    }
    return pids.isEmpty() ? u"none running"_s : u"%1 running"_s.arg(pids.size());
}

QList<Option<QString>> appOptions(const QList<AppChoice> &installed,
                                  const std::optional<QString> &current)
{
    QList<Option<QString>> options;
    for (const AppChoice &choice : installed)
        options.append({choice.bundleID, choice.name});
    // Without a saved id this comparison is false for every option, so the test of current below
    // must come first to guard the dereference.
    const bool currentListed =
        std::any_of(options.begin(), options.end(),
                    [&](const Option<QString> &option) { return option.value == current; });
    if (current && !currentListed)
        options.append({*current, *current});
    // Reached with an empty list only when nothing is installed and nothing is saved; the value is
    // the one appSelection returns in that case.
    if (options.isEmpty())
        options.append({QString(), u"None found"_s});
    return options;
}

QString appSelection(const QList<AppChoice> &installed, const std::optional<QString> &current)
{
    // A saved id wins even when its application is not installed, and appOptions adds an entry for
    // it, titled with the id.
    if (current)
        return *current;
    return installed.isEmpty() ? QString() : installed.front().bundleID;
}

QList<Option<QString>> browserOptions(const std::optional<QString> &defaultName,
                                      const QList<AppChoice> &installed)
{
    // The default entry is always present and first, so this list needs no placeholder when no
    // browser is found.
    QList<Option<QString>> options{
        {QString(), u"Default Browser (%1)"_s.arg(defaultName.value_or(u"Browser"_s))}};
    for (const AppChoice &choice : installed)
        options.append({choice.bundleID, choice.name});
    return options;
}

} // namespace TideWarden::SettingsWindow::Forms
