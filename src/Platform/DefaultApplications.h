#pragma once

// The desktop's default application for a content type, as the XDG MIME applications
// rules choose it: the [Default Applications] groups of the mimeapps.list files, the
// current desktop's own lists before the common ones, the user's configuration before the
// system's, and within one list the first installed application. Nothing is cached.

#include <QString>

#include <optional>

namespace TideWarden::Platform::DefaultApplications {

// The desktop entry id of the default application for `mimeType` (for example
// "x-scheme-handler/https"), absent when no list names an installed one.
std::optional<QString> forType(const QString &mimeType);

// The name the default web browser's entry gives itself, absent when none is set.
std::optional<QString> browserName();

} // namespace TideWarden::Platform::DefaultApplications
