/*
 * Builds a settings page of four groups in which most rows are handed to the binder together with
 * the field they edit. Two rows are wired by hand, the shortcut recorder and the browser picker,
 * because their values do not fit the ready-made bindings. Each has one path from the control to
 * the settings, through a signal that reports only the user's own action, and one path back
 * through a follower. As updating the control does not raise that signal, the two paths cannot
 * chase each other.
 */
#include "GeneralTab.h"

#include "DefaultApplications.h"
#include "HotKeyField.h"

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Forms::Option;

namespace {

const QList<Option<MenuBarMode>> menuBarModes{
    {MenuBarMode::iconAndCount, u"Icon and port count"_s},
    {MenuBarMode::iconOnly, u"Icon only"_s},
    {MenuBarMode::watchedPorts, u"Watched ports"_s},
};
const QList<Option<AddressHost>> hosts{
    {AddressHost::localhost, u"localhost"_s},
    {AddressHost::loopbackIP, u"127.0.0.1"_s},
};
// The titles come from signalName and are not spelled out here, so a changed signal name shows up
// in this row as well.
const QList<Option<KillSignal>> signalOptions{
    {KillSignal::term, signalName(KillSignal::term)},
    {KillSignal::int_, signalName(KillSignal::int_)},
    {KillSignal::kill, signalName(KillSignal::kill)},
};
// Not sorted: the usual choice comes first.
const QList<Option<qint64>> forceKillDelays{
    {5, u"5 seconds"_s},
    {2, u"2 seconds"_s},
    {10, u"10 seconds"_s},
    {0, u"Never"_s},
};
// These entries serve both as the picker's choices and as the values behind them, so a title and
// its mode must stay in the same entry.
const QList<Option<RefreshMode>> refreshModes{
    {RefreshMode::live, u"Live (recommended)"_s},
    {RefreshMode::every2, u"Every 2 seconds"_s},
    {RefreshMode::every10, u"Every 10 seconds"_s},
    {RefreshMode::onOpen, u"Only when opened"_s},
};

} // namespace

GeneralTab::GeneralTab(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_binder(&settings, this)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(appGroup());
    layout->addWidget(openingGroup());
    layout->addWidget(killingGroup());
    layout->addWidget(scanningGroup());
}

QWidget *GeneralTab::appGroup()
{
    auto *group = new SGroup(u"App"_s, std::nullopt, this);
    m_binder.toggle(group->add(new SToggleRow(u"Launch at login"_s))->toggle(),
                    &SettingsData::launchAtLogin);

    auto *recorder = new HotKeyField;
    group->add(new SRow(u"Open Tide Warden"_s, std::nullopt, recorder));
    // An empty combo is a valid edit: clearing the shortcut writes the absent value to the field.
    connect(recorder, &HotKeyField::comboEdited, this, [this](std::optional<HotKeyCombo> combo) {
        m_binder.write(&SettingsData::hotKey, combo);
    });
    // setCombo emits nothing, so a stored change shown here is not written a second time.
    m_binder.follow([recorder](const SettingsData &data) { recorder->setCombo(data.hotKey); });

    m_binder.picker(group->add(new SPickerRow(u"System tray shows"_s))->picker(),
                    &SettingsData::menuBarMode, menuBarModes);
    m_binder.toggle(
        group->add(new SToggleRow(u"Badge icon on conflict or stale server"_s))->toggle(),
        &SettingsData::badgeOnConflict);
    return group;
}

QWidget *GeneralTab::openingGroup()
{
    auto *group = new SGroup(u"Opening"_s, std::nullopt, this);
    QComboBox *browsers = group->add(new SPickerRow(u"Open in"_s))->picker();
    // activated fires only when the user picks an entry. The setCurrentIndex in the follower below
    // does not raise it, so showing a stored browser writes nothing.
    connect(browsers, &QComboBox::activated, this, [this](int index) {
        // The combo box can report an index without an entry, such as -1, which must not be used
        // on the list.
        if (index < 0 || index >= m_browserOptions.size())
            return;
        const QString &id = m_browserOptions[index].value;
        // The default browser is kept as an absent value: an empty id is written as nullopt, and
        // the follower turns nullopt back into an empty id to find the same entry.
        m_binder.write(&SettingsData::browserBundleID,
                       id.isEmpty() ? std::nullopt : std::optional(id));
    });
    // The default browser and the installed ones are looked up once, when the tab is built
    // (each time it is shown); a settings change only moves the selection.
    m_browserOptions = Forms::browserOptions(Platform::DefaultApplications::browserName(),
                                             AppCatalog::installed(AppCatalog::browsers()));
    // Items are added in list order because the handler above uses the picker's index directly as
    // an index into m_browserOptions. Sorting or filtering only one of the two would store the
    // wrong browser.
    for (const auto &option : std::as_const(m_browserOptions))
        browsers->addItem(option.title);
    // Followed after the items are in, since an index can only be selected once its entry exists.
    m_binder.follow([this, browsers](const SettingsData &data) {
        browsers->setCurrentIndex(
            SettingsBinder::indexOf(m_browserOptions, data.browserBundleID.value_or(QString())));
    });

    m_binder.segments(
        group->add(new SSegmentRow(u"Address"_s, SettingsBinder::titles(hosts)))->segments(),
        &SettingsData::host, hosts);
    m_binder.toggle(
        group->add(new SToggleRow(u"Use HTTPS for 443, 8443 and mkcert projects"_s))->toggle(),
        &SettingsData::useHTTPS);
    return group;
}

QWidget *GeneralTab::killingGroup()
{
    auto *group = new SGroup(u"Killing processes"_s, std::nullopt, this);
    m_binder.toggle(
        group->add(new SToggleRow(u"Ask before killing"_s, u"Services like Postgres always ask"_s))
            ->toggle(),
        &SettingsData::askBeforeKill);
    m_binder.segments(
        group->add(new SSegmentRow(u"Send signal"_s, SettingsBinder::titles(signalOptions)))
            ->segments(),
        &SettingsData::signal, signalOptions);
    // The delay is stored in seconds, with 0 for "Never"; code that reads forceKillAfter must test
    // for 0 before using it as a waiting time.
    m_binder.picker(group->add(new SPickerRow(u"Force kill if still running after"_s))->picker(),
                    &SettingsData::forceKillAfter, forceKillDelays);
    m_binder.toggle(group->add(new SToggleRow(u"Also stop child processes"_s))->toggle(),
                    &SettingsData::killChildren);
    return group;
}

QWidget *GeneralTab::scanningGroup()
{
    // The second argument, left out in the other groups of this tab, gives this one its
    // explanatory text.
    auto *group = new SGroup(u"Scanning"_s,
                             u"Tide Warden reads sockets with /proc. Your own processes need no "
                             u"admin rights; processes owned by other users stay hidden."_s,
                             this);
    m_binder.picker(group->add(new SPickerRow(u"Refresh"_s))->picker(), &SettingsData::refresh,
                    refreshModes);
    return group;
}

} // namespace TideWarden::SettingsWindow
