#pragma once

// Keeps one running instance per user session. The instance owns the name
// "org.tidewarden.TideWarden" on the session bus and answers its TogglePanel method; a
// later start finds the name taken, calls TogglePanel on the owner and ends. Where there
// is no session bus, a lock file in the user's runtime folder ($XDG_RUNTIME_DIR) marks
// the running instance instead; a later start then ends without reaching it.

#include <QObject>

namespace Platform {

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        // This process is the session's instance.
        first,
        // Another instance runs and toggled its panel on request.
        handedOver,
        // Another instance runs, but did not answer in time.
        unanswered,
        // Another instance holds the lock file (no session bus).
        lockedElsewhere,
    };

    static constexpr const char *busName = "org.tidewarden.TideWarden";
    static constexpr const char *objectPath = "/org/tidewarden/TideWarden";
    static constexpr const char *interfaceName = "org.tidewarden.TideWarden";

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Decides this process's role, waiting at most `timeoutMs` for each of the (at most
    // two) bus calls. Called once, before the application shows anything.
    Role claim(int timeoutMs = 2000);

signals:
    // Another start asked this instance to toggle its panel.
    void toggleRequested();

private:
    Role claimOnBus(int timeoutMs);
    Role claimLockFile();

    int m_lockFd = -1;
};

} // namespace Platform
