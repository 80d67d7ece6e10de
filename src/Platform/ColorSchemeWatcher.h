#pragma once

// Reads the desktop's light or dark preference, the "color-scheme" key of the
// "org.freedesktop.appearance" namespace of the desktop portal's Settings interface, and
// follows its SettingChanged signal. Every call is asynchronous; without a portal (or a
// session bus) nothing is ever reported and the caller keeps its own guess.

#include <QDBusMessage> // complete, so that the bus finds the slot below by its type
#include <QObject>

namespace TideWarden::Platform {

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
enum class ColorScheme { noPreference, preferDark, preferLight };

class ColorSchemeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ColorSchemeWatcher(QObject *parent = nullptr);

signals:
    // The first value once the portal has answered, then each change.
    void changed(Platform::ColorScheme scheme);

private slots:
    // SettingChanged(namespace, key, value).
    void onSettingChanged(const QDBusMessage &message);

private:
    void report(const QVariant &value);
};

} // namespace TideWarden::Platform
