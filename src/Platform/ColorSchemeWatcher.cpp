/*
 * Asks the portal once for the colour scheme and listens for later changes, both without blocking.
 * The reply and the signal wrap the value differently, so both go through report, which unwraps
 * it, turns the number into a ColorScheme and emits it. Nothing is stored or compared, so the same
 * value can be emitted twice in a row.
 */
#include "ColorSchemeWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

using namespace Qt::StringLiterals;

namespace TideWarden::Platform {

namespace {

const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString settingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString appearanceNamespace = u"org.freedesktop.appearance"_s;
const QString colorSchemeKey = u"color-scheme"_s;

// Read() wraps the value in one variant more than the signal does; older portals in two.
QVariant unwrapped(QVariant value)
{
    // Peels off however many layers there are; a value without a wrapper comes back unchanged.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

ColorSchemeWatcher::ColorSchemeWatcher(QObject *parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read, so that a change made in between is not missed. QtDBus takes the
    // slot by its name, so renaming onSettingChanged means changing this text as well.
    bus.connect(portalService, portalPath, settingsInterface, u"SettingChanged"_s, this,
                SLOT(onSettingChanged(QDBusMessage)));

    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, u"Read"_s);
    read << appearanceNamespace << colorSchemeKey;
    auto *pending = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // An error, as when no portal runs, reports nothing.
                if (!reply.isError())
                    report(reply.argumentAt(0));
            });
}

void ColorSchemeWatcher::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The signal is sent for other settings too. The size is tested first because at() needs a
    // valid index.
    if (arguments.size() == 3 && arguments.at(0).toString() == appearanceNamespace &&
        arguments.at(1).toString() == colorSchemeKey)
        report(arguments.at(2));
}

void ColorSchemeWatcher::report(const QVariant &value)
{
    bool ok = false;
    const uint scheme = unwrapped(value).toUInt(&ok);
    // A value that is not a number is dropped, whereas an unknown number such as 7 is reported as
    // no preference.
    if (!ok)
        return;
    // Values the portal may add later count as no preference.
    switch (scheme) {
    case 1:
        emit changed(ColorScheme::preferDark);
        break;
    case 2:
        emit changed(ColorScheme::preferLight);
        break;
    default:
        emit changed(ColorScheme::noPreference);
        break;
    }
}

} // namespace TideWarden::Platform
