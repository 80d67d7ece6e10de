// Kill requests, their confirmation and the kills themselves.

#include "PortStore.h"

namespace TideWarden {

void PortStore::requestKill(const ListeningPort &listener, bool force)
{
    setConfirm(KillRequest::single(listener.id(), force));
}

} // namespace TideWarden
