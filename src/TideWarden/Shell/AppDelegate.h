#pragma once

// The tray application's start-up: owns the settings holder and every long-lived object
// of the running program, and connects them. Nothing else refers to two of them at once.

#include "AppSettings.h"

#include <QObject>

namespace TideWarden {

class AppDelegate : public QObject
{
    Q_OBJECT

public:
    // Loads the settings document; shows nothing yet.
    explicit AppDelegate(QObject *parent = nullptr);

    // Builds and connects everything, once, with the event loop about to run.
    void launch();

    AppSettings &settings() { return m_settings; }

public slots:
    // Shows the panel when it is hidden and hides it when it is shown.
    void togglePanel();

private:
    AppSettings m_settings;
};

} // namespace TideWarden
