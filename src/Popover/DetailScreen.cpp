/*
 * Builds the detail screen's widgets once and afterwards only pushes new values into them. The
 * updates are nested: setListener ends in updateSettingsDependent, which ends in updateStatus. A
 * newer listener enters at the first, a settings change at the second and a statistics sample at
 * the last, so each refreshes only what it can affect. The buttons change nothing here themselves;
 * they pass a copy of m_listener to the store. Sampling follows the show and hide events, with
 * m_statsToken marking a loop that still has to be ended.
 */
#include "DetailScreen.h"

#include "DetailCards.h"
#include "DetailText.h"

#include "Accessibility.h"
#include "Badge.h"
#include "ColorLabel.h"
#include "Fonts.h"
#include "HoverIconButton.h"
#include "Icons.h"
#include "PaintedButton.h"
#include "Painting.h"
#include "RoundedFill.h"
#include "ScrollArea.h"
#include "Theme.h"

#include "Formatting.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace TideWarden::Popover {

using namespace Views;

namespace {

// ":5173" in mint on a navy tile.
class PortTile : public RoundedFill, public AccessibleText
{
public:
    // The Fixed policy makes sizeHint the tile's real size, so the tile is as wide as its number
    // needs.
    explicit PortTile(QWidget *parent) : RoundedFill(Theme::navy, 9, parent)
    {
        setFont(Fonts::mono(20, Fonts::semibold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setPort(TideWardenKit::Port port)
    {
        m_text = u':' + QString::number(port);
        // ":80" and ":5173" differ in width, so the layout has to ask for the hint again. The
        // repaint is requested separately because a port of equal width leaves the geometry
        // unchanged.
        updateGeometry();
        update();
        Accessibility::textChanged(this);
    }
    QString accessibleText() const override { return m_text; }
    QSize sizeHint() const override
    {
        // The text is drawn centred, so the extra 20 and 16 become 10 at each side and 8 above and
        // below. Rounding up keeps a fractional advance from being cut: 60.2 + 20 gives 81.
        const Fonts::Metrics metrics(font());
        return QSize(int(std::ceil(metrics.advance(m_text) + 20)),
                     int(std::ceil(metrics.height() + 16)));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The fill goes first, and the base class has finished painting before a second painter
        // opens on this widget.
        RoundedFill::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Theme::mint.resolved());
        Fonts::draw(painter, rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text, font());
    }

private:
    QString m_text;
};

class Dot : public QWidget
{
public:
    explicit Dot(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(7, 7);
        // Decoration only: the status text beside it already says that the port is listening.
        Accessibility::hide(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::green.resolved());
        painter.drawEllipse(QRectF(rect()));
    }
};

// A wide action button: a symbol over its title, on a rounded fill.
class BigButton : public PaintedButton
{
public:
    BigButton(const QString &title, const QString &symbol, Color fg, Color bg,
              std::function<void()> action, QWidget *parent)
        : PaintedButton(title, Fonts::ui(12, Fonts::semibold), parent), m_symbol(symbol), m_fg(fg),
          m_bg(bg)
    {
        takeTabFocus(10);
        // The row shares its width equally, whatever the titles' widths.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAction(std::move(action));
    }
    QSize sizeHint() const override
    {
        // The height given is 10 + 18 + 4 + 10 = 42, exactly what paintEvent keeps clear of the
        // title: 32 above it and 10 below. Change the two together.
        return paddedTextSize(QSizeF(20, padding + symbolLine + gap + padding));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        fillContinuousRect(painter, rect(), 10, m_bg.resolved());
        const QColor ink = m_fg.resolved();
        // The symbol is centred in its 18-point line, at y = 10 + 9 = 19, and the title's area
        // starts at 10 + 18 + 4 = 32.
        Icons::paint(painter, m_symbol, QPointF(width() / 2.0, padding + symbolLine / 2),
                     symbolSide, ink);
        painter.setPen(ink);
        const qreal top = padding + symbolLine + gap;
        Fonts::draw(painter, QRectF(0, top, width(), height() - top - padding),
                    Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text(), font());
    }

private:
    static constexpr qreal padding = 10;
    static constexpr qreal symbolSide = 15;
    static constexpr qreal symbolLine = 18; // the symbol's line at 15 points
    static constexpr qreal gap = 4;

    QString m_symbol;
    Color m_fg;
    Color m_bg;
};

} // namespace

DetailScreen::DetailScreen(PortStore &store, const PortStore::ListeningPort &listener,
                           QWidget *parent)
    : QScrollArea(parent), m_store(store), m_listener(listener)
{
    setFixedHeight(screenHeight);
    Views::ScrollArea::prepare(this);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildNavigation());
    layout->addWidget(buildTitle());
    layout->addWidget(buildActions());
    m_project = new ProjectSection(store, content);
    m_process = new ProcessSection(content);
    m_sockets = new SocketsSection(content);
    layout->addWidget(m_project);
    layout->addWidget(m_process);
    layout->addWidget(m_sockets);
    layout->addStretch(1);
    Views::ScrollArea::setContent(this, content);

