/*
 * Turns colour recipes into concrete QColors and picks a badge's colours from its text. The name
 * is looked up in a fixed table, and the first group holding it supplies three RGB values, from
 * which the constructor builds two recipes. No appearance is chosen until resolve() runs, so a
 * style stays valid when the appearance changes.
 */
#include "Theme.h"

#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace TideWarden::Views {

QColor Color::resolve(Scheme scheme) const
{
    const bool dark = scheme == Scheme::dark;
    QColor color = QColor::fromRgb(dark ? m_dark : m_light);
    // fromRgb() yields an opaque colour, so the opacity is applied separately: Theme::hairline
    // ends at 0.85 * 0.12 = 0.102.
    color.setAlphaF(float(dark ? darkOpacity() : m_alpha));
    return color;
}

// The dark fill is the dark text colour at 13% opacity, so a group needs no fourth value: Vite
// gets 0xB79BFF text on a faint 0xB79BFF tint.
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

const std::array<StyleGroup, 7> &styleGroups()
{
    // Built on the first call and shared afterwards. Keep a name in one group, since a later
    // duplicate is never reached.
    static const std::array<StyleGroup, 7> groups{{
        {{u"Next.js"_s}, 0x1D1D1F, 0xF5F5F7, 0xE6E6EB},
        {{u"Vite"_s, u"Nuxt"_s, u"Storybook"_s, u"SvelteKit"_s, u"Svelte"_s, u"Remix"_s,
          u"React Router"_s, u"Gatsby"_s, u"VitePress"_s, u"Vue"_s, u"Qwik"_s, u"Elixir"_s,
          u"Phoenix"_s, u"Tauri"_s},
         0x5326B8,
         0xB79BFF,
         0xEEE8FE},
        {{u"Laravel"_s, u"Rails"_s, u"Ruby"_s, u"Symfony"_s, u"Statamic"_s, u"Lumen"_s,
          u"Livewire"_s, u"Filament"_s, u"CakePHP"_s, u"Jekyll"_s, u"Angular"_s, u"Sinatra"_s},
         0xA8200D,
         0xFF8A7A,
         0xFDE9E7},
        {{u"Astro"_s, u"Cloudflare"_s}, 0x94400A, 0xFFB366, 0xFFEEDD},
        {{u"Docker"_s, u"OrbStack"_s, u"Postgres"_s, u"MySQL"_s, u"Redis"_s, u"MongoDB"_s},
         0x0A56A8,
         0x6CB2FF,
         0xE2EEFD},
        {{u"Node"_s, u"Inspector"_s, u"Django"_s, u"FastAPI"_s, u"Flask"_s, u"Python"_s,
          u"Gunicorn"_s, u"Bun"_s, u"Deno"_s},
         0x1E6B34,
         0x6FD08A,
         0xE4F4E8},
        {{u"brew"_s}, 0x6B4E16, 0xD9B56A, 0xF3EEE4},
    }};
    return groups;
}

} // namespace

FrameworkStyle FrameworkStyle::of(const QString &name)
{
    const QString key = name.normalized(QString::NormalizationForm_C);
    for (const StyleGroup &group : styleGroups()) {
        if (group.keys.contains(key))
            return FrameworkStyle(group.fgLight, group.fgDark, group.bgLight);
    }
    return FrameworkStyle(0x3A3A3C, 0xC7C7CC, 0xECECF0);
}

} // namespace TideWarden::Views
