/*
 * Turns a colour pair into a concrete QColor for one scheme, and picks the badge colours for a
 * framework name. The lookup walks a fixed table of groups whose members share three RGB values; a
 * name found in no group gets a neutral grey set.
 */
#include "Theme.h"

#include <QStringList>

#include <array>

namespace TideWarden::Views {

// QColor::fromRgb() ignores any alpha in the number and gives an opaque colour, so the opacity is
// set in a separate step afterwards.
QColor Color::resolve(Scheme scheme) const
{
    const bool dark = scheme == Scheme::dark;
    QColor color = QColor::fromRgb(dark ? m_dark : m_light);
    color.setAlphaF(float(dark ? darkOpacity() : m_alpha));
    return color;
}

// Three numbers make four colours: the dark background is the dark foreground again, passed with
// 0.13 where the light background has 1.0.
FrameworkStyle::FrameworkStyle(quint32 fgLight, quint32 fgDark, quint32 bgLight)
    : fg(Color::dynamic(fgLight, fgDark)), bg(Color::dynamic(bgLight, fgDark, 1.0, 0.13))
{
}

namespace {

struct StyleGroup
{
    QStringList keys;
    quint32 fgLight;
    quint32 fgDark;
    quint32 bgLight;
};

// Built on the first call and shared from then on; the returned reference stays valid until the
// program ends.
const std::array<StyleGroup, 7> &styleGroups()
{
    static const std::array<StyleGroup, 7> groups{{
        {{QStringLiteral("Next.js")}, 0x1D1D1F, 0xF5F5F7, 0xE6E6EB},
        {{QStringLiteral("Vite"), QStringLiteral("Nuxt"), QStringLiteral("Storybook"),
          QStringLiteral("SvelteKit"), QStringLiteral("Svelte"), QStringLiteral("Remix"),
          QStringLiteral("React Router"), QStringLiteral("Gatsby"), QStringLiteral("VitePress"),
          QStringLiteral("Vue"), QStringLiteral("Qwik"), QStringLiteral("Elixir"),
          QStringLiteral("Phoenix"), QStringLiteral("Tauri")},
         0x5326B8,
         0xB79BFF,
         0xEEE8FE},
        {{QStringLiteral("Laravel"), QStringLiteral("Rails"), QStringLiteral("Ruby"),
          QStringLiteral("Symfony"), QStringLiteral("Statamic"), QStringLiteral("Lumen"),
          QStringLiteral("Livewire"), QStringLiteral("Filament"), QStringLiteral("CakePHP"),
          QStringLiteral("Jekyll"), QStringLiteral("Angular"), QStringLiteral("Sinatra")},
         0xA8200D,
         0xFF8A7A,
         0xFDE9E7},
        {{QStringLiteral("Astro"), QStringLiteral("Cloudflare")}, 0x94400A, 0xFFB366, 0xFFEEDD},
        {{QStringLiteral("Docker"), QStringLiteral("OrbStack"), QStringLiteral("Postgres"),
          QStringLiteral("MySQL"), QStringLiteral("Redis"), QStringLiteral("MongoDB")},
         0x0A56A8,
         0x6CB2FF,
         0xE2EEFD},
        {{QStringLiteral("Node"), QStringLiteral("Inspector"), QStringLiteral("Django"),
          QStringLiteral("FastAPI"), QStringLiteral("Flask"), QStringLiteral("Python"),
          QStringLiteral("Gunicorn"), QStringLiteral("Bun"), QStringLiteral("Deno")},
         0x1E6B34,
         0x6FD08A,
         0xE4F4E8},
        {{QStringLiteral("brew")}, 0x6B4E16, 0xD9B56A, 0xF3EEE4},
    }};
    return groups;
}

} // namespace

FrameworkStyle FrameworkStyle::of(const QString &name)
{
    // Composed form makes an accented letter equal to the same letter written with a combining
    // mark. Case still counts: "Vite" finds its group, "vite" gets the grey set.
    const QString key = name.normalized(QString::NormalizationForm_C);
    for (const StyleGroup &group : styleGroups()) {
        if (group.keys.contains(key))
            return FrameworkStyle(group.fgLight, group.fgDark, group.bgLight);
    }
    return FrameworkStyle(0x3A3A3C, 0xC7C7CC, 0xECECF0);
}

} // namespace TideWarden::Views
