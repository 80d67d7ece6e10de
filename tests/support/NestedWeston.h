#pragma once

// A weston compositor of the test's own, nested in the X server that DISPLAY names: its
// output is a window at that server's origin, and that server's pointer and keyboard
// (xdotool there) are its input, so a point on its output is the same point on the X
// server. It runs XWayland, and its debug protocol, which tells what it has on the
// screen. It lives in a runtime folder of its own (CI has none), and clients reach it
// through the socket's whole path.

#include "DesktopSession.h"

#include <QList>
#include <QRect>
#include <QTemporaryDir>

#include <memory>

class NestedWeston
{
public:
    explicit NestedWeston(QSize size = {1024, 700});

    // Empty when weston runs with its XWayland.
    QString error() const { return m_error; }
    // For WAYLAND_DISPLAY.
    QString socket() const { return m_socket; }
    // For DISPLAY: weston's XWayland.
    QString xwaylandDisplay() const { return m_xwayland; }

    // A window that weston shows: its shell's label ("top-level window 'Title' of app"),
    // where it stands on the output.
    struct View
    {
        QString label;
        QRect geometry;
    };
    // The windows on the screen now, topmost first; empty when weston could not be asked.
    QList<View> windows() const;
    // The window whose title is exactly `title`; an empty label when none is shown.
    View window(const QString &title) const;

private:
    QTemporaryDir m_runtime;
    std::unique_ptr<BackgroundProgram> m_weston;
    QString m_socket;
    QString m_xwayland;
    QString m_error;
};
