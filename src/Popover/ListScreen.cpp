#include "ListScreen.h"

#include "AppSettings.h"
#include "ColorLabel.h"
#include "EmptyState.h"
#include "Fonts.h"
#include "Hover.h"
#include "HoverIconButton.h"
#include "IconTile.h"
#include "Kbd.h"
#include "Motion.h"
#include "Painting.h"
#include "PortRowView.h"
#include "PortStore.h"
#include "RoundedFill.h"
#include "ScrollArea.h"
#include "SectionLabel.h"
#include "SegmentPicker.h"
#include "Spinner.h"
#include "SymbolView.h"
#include "TextToolButton.h"
#include "Theme.h"
#include "ToastBar.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace TideWarden::Popover {

using TideWardenKit::ListeningPort;
using namespace Views;

namespace {

// The footer: a hairline across its top edge.
class Footer : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Views::fillHairline(painter, QRectF(0, 0, width(), 0.5), Theme::hairline.resolved());
    }
};

QWidget *padded(QWidget *content, const QMargins &margins, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(content);
    return box;
}

QString refreshLabel(RefreshMode mode)
{
    switch (mode) {
    case RefreshMode::live:
        return u"Live"_s;
    case RefreshMode::every2:
        return u"Every 2 s"_s;
    case RefreshMode::every10:
        return u"Every 10 s"_s;
    case RefreshMode::onOpen:
        return u"On open"_s;
    }
    return {};
}

} // namespace

ListScreen::ListScreen(PortStore &store, AppSettings &settings, std::function<void()> quit,
                       QWidget *parent)
    : QWidget(parent), m_store(store), m_settings(settings), m_quit(std::move(quit))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildSearchField());

    m_segments = new SegmentPicker(store, this);
    column->addWidget(padded(m_segments, {12, 0, 12, 6}, this));

    m_loading = new Spinner(16);
    m_loadingBox = new QWidget(this);
    m_loadingBox->setMinimumHeight(140);
    auto *loadingLayout = new QVBoxLayout(m_loadingBox);
    loadingLayout->addWidget(m_loading, 0, Qt::AlignCenter);
    column->addWidget(m_loadingBox);

    m_empty = new EmptyState(store, settings, this);
    column->addWidget(m_empty);

    m_rowsHost = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(6, 0, 6, 6);
    m_rowsLayout->setSpacing(0);
    m_projectsHeader = sectionHeader(u"Projects"_s, u"by folder"_s);
    m_servicesHeader = sectionHeader(u"Services"_s, {});
    m_rowsLayout->addWidget(m_projectsHeader);
    m_rowsLayout->addWidget(m_servicesHeader);
    m_rowsLayout->addStretch(1);
    m_scroll = new QScrollArea(this);
    ScrollArea::prepare(m_scroll);
    ScrollArea::setContent(m_scroll, m_rowsHost);
    // A click on a row or one of its buttons leaves the keyboard in the search field. The
    // scroll area would take it, and when the last match went Qt would hand it back to the
    // field as if by Tab, which selects the whole filter.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ListScreen::placeRows);
    // The list scrolls to the row or button that the keyboard reaches.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_rowsHost->isAncestorOf(now))
            m_scroll->ensureWidgetVisible(now, 0, 0);
    });
    column->addWidget(m_scroll);

    m_toast = new ToastBar(store, this);
    m_toast->hide();
    m_toastBox = padded(m_toast, {10, 0, 10, 8}, this);
    m_toastBox->hide();
    column->addWidget(m_toastBox);
    // The place kept for a bar that has gone closes once the pointer is off the screen.
    m_pointerOver = new Hover(this);
    connect(m_pointerOver, &Hover::changed, this, [this](bool on) {
        if (!on)
            releaseToastPlace();
    });
    column->addWidget(buildFooter());

    const auto refreshAll = [this] { refresh(); };
    for (auto signal :
         {&PortStore::portsChanged, &PortStore::queryChanged, &PortStore::segmentChanged,
          &PortStore::hasLoadedChanged, &PortStore::killingChanged})
        connect(&store, signal, this, refreshAll);
    connect(&settings, &AppSettings::dataChanged, this, refreshAll);
    connect(&store, &PortStore::toastChanged, this, &ListScreen::refreshToast);
    connect(&store, &PortStore::searchFocusTokenChanged, this, [this] {
        m_announceSearch = true;
        focusSearch();
    });
    // Qt tells assistive technologies of a change of focus alone. A panel opened again
    // finds its field focused already, or has it given back without a change, and a screen
    // reader would be told nothing; so each opening tells of the field itself, once the
    // panel's window has the keyboard, unless Qt has told of it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now == m_search)
            m_announceSearch = false;
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ListScreen::announceSearch);
    // The field shows the store's query, also one set before the screen was built.
    const auto showQuery = [this] {
        if (m_search->text() != m_store.query())
            m_search->setText(m_store.query());
    };
    connect(&store, &PortStore::queryChanged, this, showQuery);
    showQuery();
    refresh();
    refreshToast();
}

