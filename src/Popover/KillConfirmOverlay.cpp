/*
 * Paints the dimmed backdrop, lays out the modal card and turns its controls into calls on the
 * store and the settings. updateTexts() is the one path that fills the card: it runs at
 * construction, for a new request and when the ports or the settings change, and it ends by
 * fitting the card to its new height. The buttons only tell the store to kill or to drop the
 * request; nothing here hides or deletes the overlay. The checkbox both shows and writes a
 * setting, so each direction takes care not to set off the other.
 */
#include "KillConfirmOverlay.h"

#include "KillConfirmText.h"

#include "Accessibility.h"
#include "ColorLabel.h"
#include "Fonts.h"
#include "IconTile.h"
#include "Icons.h"
#include "PaintedButton.h"
#include "Painting.h"
#include "RoundedFill.h"
#include "TextMeasure.h"
#include "Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace TideWarden::Popover {

using namespace Views;

namespace {

constexpr int cardBottomMargin = 16;

// Shared by the fill, the hairline edge and the twin that casts the shadow, so that their outlines
// coincide.
constexpr qreal cardRadius = 14;

} // namespace

// The card's rounded ground.
class CardGround : public RoundedFill
{
public:
    // Base of the visible card and also the shadow's twin as it stands. It is outside the unnamed
    // namespace because the header declares the class and keeps a pointer to it.
    explicit CardGround(QWidget *parent) : RoundedFill(Theme::alertFill, cardRadius, parent) {}
};

namespace {

// The card, with its hairline edge; clicks on it stay on it rather than reach the backdrop.
class Card : public CardGround
{
public:
    using CardGround::CardGround;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The fill goes first, or it would cover the hairline.
        CardGround::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        strokeContinuousRect(painter, rect(), cardRadius, Color::primary(0.14).resolved(), 0.5);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

// The app's tile with an amber exclamation badge over its bottom right corner.
class WarningIcon : public QWidget
{
public:
    explicit WarningIcon(QWidget *parent) : QWidget(parent)
    {
        // The badge overhangs the tile by 6 to the right and below; the same room on the
        // left keeps the tile itself centred.
        setFixedSize(tile + 2 * overhang, tile + overhang);
        Accessibility::hide(this);
        auto *mark = new IconTile(tile, this);
        mark->move(overhang, 0);
        m_badge = new AlertBadge(this);
        // With the numbers below, the badge starts at x = 6 + 56 - 24 + 6 = 44 and y = 56 - 24 + 6
        // = 38. It ends at 68 and 62, exactly the widget's right and bottom edges.
        m_badge->setGeometry(overhang + tile - badge + overhang, tile - badge + overhang, badge,
                             badge);
        m_badge->raise();
    }

private:
    static constexpr int tile = 56;
    static constexpr int badge = 24;
    static constexpr int overhang = 6;

    class AlertBadge : public QWidget
    {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF circle(rect());
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::amber.resolved());
            painter.drawEllipse(circle);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Theme::popoverFill.resolved(), 2));
            // A pen is centred on its path, so a ring 2 wide is inset by 1 to keep its outer half
            // from being clipped at the widget's edge.
            painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
            Icons::paint(painter, u"exclamationmark"_s, circle.center(), 12, Qt::white);
        }
    };
    AlertBadge *m_badge;
};

