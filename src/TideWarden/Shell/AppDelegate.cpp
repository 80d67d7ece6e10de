#include "AppDelegate.h"

namespace TideWarden {

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent), m_settings(SettingsData::load(), /*persist=*/true)
{
}

void AppDelegate::launch() {}

void AppDelegate::togglePanel() {}

} // namespace TideWarden
