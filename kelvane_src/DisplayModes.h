// Display-mode switching of the Windows build: the full-screen and windowed
// switches behind GLManager::setMode, with the lines they print. The system
// calls go through DisplaySystem, so the steps can be followed with a
// stand-in on any platform; the device's source file supplies the real one.
#ifndef KELVANE_DISPLAYMODES_H
#define KELVANE_DISPLAYMODES_H

#include <cstdint>
#include <ostream>

// The fields of the system's display-mode record (DEVMODEW) that a switch
// sets; every other field of the record is zero.
struct DisplayModeRecord {
    static constexpr uint16_t RECORD_SIZE = 220;
    static constexpr uint32_t FIELD_BITS_PER_PIXEL = 0x00040000; // DM_BITSPERPEL
    static constexpr uint32_t FIELD_WIDTH = 0x00080000;          // DM_PELSWIDTH
    static constexpr uint32_t FIELD_HEIGHT = 0x00100000;         // DM_PELSHEIGHT

    uint16_t size;
    uint32_t fields;
    uint32_t bitsPerPixel;
    uint32_t width;
    uint32_t height;

    // A mode of width x height at 32 bits per pixel.
    static DisplayModeRecord forSize(int width, int height);
};

class DisplaySystem {
public:
    virtual ~DisplaySystem() = default;
    // Reads the primary display device's current settings; false when the
    // system refuses.
    virtual bool readCurrentSettings() = 0;
    // The system's last error code, after a refusal.
    virtual unsigned long getLastError() = 0;
    // Switches the display to mode for this run only; null goes back to the
    // mode stored in the registry.
    virtual void changeSettings(DisplayModeRecord const* mode) = 0;
    // Puts the process's active window topmost at (x, y) with the given size
    // and shows it; false, and nothing done, when there is no active window.
    virtual bool placeActiveWindow(int x, int y, int width, int height) = 0;
    // The window system's own full screen for the current window.
    virtual void enterNativeFullScreen() = 0;
};

class DisplayModes {
public:
    // The device's two full-screen flags. modeFullscreenGlut is never
    // cleared; while it is set, windowed requests are ignored.
    struct Flags {
        bool fullscreenMode = false;
        bool modeFullscreenGlut = false;
    };

    // Switches the display to width x height at 32 bits per pixel and puts
    // the window over it at (0, 0). The result of the change is not checked:
    // a refused mode leaves the display as it was, the window still moves.
    static void setFullscreenDisplayMode(DisplaySystem& system, std::ostream& out, int width,
                                         int height);
    // Goes back to the registry's mode and puts the window at (10, 10).
    static void setWindowedDisplayMode(DisplaySystem& system, std::ostream& out, int width,
                                       int height);
    // setMode of the Windows build: native full screen for (true, -1, -1),
    // a display switch for a full-screen size, a windowed switch otherwise
    // (ignored once native full screen or any full-screen switch was made).
    static void setMode(DisplaySystem& system, std::ostream& out, Flags& flags, bool fullscreen,
                        int width, int height);
};

#endif
