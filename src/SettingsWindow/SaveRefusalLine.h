#pragma once

// The line across a settings or welcome window while the settings cannot be saved: what
// happened and what it means for the changes. It shows while the refusal lasts and goes
// once a save goes through again.

#include <QWidget>

namespace TideWarden {
class AppSettings;
}

namespace TideWarden::SettingsWindow {

class SaveRefusalLine : public QWidget
{
    Q_OBJECT

public:
    // `width` is the window's; the text keeps `inset` from either side.
    SaveRefusalLine(AppSettings &settings, int width, int inset, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace TideWarden::SettingsWindow
