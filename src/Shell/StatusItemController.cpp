#include "StatusItemController.h"

#include "Fonts.h"
#include "Icons.h"
#include "KeyboardTable.h"
#include "PanelPlacement.h"
#include "PopoverPanel.h"
#include "PortStore.h"
#include "PressWatch.h"
#include "Theme.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include <cmath>

namespace TideWarden::Shell {

namespace {

using namespace Qt::StringLiterals;

const QColor edgeColor = QColor(0x2E4A70);
const QString markSymbol = u"dot.radiowaves.left.and.right"_s;
// Longer than a click's press and release and the host's call that follows.
constexpr qint64 closingClickMs = 600;

// The tray icon, drawn when the tray asks for it, at the size and device ratio it asks
// for: an XEmbed tray paints it into its socket, whatever the socket's size, so nothing
// is scaled. A StatusNotifierItem host is sent the icon at the sizes listed here, which
// it picks from: the tiles of the common panel heights at scales 1, 1.5 and 2.
class TrayIconEngine : public QIconEngine
{
public:
    TrayIconEngine(QString count, bool badge) : m_count(std::move(count)), m_badge(badge) {}

    // The tile takes as many whole device pixels as the square in `rect` holds, in its
    // middle, so that it is drawn pixel for pixel (rect's logical size can exceed the
    // window's own pixels by a fraction at a fractional scale).
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const QTransform toDevice = painter->deviceTransform();
        const qreal ratio = toDevice.m22();
        if (toDevice.type() > QTransform::TxScale || ratio <= 0 || toDevice.m11() != ratio) {
            // Turned or mirrored: no pixel grid to keep to.
            const int side = std::min(rect.width(), rect.height());
            painter->drawImage(QRect(rect.topLeft(), QSize(side, side)),
                               StatusItemController::iconImage(side, 1, m_count, m_badge));
            return;
        }
        const QRectF device = toDevice.mapRect(QRectF(rect));
        const int side = int(std::floor(std::min(device.width(), device.height()) + 0.001));
        if (side < 1)
            return;
        const QPointF corner(std::floor(device.x() + (device.width() - side) / 2),
                             std::floor(device.y() + (device.height() - side) / 2));
        QImage tile = StatusItemController::iconImage(side, 1, m_count, m_badge);
        tile.setDevicePixelRatio(ratio);
        painter->drawImage(toDevice.inverted().map(corner), tile);
    }

    // `size` in device pixels, as QIcon asks for it.
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QPixmap::fromImage(StatusItemController::iconImage(side, 1, m_count, m_badge));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : {16, 20, 22, 24, 30, 31, 32, 33, 36, 42, 44, 48, 64})
            sizes.append(QSize(side, side));
        return sizes;
    }

    QIconEngine *clone() const override { return new TrayIconEngine(m_count, m_badge); }

private:
    QString m_count;
    bool m_badge;
};

} // namespace

StatusItemController::StatusItemController(PortStore &store, AppSettings &settings,
                                           ShowSettings showSettings, QWidget *content,
                                           QObject *parent)
    : QObject(parent), m_store(store), m_settings(settings),
      m_showSettings(std::move(showSettings)), m_tray(new QSystemTrayIcon(this)),
      m_menu(std::make_unique<QMenu>()), m_panel(new PopoverPanel(content)),
      m_pressWatch(new Platform::PressWatch(this)), m_panelHotKey(new QAction(m_panel))
{
    m_panel->addAction(m_panelHotKey);
    // A held shortcut opened the panel once; its repeats must not close it again.
    m_panelHotKey->setAutoRepeat(false);
    connect(m_panelHotKey, &QAction::triggered, this, &StatusItemController::hide);
    connect(&m_settings, &AppSettings::dataChanged, this, &StatusItemController::updatePanelHotKey);
    updatePanelHotKey();
    buildMenu();
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) { activated(why); });
    connect(m_panel, &PopoverPanel::hidden, this, [this] {
        m_pressWatch->stop();
        m_store.setPanelVisible(false);
    });
    connect(m_pressWatch, &Platform::PressWatch::pressedElsewhere, this,
            &StatusItemController::hideOnPressElsewhere);
    connect(m_panel, &PopoverPanel::escapePressed, this, [this] { m_store.escape(); });
    m_store.closePanel = [self = QPointer(this)] {
        if (self)
            self->hide();
    };

    // The title and the dot read the listeners, the conflict and the settings.
    connect(&m_store, &PortStore::portsChanged, this, &StatusItemController::updateAppearance);
    connect(&m_store, &PortStore::activeConflictChanged, this,
            &StatusItemController::updateAppearance);
    connect(&m_settings, &AppSettings::dataChanged, this, &StatusItemController::updateAppearance);
    updateAppearance();
    showIconWhereTrayRuns();
}

