/*
 * Keeps the interface's scheme in one process-wide state and pushes each change into the
 * QApplication. forceDark(), followDesktop() and the watcher's signal all end in apply(), the one
 * place that writes the scheme, while palette() turns a scheme into colours and touches no state.
 * The desktop's palette has to be read before apply() overwrites it, so the guess is taken once
 * and kept.
 */
#include "Appearance.h"

#include "ColorSchemeWatcher.h"
#include "Fonts.h"
#include "Style.h"
#include "Theme.h"

#include <QApplication>
#include <QPalette>
#include <QPixmapCache>
#include <QStyle>
#include <QWidget>

namespace TideWarden::Views::Appearance {

namespace {

struct State
{
    Scheme scheme = Scheme::light;
    // Tells the default light from a light that was really applied: without it the first
    // apply(Scheme::light) would return early and leave style, font and palette unset.
    bool applied = false;
    bool forced = false;
    // What the desktop palette said before the first palette of ours replaced it.
    std::optional<Scheme> paletteGuess;
    Platform::ColorSchemeWatcher *watcher = nullptr;
};

State &state()
{
    static State s;
    return s;
}

Scheme guessFromPalette()
{
    // After apply() the application palette is ours, and a fresh reading would only echo the last
    // scheme. QColor lightness runs from 0 to 255: 127 still gives dark, 128 gives light.
    State &s = state();
    if (!s.paletteGuess) {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        s.paletteGuess = window.lightness() < 128 ? Scheme::dark : Scheme::light;
    }
    return *s.paletteGuess;
}

void followPreference(Platform::ColorScheme preference)
{
    // The watcher may already be connected when forceDark() is called; this check keeps its later
    // signals from undoing the choice.
    if (state().forced)
        return;
    switch (preference) {
    case Platform::ColorScheme::preferDark:
        apply(Scheme::dark);
        break;
    case Platform::ColorScheme::preferLight:
        apply(Scheme::light);
        break;
    case Platform::ColorScheme::noPreference:
        apply(guessFromPalette());
        break;
    }
}

} // namespace

Scheme current()
{
    return state().scheme;
}

void apply(Scheme scheme)
{
    State &s = state();
    if (s.applied && s.scheme == scheme)
        return;
    guessFromPalette(); // keep the desktop's own palette in mind before replacing it
    s.scheme = scheme;
    s.applied = true;
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (!qobject_cast<Style *>(app->style())) {
            QApplication::setStyle(new Style);
            // Qt's own controls (menus, fields, buttons, message boxes) in the interface's face.
            QApplication::setFont(Fonts::ui(13));
        }
        QApplication::setPalette(palette(scheme));
        // Tinted symbols are cached per colour; the old colours will not be asked for again.
        QPixmapCache::clear();
        for (QWidget *widget : QApplication::allWidgets())
            widget->update();
    }
}

void forceDark()
{
    state().forced = true;
    apply(Scheme::dark);
}

void followDesktop()
{
    State &s = state();
    // A second call ends here, so there is at most one watcher and one connection.
    if (s.forced || s.watcher)
        return;
    apply(guessFromPalette());
    s.watcher = new Platform::ColorSchemeWatcher(QCoreApplication::instance());
    QObject::connect(s.watcher, &Platform::ColorSchemeWatcher::changed, s.watcher,
                     &followPreference);
}

QPalette palette(Scheme scheme)
{
    const auto c = [scheme](const Color &color) { return color.resolve(scheme); };
    const bool dark = scheme == Scheme::dark;
    const QColor window = c(Color::dynamic(0xF8F8FA, 0x2A2A2E));
    const QColor base = c(Theme::card);
    const QColor text = c(Theme::text);
    const QColor button = c(Color::dynamic(0xFFFFFF, 0x3A3A40));

    QPalette p(button, window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, c(Theme::codeBG));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::PlaceholderText, c(Theme::secondary));
    p.setColor(QPalette::Highlight, c(Theme::accent));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, c(Theme::accent));
    p.setColor(QPalette::ToolTipBase, c(Color::dynamic(0xFFFFFF, 0x3A3A40)));
    p.setColor(QPalette::ToolTipText, text);
    // Bevel shades step away from the button or window colour by QColor's percentages: an HSV
    // value of 64 becomes about 83 with lighter(130) and 40 with darker(160).
    p.setColor(QPalette::Light, dark ? button.lighter(130) : Qt::white);
    p.setColor(QPalette::Midlight, dark ? button.lighter(115) : window.darker(105));
    p.setColor(QPalette::Mid, dark ? button.darker(130) : window.darker(125));
    p.setColor(QPalette::Dark, dark ? button.darker(160) : window.darker(160));
    p.setColor(QPalette::Shadow, Qt::black);
    // Has to stay last: setColor() without a group writes all groups, so an earlier disabled
    // colour would be overwritten by the calls above.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(Theme::secondary));
    return p;
}

} // namespace TideWarden::Views::Appearance
