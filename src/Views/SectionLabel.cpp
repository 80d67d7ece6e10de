/*
 * Only fixes the font and colour; ColorLabel supplies all other behaviour.
 */
#include "SectionLabel.h"

#include "Fonts.h"

namespace TideWarden::Views {

SectionLabel::SectionLabel(const QString &text, QWidget *parent)
    : ColorLabel(text, Fonts::ui(11, Fonts::semibold), Theme::secondary, parent)
{
}

} // namespace TideWarden::Views
