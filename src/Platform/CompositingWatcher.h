#pragma once

// Whether a compositing manager runs, so that translucent windows show what lies behind
// them. On X11 that is whoever owns the selection _NET_WM_CM_Sn of the app's screen; the
// watcher learns of every change of owner through XFixes, so it follows a compositor that
// starts or stops. Other platforms (Wayland, offscreen) always composite.

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace TideWarden::Platform {

class CompositingWatcher : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit CompositingWatcher(QObject *parent = nullptr);
    ~CompositingWatcher() override;

    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void activeChanged(bool active);

private:
    void setActive(bool active);

    bool m_active = true;
    quint32 m_selection = 0;  // the atom _NET_WM_CM_Sn; 0 when nothing is watched
    quint8 m_notifyEvent = 0; // XFixes' selection-notify event code
};

} // namespace TideWarden::Platform
