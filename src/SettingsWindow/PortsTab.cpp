/*
 * Builds a settings page with a group of filters and two editable tables, one of hiding rules and
 * one of custom names. The toggles and port fields write single settings, while each table is a
 * ListTable bound to a whole list in the settings and told how to identify an entry, how to fill a
 * row and how to turn the add form's texts into a new list. Both tables open their form through
 * the same slot. The tables have to be built before their sections are added to the layout.
 */
#include "PortsTab.h"

#include "Fonts.h"
#include "PortNumber.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using TideWardenKit::HiddenRule;
using Views::Color;
namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

// The field to edit is passed as a pointer to member, so one class serves both ends of the range.
// The binder is held by reference and has to outlive this widget.
PortField::PortField(SettingsBinder &binder, qint64 SettingsData::*field, const QString &label,
                     QWidget *parent)
    : QLineEdit(parent), m_binder(binder), m_field(field)
{
    setFrame(false);
    setPlaceholderText(label);
    setAccessibleName(label);
    setFont(Fonts::mono(12.5));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextMargins(8, 0, 8, 0);
    setFixedSize(72, 24);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // textEdited reports typing only, not setText, so showing the stored value writes nothing.
    // Typing 8080 writes at every accepted step: 8, 80, 808 and then 8080.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The whole text, no blanks; "-0" is 0 as well.
        if (const auto value = TideWardenKit::PortNumber::parse(text, {.minusBeforeZero = true}))
            m_binder.write(m_field, qint64(*value));
    });
    connect(this, &QLineEdit::returnPressed, this, &PortField::showStored);
    showStored();
}

void PortField::showStored()
{
    setText(QString::number(m_binder.data().*m_field));
}

// The card colour in a rounded rectangle with a faint border, under the line edit's text.
void PortField::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLineEdit paints, because a widget can have
        // only one active painter at a time.
        QPainter painter(this);
        paintRoundedPanel(painter, QRectF(rect()), 6, Theme::card, Color::primary(0.25));
    }
    // The colours are resolved at each paint, so the text follows a change of the theme. The base
    // is transparent because QLineEdit would otherwise fill over the panel just drawn.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::text.resolved());
    palette.setColor(QPalette::PlaceholderText, Theme::secondary.resolved());
    // Setting a palette requests another paint, so doing it unconditionally would repaint the
    // field without end.
    if (palette != this->palette())
        setPalette(palette);
    QLineEdit::paintEvent(event);
}

PortsTab::PortsTab(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_binder(&settings, this)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(showGroup());
    // Each build method has to run before its accessor: hiddenTable() and namesTable() go through
    // pointers that are null until then.
    buildHiddenTable();
    layout->addWidget(hiddenTable());
    buildNamesTable();
    layout->addWidget(namesTable());
}

QWidget *PortsTab::showGroup()
{
    auto *group = new SGroup(u"Show in list"_s, std::nullopt, this);
    m_binder.toggle(group->add(new SToggleRow(u"Only processes I own"_s))->toggle(),
                    &SettingsData::onlyMine);
    m_binder.toggle(
        group->add(new SToggleRow(u"Background services"_s, u"Postgres, Redis, MySQL, Ollama…"_s))
            ->toggle(),
        &SettingsData::showServices);
    m_binder.toggle(
        group->add(new SToggleRow(u"System ports"_s, u"CUPS, KDE Connect, systemd"_s))->toggle(),
        &SettingsData::showSystem);
    m_binder.toggle(
        group->add(new SToggleRow(u"Merge IPv4 and IPv6 sockets of the same process"_s))->toggle(),
        &SettingsData::mergeSockets);

    auto *range = new QWidget;
    auto *rangeLayout = new QHBoxLayout(range);
    rangeLayout->setContentsMargins(0, 0, 0, 0);
    rangeLayout->setSpacing(8);
    auto *lowest = new PortField(m_binder, &SettingsData::portMin, u"Lowest port"_s, range);
    // Both fields have the same class, so the object names are what tells them apart in a search
    // among the children.
    lowest->setObjectName(u"portMin"_s);
    auto *highest = new PortField(m_binder, &SettingsData::portMax, u"Highest port"_s, range);
    highest->setObjectName(u"portMax"_s);
    rangeLayout->addWidget(lowest);
    rangeLayout->addWidget(new Views::ColorLabel(u"to"_s, Fonts::ui(12.5), Theme::body, range));
    rangeLayout->addWidget(highest);
    group->add(new SRow(u"Port range"_s, std::nullopt, range));
    return group;
}

void PortsTab::buildHiddenTable()
{
    // The widths 120 and 150 appear again in the row builder below and must be changed in both
    // places, or the cells no longer line up with their headings. A column without a width is
    // matched by a cell without one.
    auto *section = new TableSection(
        u"Hidden ports"_s, TableColumns{{u"Port"_s, 120}, {u"Process"_s, 150}, {u"Reason"_s, {}}},
        u"No hidden ports"_s, u"Add hidden port"_s, u"Remove selected"_s, this);
    // Rows are identified by the rule's id, so two rules with the same port and process remain
    // separate entries.
    m_hidden = std::make_unique<ListTable<HiddenRule, QUuid>>(
        section, m_binder, &SettingsData::hidden, [](const HiddenRule &rule) { return rule.id; },
        [](TableRow &row, const HiddenRule &rule) {
            row.addText(rule.portLabel(), Fonts::mono(12.5), 120);
            // A rule without a process name is shown as "Any".
            row.addText(rule.process.isEmpty() ? u"Any"_s : rule.process, Fonts::ui(12.5), 150);
            row.addText(rule.reason, Fonts::ui(12.5), std::nullopt, 0.85);
        });
    // The texts arrive in the order of the fields listed here, and hiddenRuleEntry relies on that
    // order. No value as result means that the input gave no rule, so there is no new list;
    // otherwise the rule goes at the end.
    m_hidden->addFromForm(m_form,
                          {{u"Port or range"_s, u"3000 or 49152-65535"_s},
                           {u"Process (optional)"_s, u"e.g. node"_s},
                           {u"Reason"_s, u"Optional note"_s}},
                          [](const QList<HiddenRule> &rules, const QStringList &values) {
                              const auto rule = Forms::hiddenRuleEntry(values);
                              return rule ? std::optional(rules + QList{*rule}) : std::nullopt;
                          });
}

void PortsTab::buildNamesTable()
{
    auto *section =
        new TableSection(u"Custom names"_s, TableColumns{{u"Port"_s, 120}, {u"Shown as"_s, {}}},
                         u"Give a port a friendly name, like “Mailpit inbox”."_s,
                         u"Add custom name"_s, u"Remove selected"_s, this);
    m_names = std::make_unique<ListTable<CustomName, QUuid>>(
        section, m_binder, &SettingsData::customNames,
        [](const CustomName &entry) { return entry.id; },
        [](TableRow &row, const CustomName &entry) {
            row.addText(QString::number(entry.port), Fonts::mono(12.5), 120);
            row.addText(entry.name, Fonts::ui(12.5), std::nullopt);
        });
    // withCustomName takes the current names and the typed texts and gives the new list itself, so
    // unlike the hidden ports no wrapper is needed around it.
    m_names->addFromForm(m_form, {{u"Port"_s, u"5432"_s}, {u"Shown as"_s, u"Postgres (local)"_s}},
                         &Forms::withCustomName);
}

} // namespace TideWarden::SettingsWindow
