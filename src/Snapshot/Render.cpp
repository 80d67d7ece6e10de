#include "Snapshot.h"

#include <QCoreApplication>
#include <QImage>
#include <QSaveFile>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace TideWarden::Snapshot {

namespace {

// Delivers what showing and resizing posted (layout requests, polish), so that every layout
// has its final geometry. Timers are not waited for: the views are drawn without animations.
void settle()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents();
}

bool isOpaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

// Written as small as PNG goes: without an alpha channel where every pixel is opaque, at
// the highest compression.
QString written(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QImage encoded = isOpaque(image) ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!encoded.save(&file, "PNG", 0)) {
        file.cancelWriting();
        return u"the image could not be encoded as PNG"_s;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

QSize fittingSize(const QWidget &view)
{
    const QSize hint = view.sizeHint().expandedTo(view.minimumSizeHint());
    const int width = std::clamp(hint.width(), view.minimumWidth(), view.maximumWidth());
    const int height = view.hasHeightForWidth() ? view.heightForWidth(width) : hint.height();
    return QSize(width, std::clamp(height, view.minimumHeight(), view.maximumHeight()));
}

QString render(QWidget &view, const QString &path)
{
    // The view is shown, so that it gets its polish and show events and lays itself out as
    // in a window, on a stage that is never mapped on a screen. The stage has no layout of
    // its own: the view's size is set here, not asked of the window system.
    QWidget stage;
    stage.setAttribute(Qt::WA_DontShowOnScreen);
    QWidget *const owner = view.parentWidget();
    view.setParent(&stage);
    stage.show();
    view.show();
    settle();
    for (int pass = 0; pass < 2; ++pass) {
        // A second pass for views whose size hint followed their new width.
        view.resize(fittingSize(view));
        stage.resize(view.size());
        settle();
    }

    const qreal ratio = view.devicePixelRatioF();
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        view.render(&image);
    }
    view.hide();
    view.setParent(owner);
    if (image.isNull())
        return u"the view has no size to draw"_s;
    return written(image, path);
}

} // namespace TideWarden::Snapshot
