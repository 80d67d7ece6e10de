#pragma once

// Shows a folder in the desktop's file manager through the freedesktop FileManager1
// interface on the session bus. The call does not wait: the reply comes back on the
// event loop, and where no file manager answers, the folder is opened with its default
// handler instead.

#include <QString>

namespace TideWarden::Platform::FileManager {

// Opens a file manager window on `folder`'s parent with `folder` selected.
void reveal(const QString &folder);

} // namespace TideWarden::Platform::FileManager
