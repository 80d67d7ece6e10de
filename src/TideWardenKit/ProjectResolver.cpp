#include "ProjectResolver.h"

#include <algorithm>

namespace TideWardenKit::ProjectResolver {

namespace {

bool startsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char *prefix) { return text.startsWith(QLatin1String(prefix)); });
}

bool equalsAny(const QString &text, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char *name) { return text == QLatin1String(name); });
}

} // namespace

std::optional<Protection> protection(const QString &processName, const QString &executablePath,
                                     Port)
{
    if (processName == QLatin1String("ControlCenter") ||
        executablePath.contains(QLatin1String("ControlCenter")))
        return Protection(QStringLiteral("AirPlay Receiver"),
                          QStringLiteral("The system uses this port. Turn off AirPlay Receiver in "
                                         "system settings → General → AirDrop & Handoff."));
    if (startsWithAny(executablePath,
                      {"/System/", "/usr/libexec/", "/usr/lib/systemd/", "/lib/systemd/"}) ||
        equalsAny(processName, {"launchd", "rapportd", "systemd", "init"}))
        return Protection(QStringLiteral("System process"),
                          QStringLiteral("This belongs to the system and is restarted automatically."));
    return std::nullopt;
}

} // namespace TideWardenKit::ProjectResolver
