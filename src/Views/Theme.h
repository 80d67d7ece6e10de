#pragma once

// The interface's palette. A colour here is a recipe, not a QColor: it holds its light and
// dark values and is resolved while painting, so a change of appearance recolours every view
// without any widget holding on to an old QColor.

#include "Appearance.h"

#include <QColor>
#include <QString>

#include <optional>

namespace TideWarden::Views {

class Color
{
public:
    // The colour of 0xRRGGBB, the same in both appearances.
    static constexpr Color fixed(quint32 rgb) { return Color(rgb, rgb, 1.0, std::nullopt); }
    // `light` in the light appearance at `alpha`; `dark` in the dark one at `darkAlpha`,
    // or at `alpha` when that is absent.
    static constexpr Color dynamic(quint32 light, quint32 dark, qreal alpha = 1.0,
                                   std::optional<qreal> darkAlpha = std::nullopt)
    {
        return Color(light, dark, alpha, darkAlpha);
    }
    // The primary label colour (dark ink on light, light ink on dark) at `opacity`.
    static constexpr Color primary(qreal opacity = 1.0)
    {
        return Color(0x000000, 0xFFFFFF, primaryAlpha * opacity, primaryAlpha * opacity);
    }
    static constexpr Color white(qreal opacity = 1.0) { return fixed(0xFFFFFF).opacity(opacity); }
    static constexpr Color black(qreal opacity = 1.0) { return fixed(0x000000).opacity(opacity); }

    // This colour with both opacities multiplied by `factor`.
    constexpr Color opacity(qreal factor) const
    {
        return Color(m_light, m_dark, m_alpha * factor, darkOpacity() * factor);
    }

    QColor resolve(Scheme scheme) const;
    // Resolved for the current appearance; call it while painting.
    QColor resolved() const { return resolve(Appearance::current()); }

    friend constexpr bool operator==(const Color &, const Color &) = default;

private:
    static constexpr qreal primaryAlpha = 0.85;

    constexpr Color(quint32 light, quint32 dark, qreal alpha, std::optional<qreal> darkAlpha)
        : m_light(light), m_dark(dark), m_alpha(alpha), m_darkAlpha(darkAlpha)
    {
    }
    constexpr qreal darkOpacity() const { return m_darkAlpha.value_or(m_alpha); }

    quint32 m_light;
    quint32 m_dark;
    qreal m_alpha;
    std::optional<qreal> m_darkAlpha;
};

// The 23 named colours every view takes its colours from.
namespace Theme {
inline constexpr Color navy = Color::fixed(0x12253F);
inline constexpr Color mint = Color::fixed(0x6EE7B7);
inline constexpr Color accent = Color::fixed(0x0A6CDB);
inline constexpr Color danger = Color::dynamic(0xC4000F, 0xFF6B6B);
inline constexpr Color dangerFill = Color::fixed(0xD70015);
inline constexpr Color amber = Color::fixed(0xE5A000);
inline constexpr Color amberText = Color::dynamic(0x9A5200, 0xFFB84D);
inline constexpr Color green = Color::fixed(0x1F9D55);
inline constexpr Color secondary = Color::dynamic(0x6B6B70, 0x9A9AA2);
inline constexpr Color body = Color::dynamic(0x3A3A3C, 0xD1D1D6);
inline constexpr Color card = Color::dynamic(0xFFFFFF, 0x2B2B30);
inline constexpr Color codeBG = Color::dynamic(0xF2F2F5, 0x1F1F23);
inline constexpr Color hairline = Color::primary(0.12);
inline constexpr Color fieldFill = Color::primary(0.055);
inline constexpr Color chipFill = Color::primary(0.06);
inline constexpr Color text = Color::dynamic(0x1D1D1F, 0xF5F5F7);
inline constexpr Color popoverFill = Color::dynamic(0xF8F8FA, 0x2A2A2E, 0.94);
inline constexpr Color alertFill = Color::dynamic(0xF6F6F8, 0x2A2A2E, 0.98);
inline constexpr Color settingsBG = Color::dynamic(0xECECEF, 0x1E1E22);
inline constexpr Color settingsToolbar = Color::dynamic(0xF4F4F6, 0x2B2B2F);
inline constexpr Color welcomeBG = Color::dynamic(0xF6F6F8, 0x2B2B2F);
inline constexpr Color toastBG = Color::fixed(0x1D1D1F);
inline constexpr Color selectedSeg = Color::dynamic(0xFFFFFF, 0x4A4A50);
} // namespace Theme

// The text and fill colours of a framework or service badge, chosen by the badge's text.
struct FrameworkStyle
{
    Color fg;
    Color bg;

    // Exact, case-sensitive match on the name (canonically equivalent forms are equal);
    // any other text gets the neutral grey style.
    static FrameworkStyle of(const QString &name);

private:
    FrameworkStyle(quint32 fgLight, quint32 fgDark, quint32 bgLight);
};

} // namespace TideWarden::Views
