/*
 * Starts weston in a temporary runtime folder and polls its log and socket until both it and its
 * XWayland can be reached. The constructor leaves either an error or a socket path with a display
 * name, and the window queries then use that socket. They parse the scene graph that weston-debug
 * prints, asking afresh on each call.
 */
#include "NestedWeston.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

constexpr int startTimeoutMs = 30'000;

QProcessEnvironment clientEnvironment(const QString &socket)
{
    // The socket's whole path makes the client ignore XDG_RUNTIME_DIR, which still names this
    // process's own folder here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"WAYLAND_DISPLAY"_s, socket);
    return environment;
}

} // namespace

NestedWeston::NestedWeston(QSize size)
{
    if (!m_runtime.isValid()) {
        m_error = u"no runtime folder for weston"_s;
        return;
    }
    const QString weston = u"weston"_s;
    // Never idle, so that no screen lock comes over the windows.
    const QString config = m_runtime.filePath(u"weston.ini"_s);
    QFile ini(config);
    if (!ini.open(QIODevice::WriteOnly)) {
        m_error = u"cannot write %1"_s.arg(config);
        return;
    }
    ini.write("[core]\nidle-time=0\n[shell]\nlocking=false\n");
    // Closing flushes the buffered text, so the file is complete before weston reads it.
    ini.close();
    const QString log = m_runtime.filePath(u"weston.log"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Weston creates its socket in this folder, which is where the wait below looks for it.
    environment.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
    environment.remove(u"WAYLAND_DISPLAY"_s);
    const QString name = u"wayland-tw"_s;
    // m_weston is declared after m_runtime and so destroyed before it: weston stops before its
    // folder is removed.
    m_weston = std::make_unique<BackgroundProgram>(
        weston,
        QStringList{u"--backend=x11-backend.so"_s, u"--socket="_s + name, u"--xwayland"_s,
                    u"--debug"_s, u"--width=%1"_s.arg(size.width()),
                    u"--height=%1"_s.arg(size.height()), u"--config="_s + config,
                    u"--log="_s + log},
        environment);
    if (!m_weston->error().isEmpty()) {
        m_error = m_weston->error();
        return;
    }
    const QString socket = m_runtime.filePath(name);
    const QRegularExpression listening(u"xserver listening on display (:\\d+)"_s);
    const QDeadlineTimer deadline(startTimeoutMs);
    QString logText;
    // Ends early when weston exits, so a failed start doesn't use up the whole timeout.
    while (!deadline.hasExpired() && m_weston->isRunning()) {
        QFile file(log);
        if (file.open(QIODevice::ReadOnly))
            logText = QString::fromLocal8Bit(file.readAll());
        const auto match = listening.match(logText);
        // Both signs are needed: the log line gives the X display, such as :1, and the file shows
        // that Wayland clients have a socket to connect to.
        if (match.hasMatch() && QFileInfo::exists(socket)) {
            m_xwayland = match.captured(1);
            m_socket = socket;
            break;
        }
        QThread::msleep(50);
    }
    // m_socket is set only on success, so an empty one means a timeout or an exit; the end of the
    // log goes into the error.
    if (m_socket.isEmpty())
        m_error = u"weston did not start with its XWayland:\n"_s + logText.right(2000);
}

QList<NestedWeston::View> NestedWeston::windows() const
{
    QProcess debug;
    debug.setProcessEnvironment(clientEnvironment(m_socket));
    debug.start(u"weston-debug"_s, {u"scene-graph"_s});
    // Also false when weston-debug could not be started, so that case gives an empty list as well.
    if (!debug.waitForFinished(10'000))
        return {};
    const QString graph = QString::fromLocal8Bit(debug.readAllStandardOutput());
    static const QRegularExpression view(
        u"View \\d+ \\(role [^,]+, PID \\d+, surface ID \\d+, (top-level window .*), "
        u"0x[0-9a-f]+\\):"
        "\\s*position: \\((-?\\d+), (-?\\d+)\\) -> \\((-?\\d+), (-?\\d+)\\)"_s);
    QList<View> windows;
    for (const QRegularExpressionMatch &match : view.globalMatch(graph)) {
        const QPoint topLeft(match.captured(2).toInt(), match.captured(3).toInt());
        // The graph gives two corners, not a size: (100, 50) -> (500, 350) becomes a 400 by 300
        // rectangle at (100, 50).
        const QPoint end(match.captured(4).toInt(), match.captured(5).toInt());
        windows.append({match.captured(1),
                        QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()))});
    }
    return windows;
}

NestedWeston::View NestedWeston::window(const QString &title) const
{
    // The closing quote keeps the match exact: asking for Shop does not find a window titled Shop
    // 2. The label may end there or go on with " of " and the app.
    const QString quoted = u"top-level window '%1'"_s.arg(title);
    for (const View &view : windows()) {
        if (view.label == quoted || view.label.startsWith(quoted + u" of "_s))
            return view;
    }
    return {};
}