// Centred rich text in a theme colour resolved while painting. Its markup is built by the
// caller from escaped pieces only. Static text of its plain words.
class RichText : public QWidget, public AccessibleText
{
public:
    RichText(const QFont &font, Color color, QWidget *parent) : QWidget(parent), m_color(color)
    {
        QTextOption option;
        option.setAlignment(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_document.setDefaultFont(font);
        m_document.setDocumentMargin(0);
        m_document.setDefaultTextOption(option);
        // The measure gets the same font and options as the painted document. If they differed,
        // the height given to the layout would no longer fit the text that is drawn.
        m_measure.setFont(font);
        m_measure.setOption(option);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setHtml(const QString &html)
    {
        // updateTexts() runs at each change of ports or settings, mostly with the same text.
        // Returning here saves a new layout and a needless notice to assistive technologies.
        if (html == m_html)
            return;
        m_html = html;
        m_document.setHtml(html);
        m_measure.setHtml(html);
        updateGeometry();
        update();
        Accessibility::textChanged(this);
    }
    QString plainText() const { return m_document.toPlainText(); }
    QString html() const { return m_document.toHtml(); }
    QString accessibleText() const override { return plainText(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Measuring apart from m_document leaves the painted text's width alone while a layout
        // tries others. Fractions round up, so 41.2 becomes 42 and the last line is not cut. An
        // empty text, as when the listener is gone, gets 0, since an empty document would still be
        // one line high.
        return m_document.isEmpty() ? 0 : int(std::ceil(m_measure.height(width)));
    }
    QSize sizeHint() const override
    {
        // The 32 is the card layout's left and right margins of 16 each, which leaves 272 - 32 =
        // 240 for the text.
        return QSize(KillConfirmOverlay::cardWidth - 32,
                     heightForWidth(KillConfirmOverlay::cardWidth - 32));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Setting the width lays the document out again, so it is done only when the width has
        // changed.
        if (m_document.textWidth() != width())
            m_document.setTextWidth(width());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        // The markup carries no colour of its own, so the text takes this one, and a change of
        // theme needs only a repaint.
        context.palette.setColor(QPalette::Text, m_color.resolved());
        m_document.documentLayout()->draw(&painter, context);
    }

private:
    // The markup as it was passed in, kept for the comparison in setHtml(). The document's
    // toHtml() writes its own form, which would not compare equal.
    QString m_html;
    QTextDocument m_document; // the one painted
    TextMeasure m_measure;
    Color m_color;
};

// One of the card's three full-width buttons.
class AlertButton : public PaintedButton
{
public:
    AlertButton(const QString &title, Color fg, Color bg, bool bold, std::function<void()> action,
                QWidget *parent)
        : PaintedButton(title, Fonts::ui(13, bold ? Fonts::semibold : Fonts::medium), parent),
          m_fg(fg), m_bg(bg)
    {
        takeTabFocus(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(30);
        setAction(std::move(action));
    }
    QSize sizeHint() const override { return QSize(paddedTextSize(QSizeF(24, 0)).width(), 30); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        fillContinuousRect(painter, rect(), 8, m_bg.resolved());
        painter.setPen(m_fg.resolved());
        Fonts::draw(painter, rect(), Qt::AlignCenter | Qt::TextSingleLine, text(), font());
    }

private:
    Color m_fg;
    Color m_bg;
};

// A checkbox that can be drawn faded.
class FadingCheckBox : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity)

public:
    using QCheckBox::QCheckBox;
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        // Applies to all that this painter draws, the focus ring included.
        painter.setOpacity(m_opacity);
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_CheckBox, option);
        if (hasFocus())
            strokeFocusRing(painter, rect(), 5);
    }

private:
    qreal m_opacity = 1.0;
};