QWidget *ListScreen::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 12, 10, 8);
    row->setSpacing(10);
    row->addWidget(new IconTile(30, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(
        new ColorLabel(u"Tide Warden"_s, Fonts::ui(13, Fonts::semibold), Theme::text, header));
    m_summary = new ColorLabel({}, Fonts::ui(11.5), Theme::secondary, header);
    titles->addWidget(m_summary);
    row->addLayout(titles, 1);
    PortStore &store = m_store;
    row->addWidget(new HoverIconButton(
        u"arrow.clockwise"_s, u"Rescan (Ctrl+R)"_s, false, 15, [&store] { store.refresh(); },
        header));
    row->addWidget(new HoverIconButton(
        u"slider.horizontal.3"_s, u"Settings (Ctrl+,)"_s, false, 15,
        [&store] {
            if (store.showSettings)
                store.showSettings();
        },
        header));
    return header;
}

QWidget *ListScreen::buildSearchField()
{
    auto *field = new RoundedFill(Theme::fieldFill, 8, this);
    field->setFixedHeight(30);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(7);
    row->addWidget(new SymbolView(u"magnifyingglass"_s, 12, Theme::secondary, field));
    m_search = new QLineEdit(field);
    m_search->setFrame(false);
    m_search->setFont(Fonts::ui(13));
    m_search->setPlaceholderText(u"Filter by port, process or folder"_s);
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = m_search->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(clear);
    m_search->setAutoFillBackground(false);
    row->addWidget(m_search, 1);
    row->addWidget(new Kbd(u"Ctrl+F"_s, field));
    // Every edit goes to the store at once; Return asks to stop a listener by its port.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_store.setQuery(text); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_store.submitQuery(); });
    return padded(field, {12, 0, 12, 8}, this);
}

QWidget *ListScreen::buildFooter()
{
    auto *footer = new Footer(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(2);
    PortStore &store = m_store;
    m_killAll = new TextToolButton(
        u"Kill all dev servers"_s, std::nullopt, Theme::danger,
        [&store] { store.requestKillAll(); }, footer);
    row->addWidget(m_killAll);
    row->addStretch(1);
    m_caption = new ColorLabel({}, Fonts::ui(11), Theme::secondary, footer);
    m_caption->setElideMode(Qt::ElideNone);
    m_caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_caption);
    row->addSpacing(6);
    m_quitButton = new TextToolButton(
        u"Quit"_s, u"Ctrl+Q"_s, Color::primary(),
        [this] {
            if (m_quit)
                m_quit();
        },
        footer);
    row->addWidget(m_quitButton);
    return footer;
}

QWidget *ListScreen::sectionHeader(const QString &title, const QString &caption)
{
    auto *header = new QWidget(m_rowsHost);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 8, 8, 4);
    row->addWidget(new SectionLabel(title, header));
    row->addStretch(1);
    if (!caption.isEmpty()) {
        auto *label =
            new ColorLabel(caption, Fonts::ui(11, Fonts::medium), Theme::secondary, header);
        label->setElideMode(Qt::ElideNone);
        row->addWidget(label);
    }
    return header;
}

void ListScreen::refresh()
{
    m_summary->setText(m_store.summary());
    m_segments->refresh();
    const bool noDevServers = m_store.devServers().isEmpty();
    m_killAll->setEnabled(!noDevServers);
    m_caption->setText(refreshLabel(m_settings.data().refresh) + u" · /proc"_s);
    refreshRows();
}

