#pragma once

// Which scanned listeners the user sees. A HiddenRule hides a port range, for every
// process or for processes whose name contains a text; the built-in system rules hide
// listeners of the operating system that nobody wants in the list. FilterRules bundles
// the rules with the switches for services, system listeners and the visible port range.

#include "Models.h"

#include <QJsonObject>
#include <QSet>
#include <QUuid>

namespace TideWardenKit {

struct HiddenRule
{
    QUuid id = QUuid::createUuid();
    Port lower = 0;
    Port upper = 0;  // inclusive; a rule whose upper is below its lower hides no port
    QString process; // empty: every process; else a case-insensitive part of the name
    QString reason;
    bool isSystem = false; // a built-in rule, overridden by FilterRules::showSystem

    // A rule with a fresh identifier; without `upper` it covers the port `lower` alone.
    static HiddenRule create(Port lower, std::optional<Port> upper, QString process, QString reason,
                             bool isSystem = false);
    // The built-in system rules, built once per run.
    static const QList<HiddenRule> &defaults();

    // "631" for a single port, else "lower–upper" in the stored order.
    QString portLabel() const;
    // Port in range and process name matching; `isSystem` plays no part.
    bool matches(const ListeningPort &listener) const;

    // Every key is written and every key is required when read: "id" (upper-case UUID
    // text), "lower", "upper" (integers 0 to 65535), "process", "reason" (strings) and
    // "isSystem" (boolean). Other keys are ignored.
    QJsonObject toJson() const;
    // Absent on a decoding error, which is then described in `error` when given.
    static std::optional<HiddenRule> fromJson(const QJsonValue &value, QString *error = nullptr);

    friend bool operator==(const HiddenRule &, const HiddenRule &) = default;
};
size_t qHash(const HiddenRule &rule, size_t seed = 0);

struct FilterRules
{
    bool showServices = true;
    bool showSystem = false; // also switches the system rules off
    Port portMin = 1024;
    Port portMax = 65535;
    QList<HiddenRule> hidden = HiddenRule::defaults();

    // Process names that count as system listeners, compared whole and case-sensitively.
    static const QSet<QString> &systemNames();
    // A protected listener, or one whose process name is a system name.
    static bool isSystem(const ListeningPort &listener);

    // Services, then system listeners, then the rules in order, then the port range.
    bool isVisible(const ListeningPort &listener) const;
};

} // namespace TideWardenKit
