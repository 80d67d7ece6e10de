/*
 * Builds a row's widgets once, then fills them again from the current listener and the store's
 * view of it. The constructor and setListener both end in refresh, which writes the title line and
 * hands the subtitle and the trailing controls to two helpers. Input runs the other way, into the
 * store: a click or Return sets its route, and the buttons call its operations with a copy of the
 * listener taken at the last refresh. The store is held by reference and has to outlive the row.
 * The folder label's width cap is shared work: the label sets it, and a new text or row width
 * lifts it.
 */
#include "PortRowView.h"

#include "Badge.h"
#include "ColorLabel.h"
#include "Fonts.h"
#include "Hover.h"
#include "HoverIconButton.h"
#include "Painting.h"
#include "PortStore.h"
#include "Presentation.h"
#include "RowContextMenu.h"
#include "Spinner.h"
#include "SymbolView.h"
#include "Theme.h"

#include "Formatting.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <cmath>

namespace TideWarden::Popover {

using TideWardenKit::Exposure;
using TideWardenKit::ListeningPort;
using TideWardenKit::PortCategory;
namespace Format = TideWardenKit::Format;
using namespace Qt::StringLiterals;
using namespace Views;

namespace {

// ":3000" centred on a faint rounded chip at least 54 wide.
class PortChip : public ColorLabel
{
public:
    // The port is never cut short: eliding is off, and the fixed policy makes the layout keep to
    // sizeHint.
    explicit PortChip(QWidget *parent)
        : ColorLabel({}, Fonts::mono(12.5, Fonts::semibold), Theme::text, parent)
    {
        setElideMode(Qt::ElideNone);
        setAlignment(Qt::AlignCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QSize text = ColorLabel::sizeHint();
        // The floor of 54 lines up the chips of short ports: a text 38 wide gives 54, one 61 wide
        // gives 61. The extra 8 of height leaves 4 above and 4 below the centred text.
        return QSize(std::max(54, text.width()), text.height() + 8);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        fillContinuousRect(painter, rect(), 6, Theme::chipFill.resolved());
        // Ended before the base class paints, because a widget takes only one active painter at a
        // time.
        painter.end();
        ColorLabel::paintEvent(event);
    }
};

// The platform's tertiary label colour: the ink at about a quarter.
constexpr Color tertiary = Color::dynamic(0x000000, 0xFFFFFF, 0.26, 0.25);

ColorLabel *subtitleText(bool mono, Qt::TextElideMode elide, QWidget *parent)
{
    auto *label =
        new ColorLabel({}, mono ? Fonts::mono(11.5) : Fonts::ui(11.5), Theme::secondary, parent);
    label->setElideMode(elide);
    // A text that may not be cut keeps its full width; the others keep the label's own policy and
    // give way when the line is short.
    if (elide == Qt::ElideNone)
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// The folder, cut in the middle where the line is short, and only as wide as the text it
// shows: the width the cut leaves over goes back to the line, so the dot after it follows
// the text. The row lifts the cap when the text or its own width changes.
class FolderLabel : public ColorLabel
{
public:
    FolderLabel(QWidget *parent) : ColorLabel({}, Fonts::mono(11.5), Theme::secondary, parent)
    {
        setElideMode(Qt::ElideMiddle);
    }

    void setFolder(const QString &folder)
    {
        // The same text keeps its cap, so a refresh that changes nothing does not set off another
        // round of layout.
        if (folder == text())
            return;
        // The old cap fits the old text; left in place, it would cut a longer folder even where
        // the line has room.
        uncap();
        setText(folder);
    }
    void uncap() { setMaximumWidth(QWIDGETSIZE_MAX); }

protected:
    // Measures the text as it is cut for the present width and caps the label at that. With an
    // area of 200 and a cut text 187.3 wide, used is 188 and the maximum drops by 12. The resize
    // that follows has no width left over, so it sets no new cap. Rounding up matters: at 187 the
    // text would no longer fit and would be cut again.
    void resizeEvent(QResizeEvent *event) override
    {
        ColorLabel::resizeEvent(event);
        const Fonts::Metrics metrics(font());
        const int area = contentsRect().width();
        const QString shown = metrics.elided(text(), Qt::ElideMiddle, area);
        const int used = int(std::ceil(metrics.advance(shown)));
        // The difference is taken from width() and not from the contents, so the label's margins
        // stay inside the cap.
        if (used < area)
            setMaximumWidth(width() - (area - used));
    }
};

// Centres `content` in a fixed square. Adding it to the layout makes the slot its parent, so
// `content` may come without one and is shown, hidden and deleted with the slot.
QWidget *square30(QWidget *content, QWidget *parent)
{
    auto *slot = new QWidget(parent);
    slot->setFixedSize(30, 30);
    auto *layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return slot;
}

} // namespace

PortRowView::PortRowView(PortStore &store, const ListeningPort &listener, QWidget *parent)
    : QWidget(parent), m_store(store), m_listener(listener), m_hover(new Hover(this))
{
    setAttribute(Qt::WA_Hover);
    // Tab only: a click on the row leaves the keyboard where it was, in the search field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_chip = new PortChip(this);
    m_name = new ColorLabel({}, Fonts::ui(13, Fonts::semibold), Theme::text, this);
    m_pin = new SymbolView(u"pin.fill"_s, 9, Theme::secondary, this);
    m_pin->setMeaning(u"Pinned"_s);
    m_badge = new Badge({}, std::nullopt, this);
    m_exposure = new Badge({}, Theme::amberText, this);

    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(m_name, 0);
    title->addWidget(m_pin);
    title->addWidget(m_badge);
    title->addWidget(m_exposure);
    // The stretch takes the free width, which keeps the pin and badges right behind the name.
    title->addStretch(1);

    m_folder = new FolderLabel(this);
    m_folderDot = subtitleText(false, Qt::ElideNone, this);
    m_folderDot->setText(u"·"_s);
    // The dot only separates two texts, so assistive technologies skip it.
    Accessibility::hide(m_folderDot);
    m_process = subtitleText(true, Qt::ElideRight, this);
    m_pid = subtitleText(false, Qt::ElideNone, this);
    m_uptime = subtitleText(false, Qt::ElideNone, this);
    auto *subtitle = new QHBoxLayout;
    subtitle->setSpacing(5);
    subtitle->addWidget(m_folder, 0);
    subtitle->addWidget(m_folderDot);
    subtitle->addWidget(m_process, 0);
    subtitle->addWidget(m_pid);
    subtitle->addWidget(m_uptime);
    subtitle->addStretch(1);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addLayout(title);
    lines->addLayout(subtitle);

    // Symbol, help and action are placeholders here; updateActions sets them, since they depend on
    // the listener.
    m_openOrCopy = new HoverIconButton(u"arrow.up.right"_s, {}, false, 15, {}, this);
    m_spinner = new Spinner(14);
    m_spinnerSlot = square30(m_spinner, this);
    m_lock = new SymbolView(u"lock.fill"_s, 13, tertiary, this);
    // The same size as the spinner's slot, so the row does not shift when one takes the other's
    // place.
    m_lock->setFixedSize(30, 30);
    m_kill = new HoverIconButton(u"xmark.circle"_s, {}, true, 16, {}, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 7, 6, 7);
    row->setSpacing(10);
    row->addWidget(m_chip);
    row->addLayout(lines, 1);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(0);
    actions->addWidget(m_openOrCopy);
    actions->addWidget(m_spinnerSlot);
    actions->addWidget(m_lock);
    actions->addWidget(m_kill);
    row->addLayout(actions);

    // Last, because it writes to every text and button made above.
    refresh();
}

// The listener is replaced before the refresh, as refresh and the event handlers all read
// m_listener. A menu already open keeps acting on the listener it was opened with.
void PortRowView::setListener(const ListeningPort &listener)
{
    m_listener = listener;
    refresh();
}

RowContextMenu *PortRowView::contextMenu() const
{
    // A closed menu is deleted a little later, so the pointer can still be set while the menu is
    // hidden; once it is deleted, the QPointer reads null.
    return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr;
}

QList<QWidget *> PortRowView::tabStops()
{
    // The kill button is listed even while a lock or spinner stands in its place: Qt passes over
    // hidden widgets when Tab moves the focus.
    return {this, m_openOrCopy, m_kill};
}

void PortRowView::refresh()
{
    const ListeningPort &l = m_listener;
    m_chip->setText(u":%1"_s.arg(l.port));
    m_name->setText(Format::oneLine(m_store.displayName(l)));
    setAccessibleName(m_chip->text() + u' ' + m_name->text());
    // Pins are stored by port number as text, such as "3000", so the mark belongs to the port and
    // shows for whichever listener holds it.
    m_pin->setVisible(m_store.settings().data().pinned.contains(QString::number(l.port)));

    const std::optional<QString> badge = m_store.badge(l);
    m_badge->setText(badge.value_or(QString()));
    m_badge->setVisible(badge.has_value());
    // Loopback sets no text: the badge is hidden below, so what it held before does not show.
    switch (l.exposure.kind) {
    case Exposure::Kind::allInterfaces:
        m_exposure->setText(u"all interfaces"_s);
        break;
    case Exposure::Kind::specific:
        m_exposure->setText(l.exposure.address);
        break;
    case Exposure::Kind::loopback:
        break;
    }
    m_exposure->setVisible(l.exposure.kind != Exposure::Kind::loopback);

    updateSubtitle();
    updateActions();
}

void PortRowView::updateSubtitle()
{
    const ListeningPort &l = m_listener;
    const bool project = l.category() == PortCategory::project;
    std::optional<QString> folder;
    // A project shows its folder, or failing that its container's name. With neither, the folder
    // and its dot are hidden and the line holds the uptime alone.
    if (project) {
        folder = Presentation::folderLabel(l);
        if (folder)
            folder = Format::oneLine(*folder);
        else if (l.containerName)
            folder = u"container "_s + Format::isolated(*l.containerName);
    }
    // The cast holds because the constructor only ever puts a FolderLabel here. Going through
    // setFolder and not setText lifts the cap for a new text.
    static_cast<FolderLabel *>(m_folder)->setFolder(folder.value_or(QString()));
    m_folder->setVisible(folder.has_value());
    m_folderDot->setVisible(folder.has_value());

    m_process->setText(Format::oneLine(l.processName));
    m_process->setVisible(!project);
    m_pid->setText(u"· pid %1 ·"_s.arg(l.pid));
    // The visible text carries its separating dots; the accessible name leaves them out.
    m_pid->setAccessibleName(u"pid %1"_s.arg(l.pid));
    m_pid->setVisible(!project);

    const bool stale = m_store.isStale(l);
    m_uptime->setText(m_store.uptimeText(l));
    // Font and colour are set on both paths, so a row that stops being stale loses its emphasis.
    m_uptime->setFont(Fonts::ui(11.5, stale ? Fonts::semibold : QFont::Normal));
    m_uptime->setColor(stale ? Theme::amberText : Theme::secondary);
}

void PortRowView::updateActions()
{
    const ListeningPort &l = m_listener;
    // A local name for the store lets the actions below capture it without capturing the row. `l`
    // is captured by value, which copies the listener itself, so each action keeps its own until
    // the next refresh replaces it.
    PortStore &store = m_store;
    if (l.isLikelyHTTP()) {
        const std::optional<QUrl> url = store.url(l);
        m_openOrCopy->setSymbol(u"arrow.up.right"_s);
        m_openOrCopy->setHelp(u"Open %1"_s.arg(url ? url->toString() : QString()));
        m_openOrCopy->setAction([&store, l] { store.open(l); });
    } else {
        m_openOrCopy->setSymbol(u"doc.on.doc"_s);
        m_openOrCopy->setHelp(u"Copy 127.0.0.1:%1"_s.arg(l.port));
        m_openOrCopy->setAction([&store, l] { store.copyAddress(l); });
    }

    // Exactly one of the three shows: the spinner while a kill runs, even for a protected
    // listener, otherwise the lock if it is protected, otherwise the kill button.
    const bool killing = store.killing().contains(l.id());
    m_spinnerSlot->setVisible(killing);
    m_lock->setVisible(!killing && l.protection.has_value());
    m_kill->setVisible(!killing && !l.protection);
    if (l.protection) {
        const QString reason = u"%1: %2"_s.arg(l.protection->title(), l.protection->advice());
        m_lock->setToolTip(plainToolTip(reason));
        m_lock->setMeaning(reason);
    }
    m_kill->setHelp(u"Kill "_s + Format::isolated(l.processName) + u" (pid "_s +
                    QString::number(l.pid) + u')');
    m_kill->setAction([&store, l] { store.requestKill(l, false); });
}

void PortRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_hover->isOn())
        fillContinuousRect(painter, rect(), 8, Color::primary(0.045).resolved());
    if (hasFocus())
        strokeFocusRing(painter, rect(), 8);
}

bool PortRowView::isHovering() const
{
    return m_hover->isOn();
}

void PortRowView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row does nothing, so a press can be taken back by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_store.setRoute(Route::detail(m_listener.id()));
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PortRowView::keyPressEvent(QKeyEvent *event)
{
    // Compares the key with its modifiers, so Ctrl+Return goes on to the base class. Enter on the
    // keypad carries KeypadModifier and needs a comparison of its own.
    const QKeyCombination key = event->keyCombination();
    if (key == QKeyCombination(Qt::Key_Return) || key == QKeyCombination(Qt::Key_Enter) ||
        key == QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter)) {
        m_store.setRoute(Route::detail(m_listener.id()));
        return;
    }
    // The Menu key comes as a context menu event of its own; Shift+F10 is its stand-in on
    // keyboards without one.
    if (key == QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)) {
        const QPoint centre = rect().center();
        // The event may live on the stack: the handler only reads its position, and popup returns
        // without waiting for the menu.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, centre, mapToGlobal(centre));
        contextMenuEvent(&menu);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PortRowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A change of height alone leaves the cap, as it gives the folder no more room.
    if (event->size().width() != event->oldSize().width())
        static_cast<FolderLabel *>(m_folder)->uncap(); // the line's room is new
}

void PortRowView::contextMenuEvent(QContextMenuEvent *event)
{
    // One menu at a time. The old one still deletes itself on closing, although m_menu moves on to
    // the new one.
    if (m_menu)
        m_menu->close();
    m_menu = new RowContextMenu(m_store, m_listener, this);
    // The row is the menu's parent, so without this each closed menu would stay in memory as long
    // as the row does.
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->popup(event->globalPos());
    event->accept();
}

} // namespace TideWarden::Popover