StatusItemController::~StatusItemController()
{
    m_store.closePanel = nullptr;
    delete m_panel;
}

bool StatusItemController::isPanelVisible() const
{
    return m_panel->isVisible();
}

void StatusItemController::show()
{
    m_store.setPanelVisible(true);
    const QRect icon = m_tray->isVisible() ? m_tray->geometry() : QRect();
    const QPoint pointer = QCursor::pos();
    const QPoint anchor = icon.isEmpty() ? pointer : icon.center();
    QScreen *screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(anchor, m_panel->size());
    m_panel->showAt([this, icon, pointer, available](const QSize &size) {
        const std::optional<int> shownTop =
            m_panel->isVisible() ? std::optional(m_panel->y()) : std::nullopt;
        return PanelPlacement::topLeft(icon, pointer, available, size, shownTop);
    });
    m_pressWatch->start();
}

void StatusItemController::hide()
{
    m_panel->hide();
}

void StatusItemController::toggle()
{
    if (isPanelVisible())
        hide();
    else
        show();
}

// A click that follows the previous one closely arrives as a double click.
void StatusItemController::activated(int reason)
{
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    // A StatusNotifierItem host, which gives no icon geometry, is another program: the
    // press of a click on its icon hid the panel, and the activation it sends on the
    // release is that same click. An icon in an XEmbed tray is this program's own window.
    const bool hostOwnsIcon = m_tray->geometry().isEmpty();
    if (hostOwnsIcon && m_sincePressHid.isValid() && m_sincePressHid.elapsed() < closingClickMs) {
        m_sincePressHid.invalidate();
        return;
    }
    toggle();
}

void StatusItemController::hideOnPressElsewhere()
{
    hide();
    m_sincePressHid.start();
}

