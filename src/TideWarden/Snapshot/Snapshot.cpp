#include "Snapshot.h"

namespace TideWarden::Snapshot {

std::optional<QString> outputDirectory(const QStringList &arguments)
{
    const qsizetype flag = arguments.indexOf(QStringLiteral("--snapshot"));
    if (flag < 0 || flag + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(flag + 1);
}

} // namespace TideWarden::Snapshot
