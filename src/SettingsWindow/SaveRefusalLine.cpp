/*
 * Shows two wrapped texts on a faintly tinted band, built once in the constructor and afterwards
 * only shown or hidden. The texts come from static AppSettings functions, so a change of save
 * state alters visibility and nothing else.
 */
#include "SaveRefusalLine.h"

#include "AppSettings.h"
#include "Fonts.h"
#include "SettingsRows.h"
#include "Theme.h"

#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

SaveRefusalLine::SaveRefusalLine(AppSettings &settings, int width, int inset, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"saveRefusal"_s);
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, 9, inset, 10);
    layout->setSpacing(2);
    // The wrap width is what the side margins leave: a width of 400 with an inset of 20 gives 360.
    const int textWidth = width - 2 * inset;
    layout->addWidget(wrappingLabel(AppSettings::refusalTitle(), Fonts::ui(12.5, Fonts::semibold),
                                    Theme::danger, textWidth, this));
    layout->addWidget(
        wrappingLabel(AppSettings::refusalDetail(), Fonts::ui(12), Theme::body, textWidth, this));
    // The signal reports later changes only, so the present state is read once here.
    setVisible(settings.savesRefused());
    connect(&settings, &AppSettings::saveStateChanged, this,
            [this, &settings] { setVisible(settings.savesRefused()); });
}

void SaveRefusalLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::danger.opacity(0.1).resolved());
}

} // namespace TideWarden::SettingsWindow