// On X11 the icon waits for a tray host that starts later and goes into it. Elsewhere an
// icon shown without a tray only draws a warning, and the tray is looked for once a run.
void StatusItemController::showIconWhereTrayRuns()
{
    if (QGuiApplication::platformName() == u"xcb"_s || QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->show();
}

void StatusItemController::buildMenu()
{
    const auto add = [this](const QString &text, const QKeySequence &shortcut, auto slot) {
        QAction *action = m_menu->addAction(text);
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(u"Rescan Ports"_s, QKeySequence(Qt::CTRL | Qt::Key_R), [this] { m_store.refresh(); });
    add(u"Settings…"_s, QKeySequence(Qt::CTRL | Qt::Key_Comma),
        [this] { m_showSettings(std::nullopt); });
    add(u"Check for Updates…"_s, QKeySequence(), [this] {
        if (checkForUpdates)
            checkForUpdates();
    });
    m_menu->addSeparator();
    add(u"Quit Tide Warden"_s, QKeySequence(Qt::CTRL | Qt::Key_Q),
        [] { QCoreApplication::quit(); });
}

void StatusItemController::updateAppearance()
{
    const QString title = m_store.menuBarTitle();
    m_tray->setToolTip(toolTip(title));
    const QString count = iconCount(title);
    const bool badge = m_store.showBadge();
    if (m_shownBadge == badge && m_shownCount == count)
        return;
    m_shownCount = count;
    m_shownBadge = badge;
    m_tray->setIcon(QIcon(new TrayIconEngine(count, badge)));
}

// The tile fills the whole square, opaque to its corners: a tray that offers no
// transparent visual (an XEmbed host such as trayer) shows a transparent pixel in the
// background of its socket, which need not be the bar's colour. Being its own ground,
// the tile reads the same on a dark and on a light bar.
QImage StatusItemController::iconImage(int size, qreal devicePixelRatio, const QString &count,
                                       bool badge)
{
    const int pixels = qRound(size * devicePixelRatio);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, size, size);
    painter.fillRect(tile, Views::Theme::navy.resolved());
    // A lighter edge keeps the tile apart from a dark bar.
    painter.setPen(QPen(edgeColor, 1.0 / devicePixelRatio));
    const qreal inset = 0.5 / devicePixelRatio;
    painter.drawRect(tile.adjusted(inset, inset, -inset, -inset));

    // The drawn part of the symbol takes this share of its square.
    constexpr qreal symbolInk = 0.62;
    if (count.isEmpty()) {
        Views::Icons::paint(painter, markSymbol, tile.center(), size * 0.76 / symbolInk,
                            Views::Theme::mint.resolved());
    } else {
        // The mark in the upper band, the count as large as it fits below it.
        const qreal band = size * 0.42;
        Views::Icons::paint(painter, markSymbol, QPointF(size / 2.0, band / 2 + size * 0.06),
                            band / symbolInk, Views::Theme::mint.resolved());
        const QRectF text(1, band + size * 0.04, size - 2, size - band - size * 0.06);
        QFont font = Views::Fonts::ui(size, Views::Fonts::bold);
        font.setPixelSize(std::max(7, qRound(text.height())));
        while (font.pixelSize() > 7 && QFontMetricsF(font).horizontalAdvance(count) > text.width())
            font.setPixelSize(font.pixelSize() - 1);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(text, Qt::AlignCenter, count);
    }
    if (badge) {
        const QRectF dot = badgeRect(size);
        painter.setBrush(Views::Theme::amber.resolved());
        QColor rim = QGuiApplication::palette().color(QPalette::Window);
        rim.setAlphaF(0.9);
        painter.setPen(QPen(rim, 1));
        painter.drawEllipse(dot);
    }
    return image;
}

QRectF StatusItemController::badgeRect(int size)
{
    // 7 pixels on a 22-pixel bar, in the top right corner over the mark's outer wave.
    const qreal side = std::max(5, qRound(size * 7 / 22.0));
    const qreal top = std::max(1, qRound(size / 11.0));
    return {size - side - 1.5, top + 0.5, side, side};
}

QString StatusItemController::iconCount(const QString &title)
{
    bool isNumber = false;
    const int number = title.toInt(&isNumber);
    if (!isNumber || number <= 0)
        return {};
    return number > 99 ? u"99+"_s : title;
}

void StatusItemController::updatePanelHotKey()
{
    m_panelHotKey->setShortcut(keySequence(m_settings.data().hotKey));
}

QKeySequence StatusItemController::keySequence(const std::optional<HotKeyCombo> &combo)
{
    if (!combo)
        return {};
    const auto keys = Platform::Keyboard::keys();
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const Platform::Keyboard::Key &k) {
        return k.macKeyCode == combo->keyCode;
    });
    if (key == keys.end())
        return {};
    Qt::KeyboardModifiers modifiers;
    for (const Platform::Keyboard::Modifier &modifier : Platform::Keyboard::modifiers()) {
        if (combo->modifiers & modifier.carbonBit)
            modifiers |= modifier.qtModifier;
    }
    if (key->keypad)
        modifiers |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(modifiers, key->qtKey));
}

QString StatusItemController::toolTip(const QString &title)
{
    return title.isEmpty() ? u"Tide Warden"_s : u"Tide Warden — "_s + title;
}

} // namespace TideWarden::Shell
