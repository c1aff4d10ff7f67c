/*
 * Polls a display until a client can connect, and sends every top-level window that lists
 * WM_DELETE_WINDOW among its protocols the client message a close button sends. Each function
 * opens its own connection and closes it before returning, so nothing is held between calls.
 */
#include "XDisplayTools.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace testsupport {

bool waitUntilDisplayAccepts(std::string const& displayName, int seconds)
{
    // Tries every 20 ms; with zero or negative seconds the deadline has already passed, so the
    // result is false without a single attempt.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Display* const x = XOpenDisplay(displayName.c_str())) {
            XCloseDisplay(x);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool requestWindowClose(std::string const& displayName)
{
    Display* const x = XOpenDisplay(displayName.c_str());
    if (x == nullptr)
        return false;
    Atom const protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    Atom const deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool sent = false;
    // Only the root's direct children are asked, and a window whose protocol list can't be read is
    // skipped.
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            Atom* asked = nullptr;
            int asks = 0;
            if (XGetWMProtocols(x, children[i], &asked, &asks) == 0)
                continue;
            for (int k = 0; k < asks; ++k) {
                if (asked[k] != deleteWindow)
                    continue;
                XEvent event = {};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = protocols;
                // Format 32 makes data.l hold the protocol atom and a timestamp.
                event.xclient.format = 32;
                event.xclient.data.l[0] = static_cast<long>(deleteWindow);
                event.xclient.data.l[1] = CurrentTime;
                // With no event mask the event goes to the client that owns the window; one
                // successful send is enough for true.
                if (XSendEvent(x, children[i], False, NoEventMask, &event) != 0)
                    sent = true;
            }
            XFree(asked);
        }
        XFree(children);
    }
    XCloseDisplay(x);
    return sent;
}

}
