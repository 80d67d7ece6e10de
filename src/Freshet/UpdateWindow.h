#pragma once

// The small window in which the updater shows what a check found.

#include "UpdateFeed.h"

#include <QDialog>
#include <QUrl>
#include <QVersionNumber>

class QLabel;
class QProgressBar;
class QPushButton;

namespace TideWarden::Freshet {

class UpdateWindow : public QDialog
{
    Q_OBJECT

public:
    UpdateWindow();

    void showChecking();
    void showResult(const Platform::UpdateFeed::Result &result,
                    const QVersionNumber &currentVersion);
    void showUpdatesOff();

    // Shows the window in front of the others.
    void present();

private:
    void showMessage(const QString &title, const QString &detail, bool busy = false);

    QLabel *m_title;
    QLabel *m_detail;
    QProgressBar *m_progress;
    QPushButton *m_openPage;
    QPushButton *m_close;
    QUrl m_page;
};

} // namespace TideWarden::Freshet
