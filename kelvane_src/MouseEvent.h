// One mouse event of a frame step, as recorded by the device's mouse callbacks.
#ifndef KELVANE_MOUSEEVENT_H
#define KELVANE_MOUSEEVENT_H

#include "BasicVector.h"

struct MouseEvent {
    BasicVector<2u, int> position; // window pixels, origin top-left, y down
    int button;                    // 0 left, 1 middle, 2 right, 3/4 wheel up/down; -1 motion
    int kind;                      // 0 down, 1 up, 2 drag, 3 move, 4 pointer entered
};

#endif
