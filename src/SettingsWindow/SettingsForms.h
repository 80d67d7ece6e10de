#pragma once

// What the settings tabs make of typed text and of the lists they edit: port numbers, the
// add forms' entries with their refusals, the watched-port list, the running count of a
// project folder and the options of the application pickers. Plain functions over plain
// values, so the tabs only wire them to their controls.

#include "SettingsData.h"

#include "Models.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace TideWarden::SettingsWindow::Forms {

// One item of a menu or a segmented control: the value it stands for and its title.
template <typename T> struct Option
{
    T value;
    QString title;

    friend bool operator==(const Option &, const Option &) = default;
};

// The hidden-port form (port or range, process, reason). The first text is split at
// hyphens and en dashes; pieces that are not port numbers are dropped, and one or two
// must remain. A range typed high to low is stored low to high.
std::optional<TideWardenKit::HiddenRule> hiddenRuleEntry(const QStringList &values);

// The custom-name form (port, shown as): the list with any earlier name of that port
// replaced by the new one at the end.
std::optional<QList<CustomName>> withCustomName(const QList<CustomName> &names,
                                                const QStringList &values);

// The marker form: the list with the new marker, switched on, at the end. Refused: an
// empty name, one with "/", "." or ".." (they name folders), and a name already listed.
std::optional<QList<MarkerFile>> withMarker(const QList<MarkerFile> &markers, const QString &value);

// The watched ports with the port typed in `text` added and the list sorted; absent when
// the text names no port from 1 to 65535 or the port is already watched.
std::optional<QList<quint16>> withWatchedPort(const QList<quint16> &ports, QStringView text);

// "none running" or "N running": the processes whose project lies in `folder` or below.
QString runningText(const QString &folder, const QList<TideWardenKit::ListeningPort> &ports);

// The editor or terminal picker: the installed candidates, then a saved id that is not
// among them, or the single option "None found".
QList<Option<QString>> appOptions(const QList<AppChoice> &installed,
                                  const std::optional<QString> &current);
// The value the editor or terminal picker shows: the saved id, else the first installed
// candidate's, else "".
QString appSelection(const QList<AppChoice> &installed, const std::optional<QString> &current);

// The "Open in" picker: the default browser under the empty value, then the installed
// browsers. `defaultName` is the default browser's name, absent when none is set.
QList<Option<QString>> browserOptions(const std::optional<QString> &defaultName,
                                      const QList<AppChoice> &installed);

} // namespace TideWarden::SettingsWindow::Forms
