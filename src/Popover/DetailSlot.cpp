#include "DetailSlot.h"

#include "DetailScreen.h"

#include <QVBoxLayout>

namespace TideWarden::Popover {

DetailSlot::DetailSlot(PortStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&store, &PortStore::routeChanged, this, &DetailSlot::follow);
    connect(&store, &PortStore::portsChanged, this, &DetailSlot::follow);
    follow();
}

void DetailSlot::follow()
{
    const std::optional<QString> &id = m_store.route().detailID();
    const auto listener = id ? m_store.port(*id) : std::nullopt;
    if (listener && m_screen && m_screen->listener().id() == listener->id()) {
        if (m_screen->listener() != *listener)
            m_screen->setListener(*listener);
        return;
    }
    // The new screen comes first; the old one stops only its own sampling as it goes. The
    // old one may be carrying the click that changed the route, so it leaves the slot now
    // and is deleted once that event has been handled.
    DetailScreen *old = m_screen;
    m_screen = listener ? new DetailScreen(m_store, *listener, this) : nullptr;
    if (m_screen)
        layout()->addWidget(m_screen);
    if (old) {
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (m_screen || old)
        emit screenChanged();
}

} // namespace TideWarden::Popover
