/*
 * Carries out the Windows display switches through a DisplaySystem and prints progress lines to
 * out. setMode chooses the path and keeps the device's two flags up to date. Both switches end by
 * placing the active window over the area the mode covers.
 */
#include "DisplayModes.h"

DisplayModeRecord DisplayModeRecord::forSize(int width, int height)
{
    // fields tells the system which members to apply: width, height and bits per pixel. size is
    // the byte size of the record that the system expects.
    DisplayModeRecord record;
    record.size = RECORD_SIZE;
    record.fields = FIELD_WIDTH | FIELD_HEIGHT | FIELD_BITS_PER_PIXEL;
    record.bitsPerPixel = 32;
    record.width = static_cast<uint32_t>(width);
    record.height = static_cast<uint32_t>(height);
    return record;
}

void DisplayModes::setFullscreenDisplayMode(DisplaySystem& system, std::ostream& out, int width,
                                            int height)
{
    // The current settings are only read to report a display the system
    // cannot describe; the switch goes on regardless.
    if (!system.readCurrentSettings())
        out << "EnumDisplaySettings failed:" << static_cast<int>(system.getLastError()) << "\n";
    DisplayModeRecord const mode = DisplayModeRecord::forSize(width, height);
    out << "Set to fullscreen mode " << width << "x" << height << std::endl;
    system.changeSettings(&mode);
    if (system.placeActiveWindow(0, 0, width, height))
        out << "Found window handle" << std::endl;
}

void DisplayModes::setWindowedDisplayMode(DisplaySystem& system, std::ostream& out, int width,
                                          int height)
{
    out << "Set to windowed mode " << width << "x" << height << std::endl;
    // Null returns the display to the mode stored in the registry, which undoes an earlier
    // full-screen switch.
    system.changeSettings(nullptr);
    if (system.placeActiveWindow(10, 10, width, height))
        out << "Found window handle" << std::endl;
}

void DisplayModes::setMode(DisplaySystem& system, std::ostream& out, Flags& flags,
                           bool fullscreen, int width, int height)
{
    // (-1, -1) asks for the window system's own full screen, and any other size switches the
    // display. Both paths set modeFullscreenGlut, so every later windowed request returns at the
    // check below.
    if (fullscreen) {
        if (width == -1 && height == -1)
            system.enterNativeFullScreen();
        else
            setFullscreenDisplayMode(system, out, width, height);
        flags.fullscreenMode = true;
        flags.modeFullscreenGlut = true;
        return;
    }
    if (flags.modeFullscreenGlut)
        return;
    setWindowedDisplayMode(system, out, width, height);
    flags.fullscreenMode = false;
}
