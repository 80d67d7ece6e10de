/*
 * Lays out the tab once, in the constructor, as a header, an update card and a credits line. The
 * links come from addresses set at build time, and one that does not parse leaves its link
 * disabled. The update checker is reached only through the callables in m_updates, which the
 * button handlers use long after construction.
 */
#include "AboutTab.h"

#include "ColorLabel.h"
#include "Fonts.h"
#include "IconTile.h"
#include "SettingsRows.h"

#include <QDesktopServices>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace TideWarden::SettingsWindow {

namespace Theme = Views::Theme;
namespace Fonts = Views::Fonts;

namespace AppLinks {

namespace {

// Asks for a scheme as well, because a text like "example.org/news" is a valid relative URL but
// nothing the desktop could open.
std::optional<QUrl> parsed(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() ? std::optional(url) : std::nullopt;
}

} // namespace

std::optional<QUrl> website()
{
    // Parsed on the first call and kept, as the address cannot change while the program runs.
    static const auto url = parsed(QStringLiteral(TIDEWARDEN_WEBSITE));
    return url;
}

std::optional<QUrl> changelog()
{
    static const auto url = parsed(QStringLiteral(TIDEWARDEN_CHANGELOG));
    return url;
}

std::optional<QUrl> feedback()
{
    // The subject is encoded to "Tide%20Warden%20feedback". Both values go in through one arg
    // call, which does not search inserted text for markers, so the %20 stays as it is.
    static const auto url = parsed(u"mailto:%1?subject=%2"_s.arg(
        QStringLiteral(TIDEWARDEN_FEEDBACK_ADDRESS),
        QString::fromLatin1(QUrl::toPercentEncoding(u"Tide Warden feedback"_s))));
    return url;
}

} // namespace AppLinks

namespace {

// A link that opens `url` with the desktop's handler; without one, plain grey text.
QWidget *link(const QString &title, const std::optional<QUrl> &url, QWidget *parent)
{
    auto *button = new LinkButton(title, Fonts::ui(12.5), parent);
    // A disabled button takes no clicks, so the missing handler is never noticed.
    button->setEnabled(url.has_value());
    if (url)
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [url = *url] { QDesktopServices::openUrl(url); });
    return button;
}

} // namespace

// `updates` is moved from here, so the code after it has to read m_updates.
AboutTab::AboutTab(std::optional<UpdateControls> updates, QWidget *parent)
    : QWidget(parent), m_updates(std::move(updates))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(header());
    layout->addWidget(updateCard());
    auto *credits = new Views::ColorLabel(u"Made by the Tide Warden developers · 2026"_s,
                                          Fonts::ui(11.5), Theme::secondary, this);
    credits->setAlignment(Qt::AlignCenter);
    layout->addWidget(credits);
}

QString AboutTab::version()
{
    return u"Version %1 (%2)"_s.arg(QStringLiteral(TIDEWARDEN_VERSION),
                                    QStringLiteral(TIDEWARDEN_BUILD_NUMBER));
}

QWidget *AboutTab::header()
{
    auto *header = new QWidget(this);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new Views::IconTile(72, header), 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    auto *name =
        new Views::ColorLabel(u"Tide Warden"_s, Fonts::ui(20, Fonts::bold), Theme::text, header);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    // The local variable hides the static method of the same name, hence the qualified call.
    auto *version =
        new Views::ColorLabel(AboutTab::version(), Fonts::ui(12), Theme::secondary, header);
    version->setAlignment(Qt::AlignCenter);
    version->setObjectName(u"version"_s);
    layout->addWidget(version);
    layout->addSpacing(6);
    auto *links = new QHBoxLayout;
    links->setSpacing(16);
    links->addStretch(1);
    links->addWidget(link(u"Website"_s, AppLinks::website(), header));
    links->addWidget(link(u"What’s New"_s, AppLinks::changelog(), header));
    links->addWidget(link(u"Send Feedback"_s, AppLinks::feedback(), header));
    links->addStretch(1);
    layout->addLayout(links);
    return header;
}

QWidget *AboutTab::updateCard()
{
    const bool enabled = m_updates && m_updates->isEnabled;
    auto *group = new SGroup(std::nullopt, std::nullopt, this);
    auto *toggleRow = group->add(new SToggleRow(u"Automatically check for updates"_s));
    m_switch = toggleRow->toggle();
    // Read once, while the tab is built, and even when updates are not enabled, so given controls
    // must have this callable set.
    m_switch->setChecked(m_updates && m_updates->automaticallyChecks());
    m_switch->setEnabled(enabled);
    // clicked, unlike toggled, does not fire on setChecked, so showing the stored state above is
    // not written back to the checker.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_updates)
            m_updates->setAutomaticallyChecks(on);
    });
    auto *checkNow = new QPushButton(u"Check Now"_s);
    checkNow->setFont(Fonts::ui(11.5));
    m_checkNow = checkNow;
    connect(checkNow, &QPushButton::clicked, this, [this] {
        if (m_updates)
            m_updates->checkForUpdates();
    });
    group->add(new SRow(enabled ? u"Checks once a day"_s : u"Updates are off in test builds"_s,
                        std::nullopt, checkNow));
    return group;
}

} // namespace TideWarden::SettingsWindow