void ListScreen::refreshRows()
{
    const Segment segment = m_store.segment();
    const QList<ListeningPort> projects =
        segment == Segment::services ? QList<ListeningPort>() : m_store.projectPorts();
    const QList<ListeningPort> services =
        segment == Segment::projects ? QList<ListeningPort>() : m_store.servicePorts();

    const bool loading = !m_store.hasLoaded();
    const bool empty = !loading && projects.isEmpty() && services.isEmpty();
    m_loadingBox->setVisible(loading);
    m_empty->setVisible(empty);
    if (empty)
        m_empty->refresh();
    m_scroll->setVisible(!loading && !empty);

    m_shownProjects = projects;
    m_shownServices = services;
    placeRows();

    // The list takes its rows' height, between the two limits.
    m_rowsLayout->activate();
    const int measured = m_rowsHost->sizeHint().height();
    m_scroll->setFixedHeight(std::clamp(measured, minimumListHeight, maximumListHeight));
}

// Only the listeners in and around the visible part of the list have a row; the rest of
// the list is spacing of their height. A panel of thousands of listeners then holds a few
// dozen rows, not thousands of widgets that Qt lays out and clips against one another,
// and scrolling brings the rows in. A row stays while its listener is in that window.
void ListScreen::placeRows()
{
    if (m_rowHeight == 0 && !(m_shownProjects.isEmpty() && m_shownServices.isEmpty())) {
        // Every row has the same height: one line of text above another.
        const PortRowView probe(m_store, m_shownProjects.isEmpty() ? m_shownServices.first()
                                                                   : m_shownProjects.first());
        m_rowHeight = std::max(1, probe.sizeHint().height());
    }
    const int scrolled = m_scroll->verticalScrollBar()->value();
    const int windowTop = scrolled - maximumListHeight;
    const int windowBottom = scrolled + 2 * maximumListHeight;

    while (QLayoutItem *item = m_rowsLayout->takeAt(0))
        delete item; // a widget's item only: the widget stays
    QHash<QString, PortRowView *> kept;
    int y = m_rowsLayout->contentsMargins().top();
    int skipped = 0;
    const auto addSkipped = [&] {
        if (skipped > 0)
            m_rowsLayout->addSpacing(skipped);
        skipped = 0;
    };
    // The row with the keyboard stays wherever the list scrolls: the keyboard stays on it.
    QWidget *focused = QApplication::focusWidget();
    const auto holdsFocus = [&](const QString &id) {
        const PortRowView *row = m_rows.value(id);
        return row && focused && (row == focused || row->isAncestorOf(focused));
    };
    const auto place = [&](const ListeningPort &listener) {
        const QString id = listener.id();
        if (kept.contains(id))
            return; // the same id twice in one scan: shown once
        if ((y + m_rowHeight < windowTop || y > windowBottom) && !holdsFocus(id)) {
            skipped += m_rowHeight;
        } else {
            addSkipped();
            PortRowView *row = m_rows.take(id);
            if (!row)
                row = new PortRowView(m_store, listener, m_rowsHost);
            else
                row->setListener(listener);
            kept.insert(id, row);
            m_rowsLayout->addWidget(row);
            row->show();
        }
        y += m_rowHeight;
    };
    const auto section = [&](QWidget *header, const QList<ListeningPort> &listeners) {
        header->setVisible(!listeners.isEmpty());
        addSkipped();
        m_rowsLayout->addWidget(header);
        if (!listeners.isEmpty())
            y += header->sizeHint().height();
        for (const ListeningPort &listener : listeners)
            place(listener);
    };
    section(m_projectsHeader, m_shownProjects);
    section(m_servicesHeader, m_shownServices);
    addSkipped();
    m_rowsLayout->addStretch(1);
    // A row that goes may be carrying the action that changed the list (a menu entry, a
    // button): it leaves the screen now and is deleted once that event has been handled.
    // Hiding the one with the keyboard hands the keyboard on, which may scroll the list and
    // place its rows again: by then the rows kept are the list's own.
    const QHash<QString, PortRowView *> gone = std::exchange(m_rows, std::move(kept));
    chainRows();
    for (PortRowView *row : gone) {
        row->hide();
        row->deleteLater();
    }
}

