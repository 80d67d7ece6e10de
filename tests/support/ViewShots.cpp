/*
 * Renders a widget into images for both colour schemes and saves them as opaque-looking PNG files.
 * save calls grab for light and then dark, so the application is in the dark appearance
 * afterwards. Each picture comes back transparent and is painted over the scheme's window colour
 * before it is written.
 */
#include "ViewShots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace ViewShots {

using TideWarden::Views::Scheme;
namespace Appearance = TideWarden::Views::Appearance;

QImage grab(QWidget *widget, Scheme scheme)
{
    Appearance::apply(scheme);
    QCoreApplication::processEvents(); // palette change events reach the widgets
    widget->ensurePolished();
    // A widget that was never shown may still have a pending layout; activating it places the
    // children before they are drawn.
    if (QLayout *layout = widget->layout())
        layout->activate();
    // Only what the widget paints itself, on transparent ground (no window background).
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QString folder()
{
    return QStringLiteral(SCREENS_DIR);
}

QStringList save(QWidget *widget, const QString &name)
{
    QDir().mkpath(folder());
    QStringList written;
    for (const Scheme scheme : {Scheme::light, Scheme::dark}) {
        const QImage picture = grab(widget, scheme);
        // Translucent parts of the view are shown over the window colour of the appearance.
        QImage flat(picture.size(), QImage::Format_ARGB32_Premultiplied);
        // With equal ratios both images have the same logical size, so drawing does not scale.
        flat.setDevicePixelRatio(picture.devicePixelRatio());
        flat.fill(Appearance::palette(scheme).color(QPalette::Window));
        QPainter(&flat).drawImage(0, 0, picture);
        const QString path =
            u"%1/%2-%3.png"_s.arg(folder(), name, scheme == Scheme::dark ? u"dark"_s : u"light"_s);
        // A picture that cannot be written is left out, so fewer than two paths tell of a failure.
        if (flat.save(path))
            written.append(path);
    }
    return written;
}

QAbstractButton *buttonTitled(const QWidget &widget, const QString &title)
{
    for (QAbstractButton *button : widget.findChildren<QAbstractButton *>())
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace ViewShots
