/*
 * Lowers capability and mode, then tests the result by trying to create a file; the destructor
 * must run on the same thread, since capset acts on the caller alone.
 */
#include "ReadOnlyFolder.h"

#include <QFile>

#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

ReadOnlyFolder::ReadOnlyFolder(const QString &path) : m_path(path)
{
    if (syscall(SYS_capget, &m_header, m_saved) == 0) {
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // The permitted set keeps the bit, which is what lets the destructor raise it again.
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        m_dropped = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    if (!setWritable(false)) {
        m_error = u"cannot change the mode of %1"_s.arg(path);
        return;
    }
    // Success here is a failed open.
    QFile probe(path + u"/probe"_s);
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        m_error = u"this process may write into a read-only folder (CAP_DAC_OVERRIDE cannot be "
                  u"dropped)"_s;
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    setWritable(true);
    if (m_dropped)
        syscall(SYS_capset, &m_header, m_saved);
}

bool ReadOnlyFolder::setWritable(bool writable)
{
    // Owner execute stays in both modes, so entries remain reachable.
    QFile::Permissions mode = QFile::ReadOwner | QFile::ExeOwner;
    if (writable)
        mode |= QFile::WriteOwner;
    return QFile::setPermissions(m_path, mode);
}
