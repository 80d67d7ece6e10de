/*
 * Builds the welcome window as one column in the constructor: header, features, the line about
 * refused saves and the bottom bar. The checkbox and the launch-at-login setting follow each
 * other, through a click in one direction and dataChanged in the other. The button and two key
 * shortcuts all run the same stored action. The small classes at the top only paint and size
 * themselves, and colours are resolved at each paint.
 */
#include "WelcomeView.h"

#include "AppSettings.h"
#include "ColorLabel.h"
#include "Fonts.h"
#include "IconTile.h"
#include "Icons.h"
#include "PaintedButton.h"
#include "Painting.h"
#include "SaveRefusalLine.h"
#include "SettingsRows.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

using Views::Color;
namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

namespace {

constexpr Color featureInk = Color::dynamic(0x0A5CC0, 0x6CB2FF);
// The features' insets, tile and spacing leave this much for a description.
constexpr int descriptionWidth = WelcomeView::viewWidth - 2 * 64 - 36 - 14;

// The rounded tile with a feature's symbol.
class FeatureTile : public QWidget
{
public:
    FeatureTile(const QString &symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
    {
        // This 36 is also part of descriptionWidth.
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Views::fillContinuousRect(painter, QRectF(rect()), 9,
                                  Theme::accent.opacity(0.1).resolved());
        Views::Icons::paint(painter, m_symbol, QRectF(rect()).center(), 18, featureInk.resolved());
    }

private:
    // A copy of its own, because the list of features that the symbol comes from is local to
    // features() and gone when that returns.
    QString m_symbol;
};

// A checkbox: an accent box with a white tick when on, a bordered card-coloured box when
// off, the label beside it.
class CheckBox : public Views::PaintedButton
{
public:
    CheckBox(const QString &label, QWidget *parent) : PaintedButton(label, Fonts::ui(12.5), parent)
    {
        // Makes a click flip the state before clicked is emitted, so the handler in bottomBar()
        // receives the new value.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        // The box, a gap of 7 and the label: a label 170 wide gives 192. paintEvent() starts the
        // text at the same offset of 22.
        return {boxSide + 7 + fontMetrics().horizontalAdvance(text()),
                std::max(boxSide, fontMetrics().height())};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the border stays within the widget: the box runs
        // from 0.5 to 14.5, and a 0.75 line centred on its edge from 0.125 to 14.875. In a widget
        // 17 high the box starts at y 1.5.
        const QRectF box(0.5, (height() - boxSide) / 2.0 + 0.5, boxSide - 1, boxSide - 1);
        if (isChecked()) {
            Views::fillContinuousRect(painter, box, 3.5, Theme::accent.resolved());
            Views::Icons::paint(painter, u"checkmark"_s, box.center(), 10, Qt::white);
        } else {
            Views::fillContinuousRect(painter, box, 3.5, Theme::card.resolved());
            Views::strokeContinuousRect(painter, box, 3.5, Color::primary(0.3).resolved(), 0.75);
        }
        painter.setPen(Theme::text.resolved());
        painter.drawText(QRectF(boxSide + 7, 0, width() - boxSide - 7, height()),
                         Qt::AlignLeading | Qt::AlignVCenter, text());
    }

private:
    static constexpr int boxSide = 15;
};

// The prominent button: white text on the accent colour, in the large size.
class ProminentButton : public Views::PaintedButton
{
public:
    ProminentButton(const QString &title, QWidget *parent)
        : PaintedButton(title, Fonts::ui(13, Fonts::medium), parent)
    {
        setCursor(Qt::PointingHandCursor);
    }

    // The 36 leaves 18 on either side of the title; the height stays 30 whatever the font.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 36, 30}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Theme::accent.resolved();
        // While pressed, the colour's brightness is divided by 1.15, so a value of 230 becomes
        // 200.
        if (isDown())
            fill = fill.darker(115);
        Views::fillContinuousRect(painter, QRectF(rect()), 7, fill);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The bar at the bottom: a faint fill with a hairline along its top.
class BottomBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Lies over the background that WelcomeView paints, since a parent is painted before its
        // children. The hairline comes after the fill so as not to be tinted by it.
        painter.fillRect(rect(), Color::primary(0.03).resolved());
        Views::fillHairline(painter, QRectF(0, 0, width(), 0.5), Theme::hairline.resolved());
    }
};

} // namespace

