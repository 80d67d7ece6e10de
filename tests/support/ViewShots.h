#pragma once

// Widget tests' pictures: a widget rendered in the light and the dark appearance, written as
// PNG files into the build folder for a person to look at.

#include "Appearance.h"

#include <QImage>
#include <QString>

class QAbstractButton;
class QWidget;

namespace ViewShots {

// The widget as it paints in `scheme` (the appearance is left at `scheme`).
QImage grab(QWidget *widget, TideWarden::Views::Scheme scheme);

// Writes NAME-light.png and NAME-dark.png into the build folder's "screens" folder, with the
// widget drawn over the background it would sit on; returns the paths written.
QStringList save(QWidget *widget, const QString &name);

// Where the pictures go.
QString folder();

// The first button below `widget` that reads `title`; null when there is none.
QAbstractButton *buttonTitled(const QWidget &widget, const QString &title);

} // namespace ViewShots
