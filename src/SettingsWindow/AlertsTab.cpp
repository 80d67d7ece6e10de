/*
 * Builds a settings page of four stacked sections and ties their controls to fields of the
 * settings document through one binder. Toggles, the picker and the segments are simply handed to
 * the binder with the field they stand for. The watched ports are handled by hand: a follower
 * redraws the chips from the stored list, while the add field and the crosses write a changed list
 * back and leave the chips alone. What is shown therefore comes from the stored list and not from
 * the click that changed it.
 */
#include "AlertsTab.h"

#include "DesktopEntries.h"
#include "DesktopLauncher.h"
#include "FlowLayout.h"
#include "Fonts.h"
#include "Icons.h"
#include "PaintedButton.h"
#include "Painting.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Forms::Option;
using Views::Color;
namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

namespace {

// Not sorted: the usual choice comes first.
const QList<Option<qint64>> staleAges{
    {8, u"8 hours"_s},
    {4, u"4 hours"_s},
    {24, u"1 day"_s},
    {0, u"Never"_s},
};
// The row takes its titles from this list and the binder gets the same list for the values, so a
// style added here reaches both.
const QList<Option<NotificationStyle>> styles{
    {NotificationStyle::banner, u"Banner"_s},
    {NotificationStyle::alert, u"Alert"_s},
    {NotificationStyle::badgeOnly, u"Badge only"_s},
};

// The capsule behind a watched port's chip.
class Capsule : public QWidget
{
public:
    Capsule(bool dashed, QWidget *parent) : QWidget(parent), m_dashed(dashed) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        // Half the height as radius turns the short sides into full half circles.
        const qreal radius = bounds.height() / 2;
        if (!m_dashed) {
            Views::fillContinuousRect(painter, bounds, radius, Color::primary(0.07).resolved());
            return;
        }
        QPen pen(Color::primary(0.25).resolved(), 0.5);
        pen.setDashPattern({6, 4}); // in pen widths: 3 on, 2 off
        painter.setPen(pen);
        // The outline is inset by half the 0.5 pen width so that the stroke is not cut at the
        // widget's edge, and the radius shrinks with it. At a height of 22 the radius goes from 11
        // to 10.75, again half of the 21.5 that remain.
        painter.drawRoundedRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25,
                                radius - 0.25);
    }

private:
    bool m_dashed;
};

// What a port chip holds: its text beside the 16-point cross.
int chipContentHeight()
{
    // A fractional font height is rounded up so that no text is clipped: 18.3 gives 19, while 14.2
    // gives 15 and then 16 for the cross. The add field is fixed to this height, which keeps its
    // capsule as tall as a chip.
    return std::max(16, int(std::ceil(Fonts::Metrics(Fonts::mono(12, Fonts::semibold)).height())));
}

// The small cross that stops watching a port, its whole 16 x 16 square clickable.
class CrossButton : public Views::PaintedButton
{
public:
    explicit CrossButton(QWidget *parent) : PaintedButton(parent)
    {
        setFixedSize(16, 16);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Views::Icons::paint(painter, u"xmark"_s, QRectF(rect()).center(), 8,
                            Theme::secondary.resolved());
    }
};

} // namespace

// The binder is set up before the body runs because every group method called here binds its
// controls through it.
AlertsTab::AlertsTab(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_binder(&settings, this)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(watchedGroup());
    layout->addWidget(notifyGroup());
    layout->addWidget(forgottenGroup());
    layout->addWidget(styleSection());
}

QWidget *AlertsTab::watchedGroup()
{
    auto *group = new SGroup(u"Watched ports"_s, std::nullopt, this);
    auto *row = new QWidget;
    m_chips = new Views::FlowLayout(row, 6);
    m_chips->setContentsMargins(12, 10, 12, 10);
    group->add(row);

    // The add box shares the parent of the chips and lives as long as the row; showChips takes it
    // out of the layout and puts it back but does not delete it.
    m_addBox = new Capsule(true, row);
    auto *addLayout = new QHBoxLayout(m_addBox);
    // Inset like a chip, 3 above and below, so that the two line up in the flow's row.
    addLayout->setContentsMargins(9, 3, 9, 3);
    addLayout->setSpacing(4);
    addLayout->addWidget(new Views::ColorLabel(u"+"_s, Fonts::ui(12), Theme::secondary, m_addBox));
    m_addField = new QLineEdit(m_addBox);
    m_addField->setFrame(false);
    m_addField->setPlaceholderText(u"Add port"_s);
    m_addField->setAccessibleName(u"Add watched port"_s);
    m_addField->setFont(Fonts::mono(12));
    m_addField->setFixedWidth(64);
    m_addField->setFixedHeight(chipContentHeight());
    m_addField->setTextMargins(0, 0, 0, 0);
    QPalette palette = m_addField->palette();
    // With a transparent base the dashed capsule behind the field stays visible.
    palette.setColor(QPalette::Base, Qt::transparent);
    m_addField->setPalette(palette);
    addLayout->addWidget(m_addField);
    connect(m_addField, &QLineEdit::returnPressed, this, &AlertsTab::addPort);
    m_chips->addWidget(m_addBox);

    // Registered last, because showChips works on m_chips and m_addBox, which must both be set by
    // then.
    m_binder.follow([this](const SettingsData &data) { showChips(data.watchedPorts); });
    return group;
}

