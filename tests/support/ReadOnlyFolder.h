#pragma once

// A folder that the calling thread cannot write into while the object lives: mode 0500 and,
// for a process running as root, without CAP_DAC_OVERRIDE in the thread's effective set (root
// passes every permission check while it holds it). When the object goes, the folder is
// writable again (0700) and the capability is back.

#include <QString>

#include <linux/capability.h>

class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Empty when a file cannot be made in the folder; else why it can.
    QString error() const { return m_error; }
    // Mode 0700 or 0500 again; the capability stays dropped.
    bool setWritable(bool writable);

private:
    QString m_path;
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
    QString m_error;
};