// onStart must hold a callable: the shortcuts and the button call it unchecked, and an empty
// std::function throws.
WelcomeView::WelcomeView(AppSettings &settings, std::function<void()> onStart, QWidget *parent)
    : QWidget(parent), m_onStart(std::move(onStart))
{
    setFixedWidth(viewWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header());
    layout->addWidget(features());
    layout->addWidget(new SaveRefusalLine(settings, viewWidth, 20, this));
    layout->addWidget(bottomBar(settings));
    // Qt treats the main Return key and the keypad's Enter as different keys, so each needs a
    // shortcut. By default a shortcut works anywhere in its window, whichever widget has the
    // focus.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] { m_onStart(); });
    }
}

QWidget *WelcomeView::header()
{
    auto *header = new QWidget(this);
    auto *layout = new QVBoxLayout(header);
    // No margin below: the gap to the features is their own top margin of 28.
    layout->setContentsMargins(48, 40, 48, 0);
    layout->setSpacing(0);
    layout->addWidget(new Views::IconTile(84, header), 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    auto *title = new Views::ColorLabel(u"Welcome to Tide Warden"_s, Fonts::ui(24, Fonts::bold),
                                        Theme::text, header);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(6);
    // The margins leave 560 - 96 = 464, more than the 380 given here, so the layout centres the
    // label as a block and the label's own alignment centres its lines.
    auto *pitch = wrappingLabel(
        u"Never see “port 3000 is already in use” again. Tide Warden lives in your system tray "
        u"and keeps an eye on localhost."_s,
        Fonts::ui(13.5), Theme::body, 380, header);
    pitch->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    pitch->setObjectName(u"pitch"_s);
    layout->addWidget(pitch, 0, Qt::AlignHCenter);
    return header;
}

QWidget *WelcomeView::features()
{
    struct Feature
    {
        QString symbol;
        QString title;
        QString description;
    };
    const QList<Feature> rows{
        {u"list.bullet"_s, u"See every listening port"_s,
         u"Live list of TCP ports on your computer with the process that owns each one."_s},
        {u"folder"_s, u"Know which project it came from"_s,
         u"Resolves the working folder, framework and Docker Compose project."_s},
        {u"bolt"_s, u"Open or kill in one click"_s,
         u"Jump to localhost:3000, or free a port without hunting for a PID."_s},
    };
    auto *features = new QWidget(this);
    auto *layout = new QVBoxLayout(features);
    // The side insets of 64 and the row spacing of 14 below are written out again in
    // descriptionWidth; change them together, or the descriptions no longer fit their column.
    layout->setContentsMargins(64, 28, 64, 18);
    layout->setSpacing(18);
    for (const Feature &feature : rows) {
        // Has no parent until addLayout() below hands it to the column. The widgets are created as
        // children of features, so the row only positions them.
        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        // Keeps the tile level with the title when the description wraps onto more lines.
        row->addWidget(new FeatureTile(feature.symbol, features), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new Views::ColorLabel(feature.title, Fonts::ui(13, Fonts::semibold),
                                               Theme::text, features));
        // The width comes to 560 - 128 - 36 - 14 = 382, which is what the stretch below leaves for
        // the texts.
        texts->addWidget(wrappingLabel(feature.description, Fonts::ui(12.5), Theme::body,
                                       descriptionWidth, features));
        row->addLayout(texts, 1);
        layout->addLayout(row);
    }
    return features;
}

// Also sets m_login and m_start, which are null until the constructor has called this.
QWidget *WelcomeView::bottomBar(AppSettings &settings)
{
    auto *bar = new BottomBar(this);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(12);
    m_login = new CheckBox(u"Launch Tide Warden at login"_s, bar);
    m_login->setChecked(settings.data().launchAtLogin);
    // clicked, unlike toggled, is not emitted by setChecked(), so refreshing the box from the
    // settings does not write them again.
    connect(m_login, &QAbstractButton::clicked, this, [&settings](bool on) {
        // Nothing is written when the setting already has the clicked value.
        if (settings.data().launchAtLogin != on)
            settings.update([on](SettingsData &data) { data.launchAtLogin = on; });
    });
    // Runs on any change of the settings; setChecked() with the state the box already has does
    // nothing. With the box as context, the connection ends when the box is destroyed.
    connect(&settings, &AppSettings::dataChanged, m_login,
            [this, &settings] { m_login->setChecked(settings.data().launchAtLogin); });
    layout->addWidget(m_login);
    // Takes the spare width, which keeps the checkbox at the leading edge and the button at the
    // other.
    layout->addStretch(1);
    m_start = new ProminentButton(u"Get Started"_s, bar);
    connect(m_start, &QAbstractButton::clicked, this, [this] { m_onStart(); });
    layout->addWidget(m_start);
    return bar;
}

void WelcomeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::welcomeBG.resolved());
}

} // namespace TideWarden::SettingsWindow