    // Comes after all the building, since it goes through the labels, buttons and cards without
    // checking for null.
    setListener(listener);
    connect(&store.settings(), &AppSettings::dataChanged, this,
            &DetailScreen::updateSettingsDependent);
    // A sample also serves as the clock tick: the uptime and the start text are rewritten with it,
    // without a timer of their own.
    connect(&store, &PortStore::statsChanged, this, [this] {
        m_process->setStats(m_store.stats());
        updateStatus();
    });
    // The signal tells only of later changes, so what the store holds already is shown here.
    m_process->setStats(store.stats());
}

DetailScreen::~DetailScreen()
{
    // A hide event sent during the base class's destruction would no longer reach this class's
    // override, so a loop still running is ended here. After an ordinary hide the token is empty
    // and this does nothing.
    stopStats();
}

QWidget *DetailScreen::buildNavigation()
{
    // Created without a parent, as are the rows of the other two builders; adding it to the
    // constructor's layout hands it to `content`.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 10, 10, 6);
    layout->setSpacing(4);
    m_back = new HoverIconButton(
        u"chevron.left"_s, u"Back to all ports"_s, false, 14,
        [this] { m_store.setRoute(Route::list()); }, row);
    layout->addWidget(m_back);
    auto *label = new ColorLabel(u"All ports"_s, Fonts::ui(12), Theme::secondary, row);
    label->setElideMode(Qt::ElideNone);
    layout->addWidget(label);
    layout->addStretch(1);
    // The symbol and help are placeholders. A click does not change them directly;
    // updateSettingsDependent sets them from the stored pins.
    m_pin = new HoverIconButton(u"pin"_s, u"Pin to top"_s, false, 15,
                                withShown([this](const auto &shown) { m_store.togglePin(shown); }),
                                row);
    layout->addWidget(m_pin);
    return row;
}

QWidget *DetailScreen::buildTitle()
{
    auto *block = new QWidget;
    auto *layout = new QHBoxLayout(block);
    layout->setContentsMargins(16, 4, 16, 14);
    layout->setSpacing(12);
    m_portTile = new PortTile(block);
    layout->addWidget(m_portTile, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(7);
    m_name = new ColorLabel(QString(), Fonts::ui(16, Fonts::bold), Theme::text, block);
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    nameLine->addWidget(m_name, 0, Qt::AlignVCenter);
    m_badge = new Badge(QString(), std::nullopt, block);
    nameLine->addWidget(m_badge, 0, Qt::AlignVCenter);
    // Takes the spare width, so the badge stays next to a short name instead of drifting to the
    // right edge.
    nameLine->addStretch(1);
    texts->addLayout(nameLine);

    auto *statusLine = new QHBoxLayout;
    statusLine->setSpacing(6);
    statusLine->addWidget(new Dot(block), 0, Qt::AlignVCenter);
    m_status = new ColorLabel(QString(), Fonts::ui(12), Theme::secondary, block);
    statusLine->addWidget(m_status, 1, Qt::AlignVCenter);
    texts->addLayout(statusLine);

    layout->addLayout(texts, 1);
    return block;
}

QWidget *DetailScreen::buildActions()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 0, 14, 14);
    layout->setSpacing(8);
    m_open = new BigButton(u"Open"_s, u"arrow.up.right"_s, Color::white(), Theme::accent,
                           withShown([this](const auto &shown) { m_store.open(shown); }), row);
    // The title depends on the listener, so setListener fills it in.
    m_copy = new BigButton(QString(), u"doc.on.doc"_s, Color::primary(), Theme::chipFill,
                           withShown([this](const auto &shown) { m_store.copyURL(shown); }), row);
    m_kill = new BigButton(
        u"Kill"_s, u"xmark.circle"_s, Theme::danger, Theme::dangerFill.opacity(0.09),
        withShown([this](const auto &shown) { m_store.requestKill(shown, false); }), row);
    // Hidden buttons take neither width nor spacing. In a row 380 wide, three buttons get (380 -
    // 28 - 16) / 3 = 112 each, and two get (380 - 28 - 8) / 2 = 172.
    for (QAbstractButton *button : {m_open, m_copy, m_kill})
        layout->addWidget(button, 1);
    return row;
}