// The chips again in stored order, the add field kept last and untouched (it may hold the
// focus and a half-typed port); only when the list changed.
void AlertsTab::showChips(const QList<quint16> &ports)
{
    // m_shownPorts starts without a value, and an optional without a value differs from any list,
    // so the first call lays out the row even when no port is watched.
    if (ports == m_shownPorts)
        return;
    m_shownPorts = ports;
    while (m_chips->count() > 0) {
        // takeAt hands over the layout item but not the widget in it, so the two are disposed of
        // separately.
        QLayoutItem *item = m_chips->takeAt(0);
        // A chip's cross may be the sender of the change that rebuilds them.
        if (QWidget *chip = item->widget(); chip != m_addBox) {
            // deleteLater acts only once control is back in the event loop; hiding first keeps the
            // old chips from showing among the new ones until then.
            chip->hide();
            chip->deleteLater();
        }
        // Deleting the item leaves its widget alone, which is how the add box survives the
        // rebuild.
        delete item;
    }
    QWidget *row = m_chips->parentWidget();
    for (const quint16 port : ports) {
        auto *chip = new Capsule(false, row);
        auto *layout = new QHBoxLayout(chip);
        layout->setContentsMargins(9, 3, 3, 3);
        layout->setSpacing(2);
        layout->addWidget(new Views::ColorLabel(
            u":%1"_s.arg(port), Fonts::mono(12, Fonts::semibold), Theme::text, chip));
        auto *cross = new CrossButton(chip);
        cross->setAccessibleName(u"Stop watching %1"_s.arg(port));
        connect(cross, &QAbstractButton::clicked, this, [this, port] {
            // The list is read at the click and not captured with the port, so changes made since
            // the chip was built are kept.
            QList<quint16> watched = m_binder.data().watchedPorts;
            watched.removeAll(port);
            m_binder.write(&SettingsData::watchedPorts, watched);
        });
        layout->addWidget(cross);
        m_chips->addWidget(chip);
        // A child created under a parent that is already visible stays hidden until it is shown.
        chip->show();
    }
    m_chips->addWidget(m_addBox);
}

// The typed port joins the list, which is kept sorted; whatever was typed, the field empties.
void AlertsTab::addPort()
{
    // No value means the text gave no new list, and then nothing is written. After a write the
    // chip comes from the follower set up in watchedGroup, not from here.
    if (const auto ports = Forms::withWatchedPort(m_binder.data().watchedPorts, m_addField->text()))
        m_binder.write(&SettingsData::watchedPorts, *ports);
    m_addField->clear();
}

QWidget *AlertsTab::notifyGroup()
{
    auto *group = new SGroup(u"Notify me when"_s, std::nullopt, this);
    m_binder.toggle(
        group
            ->add(new SToggleRow(u"A watched port is taken by another project"_s,
                                 u"Offers Kill & free port right in the notification"_s))
            ->toggle(),
        &SettingsData::notifyTaken);
    m_binder.toggle(group->add(new SToggleRow(u"A watched port starts listening"_s))->toggle(),
                    &SettingsData::notifyStart);
    m_binder.toggle(group->add(new SToggleRow(u"A watched port stops unexpectedly"_s))->toggle(),
                    &SettingsData::notifyStop);
    m_binder.toggle(group->add(new SToggleRow(u"Any new dev server starts"_s))->toggle(),
                    &SettingsData::notifyNewDev);
    return group;
}

QWidget *AlertsTab::forgottenGroup()
{
    auto *group = new SGroup(u"Forgotten servers"_s, std::nullopt, this);
    // The age is stored as a number of hours: "1 day" writes 24 and "Never" writes 0, so a reader
    // of staleAfterHours must take 0 as off and not as a limit of zero hours.
    m_binder.picker(
        group
            ->add(new SPickerRow(u"Flag dev servers running longer than"_s,
                                 u"Shown in amber in the list and badged on the icon"_s))
            ->picker(),
        &SettingsData::staleAfterHours, staleAges);
    m_binder.toggle(
        group->add(new SToggleRow(u"Offer to kill all dev servers when the lid closes"_s))
            ->toggle(),
        &SettingsData::offerKillOnSleep);
    return group;
}

// The link to the desktop's settings sits below the group and not in it, so the two are wrapped in
// a widget with a spacing of 6, tighter than the 18 between sections.
QWidget *AlertsTab::styleSection()
{
    auto *section = new QWidget(this);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *group = new SGroup(u"Style"_s, std::nullopt, section);
    m_binder.segments(
        group->add(new SSegmentRow(u"Notification style"_s, SettingsBinder::titles(styles)))
            ->segments(),
        &SettingsData::notificationStyle, styles);
    m_binder.toggle(group->add(new SToggleRow(u"Play sound"_s))->toggle(),
                    &SettingsData::playSound);
    layout->addWidget(group);

    m_settingsLink = new LinkButton(u"Open Notification Settings…"_s, Fonts::ui(12), section);
    const auto entry = Platform::DesktopEntries::notificationSettings();
    // The entry is looked up once, while the tab is built. Without one the button stays visible
    // but disabled, and no click handler is connected.
    m_settingsLink->setEnabled(entry.has_value());
    // The handler keeps its own copy of the id, since the local entry is gone by the time of a
    // click.
    if (entry)
        connect(m_settingsLink, &QAbstractButton::clicked, this,
                [id = *entry] { Platform::DesktopLauncher::launch(id); });
    layout->addWidget(m_settingsLink, 0, Qt::AlignLeading);
    return section;
}

} // namespace TideWarden::SettingsWindow
