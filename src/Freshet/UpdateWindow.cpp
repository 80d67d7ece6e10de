/*
 * A dialog with one title, one detail text, a busy bar and two buttons, switched between its
 * states by rewriting them in place. Each state goes through showMessage, which first resets the
 * window to a plain message; the state for a newer release then adds its page and button on top.
 * present() is separate, so filling the window does not bring it forward.
 */
#include "UpdateWindow.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace TideWarden::Freshet {

namespace UpdateFeed = Platform::UpdateFeed;

// The widgets start without a parent; the layout set on this window takes them over, and the
// window then deletes them.
UpdateWindow::UpdateWindow()
    : m_title(new QLabel), m_detail(new QLabel), m_progress(new QProgressBar),
      m_openPage(new QPushButton(u"Open Release Page"_s)), m_close(new QPushButton(u"Close"_s))
{
    setObjectName(u"updateWindow"_s);
    setWindowTitle(u"Software Update"_s);
    // Closing this window must not end the program when it is the last one open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedWidth(420);

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);
    for (QLabel *label : {m_title, m_detail}) {
        label->setTextFormat(Qt::PlainText); // the detail can carry the server's words
        label->setWordWrap(true);
    }
    m_title->setObjectName(u"updateTitle"_s);
    m_detail->setObjectName(u"updateDetail"_s);
    m_openPage->setObjectName(u"openReleasePage"_s);
    m_close->setObjectName(u"closeUpdateWindow"_s);
    m_progress->setRange(0, 0); // busy, for as long as the check runs
    m_progress->setTextVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_openPage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addWidget(m_progress);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // The button is visible only while m_page holds a release's page, as showMessage hides the one
    // and clears the other.
    connect(m_openPage, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(m_page);
        close();
    });
}

void UpdateWindow::showChecking()
{
    showMessage(u"Checking for updates…"_s, {}, true);
}

void UpdateWindow::showResult(const UpdateFeed::Result &result,
                              const QVersionNumber &currentVersion)
{
    const QString current = currentVersion.toString();
    // A missing release means the check failed, so this comes before anything reads the version. A
    // release that is not newer ends in the last branch as up to date.
    if (!result.release) {
        showMessage(u"Couldn't check for updates"_s, result.problem);
    } else if (UpdateFeed::isNewer(result.release->version, currentVersion)) {
        showMessage(u"Tide Warden %1 is available"_s.arg(result.release->version.toString()),
                    u"You have version %1. The release page tells what is new and how to "
                    u"install it."_s.arg(current));
        // Set after showMessage, which would clear the page and hide the button again.
        m_page = result.release->page;
        m_openPage->setVisible(true);
        m_openPage->setDefault(true);
    } else {
        showMessage(u"Tide Warden is up to date"_s,
                    u"Version %1 is the newest version."_s.arg(current));
    }
}

void UpdateWindow::showUpdatesOff()
{
    showMessage(u"Updates are off in test builds"_s, u"This build has no release feed to check."_s);
}

void UpdateWindow::present()
{
    show();
    // show() alone does nothing for a window that is already visible behind others.
    raise();
    activateWindow();
}

void UpdateWindow::showMessage(const QString &title, const QString &detail, bool busy)
{
    m_title->setText(title);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    m_progress->setVisible(busy);
    m_openPage->setVisible(false);
    m_close->setDefault(true);
    m_openPage->setDefault(false);
    m_page.clear();
    // The width is fixed, so this fits the height to the parts now visible.
    adjustSize();
}

} // namespace TideWarden::Freshet