QWidget *DetailScreen::firstControl() const
{
    return m_back;
}

std::function<void()>
DetailScreen::withShown(std::function<void(const PortStore::ListeningPort &)> operation)
{
    // The store works on a copy: the action may hand this screen a newer listener.
    return [this, operation = std::move(operation)] {
        // Read at the click, not when the button was built, so the action gets the latest scan's
        // listener.
        const PortStore::ListeningPort shown = m_listener;
        operation(shown);
    };
}

void DetailScreen::setListener(const PortStore::ListeningPort &listener)
{
    // Stored first, because the updates called at the end read m_listener and not the parameter. A
    // running statistics loop is left alone.
    m_listener = listener;
    // The cast holds because buildTitle, the one place that sets m_portTile, puts a PortTile
    // there.
    static_cast<PortTile *>(m_portTile)->setPort(listener.port);
    m_open->setVisible(listener.isLikelyHTTP());
    m_copy->setText(DetailText::copyTitle(listener));
    m_copy->setAccessibleName(m_copy->text());
    m_kill->setVisible(listener.canKill());
    // Without a project the card is hidden and keeps its earlier content, which is replaced before
    // it counts again.
    m_project->setVisible(listener.project.has_value());
    if (listener.project)
        m_project->setListener(listener);
    m_sockets->setListener(listener);
    updateSettingsDependent();
}

// Everything that a change of the settings can change: the pin, the display name (a custom
// name), the badge; and with them the texts that follow the clock.
void DetailScreen::updateSettingsDependent()
{
    // Pins are kept by port number as text, such as "5173", so a pin applies to whichever process
    // listens on that port.
    const bool pinned = m_store.settings().data().pinned.contains(QString::number(m_listener.port));
    m_pin->setSymbol(pinned ? u"pin.fill"_s : u"pin"_s);
    m_pin->setHelp(pinned ? u"Unpin"_s : u"Pin to top"_s);
    m_name->setText(TideWardenKit::Format::oneLine(m_store.displayName(m_listener)));
    const auto badge =
        DetailText::frameworkBadge(m_listener, m_store.settings().data().showFrameworkBadges);
    if (badge) {
        m_badge->setText(*badge);
        // frameworkBadge returns a value only if the listener has a framework, which is what
        // allows this dereference. Keep it inside the check.
        m_badge->setColor(FrameworkStyle::of(*m_listener.framework).fg);
    }
    m_badge->setVisible(badge.has_value());
    updateStatus();
}

void DetailScreen::updateStatus()
{
    // One reading of the clock serves both texts, so the uptime and the start cannot disagree. The
    // process card gets its listener here, not in setListener, because its start is relative to
    // `now`: "Today" has to become "Yesterday" after midnight.
    const QDateTime now = m_store.clock().now();
    m_status->setText(DetailText::status(m_listener, now));
    m_process->setListener(m_listener, now);
}

void DetailScreen::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    startStats();
}

void DetailScreen::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    stopStats();
}

void DetailScreen::startStats()
{
    // A show event can arrive while a loop is already running. Beginning another would overwrite
    // the token, and the first loop could no longer be ended from here.
    if (m_store.isDemo() || m_statsToken)
        return;
    m_statsToken = m_store.beginStats(m_listener.pid);
}

void DetailScreen::stopStats()
{
    // The exchange empties m_statsToken before endStats is entered, so each token is handed back
    // once, even if hiding is followed by destruction.
    if (m_statsToken)
        m_store.endStats(*std::exchange(m_statsToken, std::nullopt));
}

} // namespace TideWarden::Popover
