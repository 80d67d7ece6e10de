#pragma once

// Keeps the process off a session bus that accepts connections and never answers (a
// frozen dbus-daemon). Qt's session connection waits for the bus's greeting without a
// time-out, on the one thread that serves every Qt D-Bus connection; once it waits,
// anything in the process that asks for a bus waits with it, including Qt's own
// accessibility bridge, which asks on the GUI thread as soon as a widget gets a text. So
// the bus is asked, outside Qt and with a bound, whether anybody answers, before anything
// in the process uses it.

namespace TideWarden::Platform::SessionBusGate {

// Sends the session bus's daemon the opening of its authentication and waits at most
// `timeoutMs` for any answer. When none comes, the process's session connection is made
// to fail at once, so that everything here goes on without a session bus for the run;
// programs started later still get the user's bus address. An address this cannot reach
// (none, a missing socket, a transport other than a local socket) is left to Qt as it is.
// Call once, after the application object exists and before anything uses the session
// bus. True when the process goes on without it.
bool closeIfSilent(int timeoutMs);

} // namespace TideWarden::Platform::SessionBusGate
