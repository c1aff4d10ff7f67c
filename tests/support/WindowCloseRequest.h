// What a window manager's close button sends to a window: the
// WM_DELETE_WINDOW message, here sent by a test to every top-level window of
// a display that asks for it. Kept out of the tests' headers: Xlib's macros
// clash with other libraries' names.
#ifndef KELVANE_TESTS_WINDOWCLOSEREQUEST_H
#define KELVANE_TESTS_WINDOWCLOSEREQUEST_H

#include <string>

namespace testsupport {

// False when the display can't be opened or no window asks for the message.
// Needs libX11 at link time.
bool requestWindowClose(std::string const& displayName);

}

#endif
