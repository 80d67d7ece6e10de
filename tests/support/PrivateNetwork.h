#pragma once

// A network namespace of the calling process's own, with its loopback interface up: from
// then on it and the children it starts see only the sockets made inside it. Needs root
// (or a user namespace that grants CAP_NET_ADMIN).

#include <QString>

// Empty on success, else why not.
QString enterPrivateNetwork();
