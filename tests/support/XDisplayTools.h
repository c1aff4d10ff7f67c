// Direct X requests of the tests: waiting for a server to take clients, and
// what a window manager's close button sends to a window. Kept out of the
// tests' headers: Xlib's macros clash with other libraries' names.
#ifndef KELVANE_TESTS_XDISPLAYTOOLS_H
#define KELVANE_TESTS_XDISPLAYTOOLS_H

#include <string>

namespace testsupport {

// True once a client can connect to the display; false after the given
// seconds.
bool waitUntilDisplayAccepts(std::string const& displayName, int seconds);

// The WM_DELETE_WINDOW message to every top-level window of the display
// that asks for it. False when the display can't be opened or no window asks for the message.
// Needs libX11 at link time.
bool requestWindowClose(std::string const& displayName);

}

#endif