// Rows come and go as the list changes and scrolls; Tab takes them in the order shown,
// each row before its buttons, between the segments and what follows the list.
void ListScreen::chainRows()
{
    // Qt keeps Tab on the chosen segment alone by taking it from the others, and chains
    // nothing after a widget that Tab does not reach: the last segment takes it for the
    // time of the chaining.
    QWidget *previous = m_segments->buttons().last();
    const Qt::FocusPolicy policy = previous->focusPolicy();
    previous->setFocusPolicy(Qt::TabFocus);
    for (PortRowView *row : rows()) {
        for (QWidget *stop : row->tabStops()) {
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
    m_segments->buttons().last()->setFocusPolicy(policy);
}

// The bar slides within its own place above the footer, so it never covers the footer's
// text.
void ListScreen::refreshToast()
{
    const std::optional<Toast> &toast = m_store.toast();
    if (!toast) {
        if (m_shownToast.isNull())
            return;
        m_shownToast = QUuid();
        dismissToast();
        return;
    }
    m_toast->refresh(); // a leaving bar keeps its text
    if (toast->id == m_shownToast)
        return;
    m_shownToast = toast->id;
    const bool replacing = !m_toast->isHidden();
    releaseToastPlace();
    m_toastBox->show();
    Motion::slideUpIn(m_toast, toastSlide, toastMotion);
    if (replacing)
        m_toast->announce();
}

// When the bar has left, its place stays while the pointer is over the screen: the footer
// does not move up under a click meant for the bar. It closes when the pointer leaves the
// screen or the screen hides.
void ListScreen::dismissToast()
{
    Motion::slideDownOut(m_toast, toastSlide, toastMotion, [this] {
        if (m_pointerOver->isOn())
            m_toastBox->setFixedHeight(m_toastBox->height());
        else
            m_toastBox->hide();
    });
}

void ListScreen::releaseToastPlace()
{
    m_toastBox->setMinimumHeight(0);
    m_toastBox->setMaximumHeight(QWIDGETSIZE_MAX);
    if (m_toast->isHidden())
        m_toastBox->hide();
}

QList<PortRowView *> ListScreen::rows() const
{
    QList<PortRowView *> ordered;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (auto *row = qobject_cast<PortRowView *>(m_rowsLayout->itemAt(i)->widget()))
            ordered.append(row);
    }
    return ordered;
}

int ListScreen::listHeight() const
{
    return m_scroll->isVisible() ? m_scroll->height() : 0;
}

QString ListScreen::summary() const
{
    return m_summary->text();
}

QString ListScreen::footerCaption() const
{
    return m_caption->text();
}

// Only the rows around the visible part of the list exist, and Qt's chain would enter the
// list at whichever of them comes first: Tab from above lands on the list's first row, and
// Shift+Tab from below on the last stop of its last row, the list scrolled to that end. From
// a row the pointer scrolled away from, the list first scrolls back to it, which places
// the rows around it.
bool ListScreen::focusNextPrevChild(bool next)
{
    QWidget *from = QApplication::focusWidget();
    if (from && m_rowsHost->isAncestorOf(from)) {
        m_scroll->ensureWidgetVisible(from, 0, 0);
        return QWidget::focusNextPrevChild(next);
    }
    const auto takesTab = [this](const QWidget *widget) {
        return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window()) &&
               widget->isEnabled();
    };
    QWidget *to = from;
    do
        to = to ? (next ? to->nextInFocusChain() : to->previousInFocusChain()) : nullptr;
    while (to && to != from && !takesTab(to));
    if (!from || !to || to == from || !m_rowsHost->isAncestorOf(to))
        return QWidget::focusNextPrevChild(next);

    QScrollBar *bar = m_scroll->verticalScrollBar();
    bar->setValue(next ? bar->minimum() : bar->maximum()); // places that end's rows
    m_rowsLayout->activate();
    const QList<PortRowView *> placed = rows();
    QWidget *target = next ? placed.first() : placed.last();
    if (!next) {
        for (QWidget *stop : placed.last()->tabStops())
            if (takesTab(stop))
                target = stop;
    }
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ListScreen::focusSearch()
{
    if (!isVisible())
        return; // showing the screen focuses the field
    if (m_store.confirm())
        return; // the confirmation card keeps the keyboard while it shows
    m_search->setFocus(Qt::OtherFocusReason);
    announceSearch();
}

void ListScreen::announceSearch()
{
    if (!m_announceSearch || !m_search->hasFocus())
        return;
    m_announceSearch = false;
    QAccessibleEvent focus(m_search, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void ListScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A bar still leaving is gone at once, and its place with it: the screen shows again
    // without either.
    if (m_shownToast.isNull() && !m_toast->isHidden())
        dismissToast();
}

void ListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &ListScreen::focusSearch);
}

} // namespace TideWarden::Popover
