#pragma once

// Keeps one running instance per user, whatever the session bus does. Every instance
// takes a lock on a file in the user's runtime folder ($XDG_RUNTIME_DIR); the kernel
// drops it when the process ends, however it ends. The instance that holds the lock also
// owns the name "org.tidewarden.TideWarden" on its session bus, if it has one, and
// answers TogglePanel there. A later start that finds the lock held (or the name owned)
// calls TogglePanel and ends; when it cannot reach the running instance (no bus, another
// bus, or the bus went away), it ends all the same.

#include <QObject>

namespace TideWarden::Platform {

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        // This process is the user's instance.
        first,
        // Another instance runs and toggled its panel on request.
        handedOver,
        // Another instance runs, but this start could not reach it.
        unreachable,
    };

    static constexpr const char *busName = "org.tidewarden.TideWarden";
    static constexpr const char *objectPath = "/org/tidewarden/TideWarden";
    static constexpr const char *interfaceName = "org.tidewarden.TideWarden";

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Decides this process's role, waiting at most `timeoutMs` for the bus. Called once,
    // before the application shows anything.
    Role claim(int timeoutMs = 2000);

signals:
    // Another start asked this instance to toggle its panel.
    void toggleRequested();

private:
    bool takeLock();
    bool takeBusName(int timeoutMs);
    Role handOver(int timeoutMs);

    int m_lockFd = -1;
};

} // namespace TideWarden::Platform