ColorLabel *centredLabel(const QFont &font, Color color, QWidget *parent)
{
    auto *label = new ColorLabel(QString(), font, color, parent);
    label->setWrapping(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

KillConfirmOverlay::KillConfirmOverlay(PortStore &store, const KillRequest &request,
                                       QWidget *parent)
    : QWidget(parent), m_store(store), m_request(request), m_shadow(new CardGround(this)),
      m_card(new Card(this))
{
    setAccessibleName(u"Kill confirmation"_s);
    Accessibility::hide(m_shadow);
    m_card->setFixedWidth(cardWidth);
    // The shadow is cast by a plain twin under the card: a graphics effect on the card itself
    // would keep the effects of its children (the toggle's fade) from drawing.
    m_shadow->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *shadow = new QGraphicsDropShadowEffect(m_shadow);
    shadow->setColor(Color::black(0.28).resolved());
    shadow->setBlurRadius(48);
    shadow->setOffset(0, 10);
    m_shadow->setGraphicsEffect(shadow);
    m_shadow->stackUnder(m_card);

    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(16, 20, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(new WarningIcon(m_card), 0, Qt::AlignHCenter);
    // The card's spacing of 10 and the title's own 4 above, less the badge's overhang.
    layout->addSpacing(10 + 4 - 6);
    m_title = centredLabel(Fonts::ui(13, Fonts::bold), Theme::text, m_card);
    layout->addWidget(m_title);
    layout->addSpacing(10);
    m_description = new RichText(Fonts::ui(11.5), Theme::body, m_card);
    layout->addWidget(m_description);
    layout->addSpacing(10 + 2);
    m_skipToggle = new FadingCheckBox(u"Don\u2019t ask again for dev servers"_s, m_card);
    m_skipToggle->setFont(Fonts::ui(11.5));
    m_skipToggle->setFocusPolicy(Qt::TabFocus);
    connect(m_skipToggle, &QCheckBox::toggled, this, [this](bool on) {
        // Writes only a value that differs, so a box that already agrees with the settings does
        // not cause another update.
        if (m_store.settings().data().skipConfirmForDevServers != on)
            m_store.settings().update(
                [on](SettingsData &data) { data.skipConfirmForDevServers = on; });
    });
    layout->addWidget(m_skipToggle, 0, Qt::AlignHCenter);
    layout->addSpacing(2 + 10);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    // The order matters: controls() appends this list to the toggle for the Tab order, and
    // firstControl() falls back on its first entry, which has to stay Kill.
    m_buttons = {
        new AlertButton(
            u"Kill"_s, Color::white(), Theme::dangerFill, true,
            [this] { m_store.confirmKill(false); }, m_card),
        new AlertButton(
            u"Force Kill (SIGKILL)"_s, Theme::danger, Color::primary(0.07), false,
            [this] { m_store.confirmKill(true); }, m_card),
        new AlertButton(
            u"Cancel"_s, Color::primary(), Color::primary(0.07), false,
            [this] { m_store.setConfirm(std::nullopt); }, m_card),
    };
    for (QWidget *button : std::as_const(m_buttons))
        buttons->addWidget(button);
    layout->addLayout(buttons);
    layout->addSpacing(10);
    m_footnote = centredLabel(Fonts::ui(10.5), Theme::secondary, m_card);
    layout->addWidget(m_footnote);

    connect(&store, &PortStore::portsChanged, this, &KillConfirmOverlay::updateTexts);
    connect(&store.settings(), &AppSettings::dataChanged, this, &KillConfirmOverlay::updateTexts);
    // Has to follow the creation of the labels, the toggle and the card's layout, all of which
    // updateTexts() uses.
    updateTexts();
}

void KillConfirmOverlay::setRequest(const KillRequest &request)
{
    m_request = request;
    updateTexts();
}

void KillConfirmOverlay::updateTexts()
{
    m_title->setText(KillConfirmText::title(m_store, m_request));
    static_cast<RichText *>(m_description)
        ->setHtml(KillConfirmText::description(m_store, m_request).html());
    const SettingsData &settings = m_store.settings().data();
    // Copying the setting into the box is not a choice by the user, so toggled is held back until
    // the end of this function and the handler that writes the setting does not run.
    const QSignalBlocker quiet(m_skipToggle);
    m_skipToggle->setChecked(settings.skipConfirmForDevServers);
    // Off only for a single listener of the service category. A request for all servers, or one
    // whose listener is gone, keeps the toggle on. When off, the box still shows the setting's
    // value, but faded.
    const bool offered = KillConfirmText::offersSkipToggle(m_store, m_request);
    m_skipToggle->setEnabled(offered);
    static_cast<FadingCheckBox *>(m_skipToggle)->setOpacity(offered ? 1.0 : 0.4);
    m_footnote->setText(KillConfirmText::footnote(settings.signal, settings.forceKillAfter));
    // Comes after all the texts, because their wrapped lines decide the card's height.
    // updateGeometry() then tells the surrounding layout that the size hint may have changed.
    placeCard();
    updateGeometry();
}

int KillConfirmOverlay::requiredHeight() const
{
    // A card 330 high, for example, needs a panel of 64 + 330 + 16 = 410.
    return cardTop + m_card->heightForWidth(cardWidth) + cardBottomMargin;
}

QSize KillConfirmOverlay::sizeHint() const
{
    return QSize(cardWidth, requiredHeight());
}

QSize KillConfirmOverlay::minimumSizeHint() const
{
    // The minimum equals the hint, so a layout that respects it cannot squeeze the panel until the
    // buttons at the card's foot are cut off.
    return sizeHint();
}

void KillConfirmOverlay::placeCard()
{
    // No layout manages the card inside the overlay, so its place is worked out here after each
    // resize and each change of text.
    const int height = m_card->heightForWidth(cardWidth);
    // In a panel 360 wide the card starts at (360 - 272) / 2 = 44.
    m_card->setGeometry((width() - cardWidth) / 2, cardTop, cardWidth, height);
    m_shadow->setGeometry(m_card->geometry());
}

QList<QWidget *> KillConfirmOverlay::controls() const
{
    return QList<QWidget *>{m_skipToggle} + m_buttons;
}

QWidget *KillConfirmOverlay::firstControl() const
{
    return m_skipToggle->isEnabled() ? m_skipToggle : m_buttons.first();
}

// The card is modal: past its last control Tab comes back to its first.
bool KillConfirmOverlay::focusNextPrevChild(bool next)
{
    // Disabled controls are left out because they cannot take the focus, and Tab would get stuck
    // in front of them.
    QList<QWidget *> stops;
    for (QWidget *control : controls())
        if (control->isEnabled())
            stops.append(control);
    // Gives -1 when the focus is on none of the stops; Tab then enters at the first and Shift+Tab
    // at the last.
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype count = stops.size();
    // Going back adds count - 1 instead of subtracting 1, because the remainder of a negative
    // number would be negative. With four stops, Shift+Tab on the first gives (0 + 3) % 4 = 3, and
    // Tab on the last gives (3 + 1) % 4 = 0. This needs at least one stop, which the three buttons
    // provide, as nothing here disables them.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Tells Qt that the move is done, so it does not look for a next widget outside the card. Tab
    // presses on the controls arrive here because QWidget passes the request up to its parent.
    return true;
}

void KillConfirmOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

void KillConfirmOverlay::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void KillConfirmOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    fillContinuousRect(painter, rect(), m_cornerRadius, Color::black(0.18).resolved());
}

void KillConfirmOverlay::mousePressEvent(QMouseEvent *event)
{
    // Accepted so that the press that cancels does not travel on to the widgets under the overlay.
    event->accept();
    m_store.setConfirm(std::nullopt);
}

} // namespace TideWarden::Popover

#include "KillConfirmOverlay.moc"
