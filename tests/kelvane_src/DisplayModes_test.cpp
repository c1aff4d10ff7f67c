/*
 * Drives DisplayModes::setMode through a fake DisplaySystem that records each call as a line of
 * text, then compares those lines, the printed messages and the two mode flags. A sized full
 * screen reads the current settings, switches to a 32-bit mode of that size and places the window
 * at the corner. Windowed mode restores the registry mode and places the window at 10,10. A size
 * of -1 by -1 asks for the native full screen instead. Once either full-screen path has run, the
 * Flags make later windowed requests do nothing.
 */
#include "DisplayModes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Records every system call as a line; refuses the settings read and lacks a
// window when told to.
class RecordingDisplaySystem : public DisplaySystem {
public:
    bool readSucceeds = true;
    bool hasWindow = true;
    std::vector<std::string> calls;

    bool readCurrentSettings() override
    {
        calls.push_back("read");
        return readSucceeds;
    }
    // The fixed error code lets the refused-read test expect exactly "failed:1400".
    unsigned long getLastError() override { return 1400; }
    void changeSettings(DisplayModeRecord const* mode) override
    {
        // A null mode stands for restoring the registry mode and is recorded as its own line.
        if (mode == nullptr) {
            calls.push_back("change to registry mode");
            return;
        }
        std::ostringstream line;
        line << "change " << mode->width << "x" << mode->height << "x" << mode->bitsPerPixel;
        calls.push_back(line.str());
        // Keeps a copy so tests can compare the record's field flags after the call.
        lastMode = *mode;
    }
    bool placeActiveWindow(int x, int y, int width, int height) override
    {
        // Without a window nothing is recorded, so tests see the absent window as a missing
        // "place" line.
        if (!hasWindow)
            return false;
        std::ostringstream line;
        line << "place " << x << "," << y << " " << width << "x" << height;
        calls.push_back(line.str());
        return true;
    }
    void enterNativeFullScreen() override { calls.push_back("native full screen"); }

    DisplayModeRecord lastMode = {};
};

class DisplayModesTest : public ::testing::Test {
protected:
    void setMode(bool fullscreen, int width, int height)
    {
        DisplayModes::setMode(system, out, flags, fullscreen, width, height);
    }

    RecordingDisplaySystem system;
    std::ostringstream out;
    DisplayModes::Flags flags;
};

using Calls = std::vector<std::string>;

TEST(DisplayModeRecord, SetsSizeResolutionDepthAndTheirFieldFlagsOnly)
{
    // forSize fixes the depth at 32 alongside the given width and height.
    DisplayModeRecord const record = DisplayModeRecord::forSize(1280, 1024);
    EXPECT_EQ(220, record.size);
    EXPECT_EQ(0x001C0000u, record.fields);
    EXPECT_EQ(32u, record.bitsPerPixel);
    EXPECT_EQ(1280u, record.width);
    EXPECT_EQ(1024u, record.height);
}

TEST_F(DisplayModesTest, SizedFullScreenSwitchesTheDisplayAndCoversItFromTheCorner)
{
    setMode(true, 1024, 768);
    EXPECT_EQ("Set to fullscreen mode 1024x768\nFound window handle\n", out.str());
    EXPECT_EQ((Calls{"read", "change 1024x768x32", "place 0,0 1024x768"}), system.calls);
    EXPECT_EQ(DisplayModeRecord::forSize(1024, 768).fields, system.lastMode.fields);
    EXPECT_TRUE(flags.fullscreenMode);
    EXPECT_TRUE(flags.modeFullscreenGlut);
}

TEST_F(DisplayModesTest, WindowedBeforeAnyFullScreenRestoresTheRegistryModeAtTenTen)
{
    flags.fullscreenMode = true; // only modeFullscreenGlut blocks the windowed switch
    setMode(false, 800, 600);
    EXPECT_EQ("Set to windowed mode 800x600\nFound window handle\n", out.str());
    EXPECT_EQ((Calls{"change to registry mode", "place 10,10 800x600"}), system.calls);
    EXPECT_FALSE(flags.fullscreenMode);
    EXPECT_FALSE(flags.modeFullscreenGlut);
}

TEST_F(DisplayModesTest, AnyFullScreenMakesTheWindowedEntryDoNothingForTheRun)
{
    struct Case { int width; int height; char const* firstCall; } const cases[] = {
        {-1, -1, "native full screen"},
        {640, 480, "read"},
    };
    for (auto const& c : cases) {
        // Fresh objects per case, so the windowed call sees only the Flags left by that case's own
        // full-screen call.
        RecordingDisplaySystem freshSystem;
        std::ostringstream freshOut;
        DisplayModes::Flags freshFlags;
        DisplayModes::setMode(freshSystem, freshOut, freshFlags, true, c.width, c.height);
        ASSERT_FALSE(freshSystem.calls.empty());
        EXPECT_EQ(c.firstCall, freshSystem.calls.front());
        Calls const afterFullScreen = freshSystem.calls;
        std::string const printed = freshOut.str();
        DisplayModes::setMode(freshSystem, freshOut, freshFlags, false, 800, 600);
        // An unchanged call list and unchanged output mean the windowed request returned before
        // touching the system or the stream.
        EXPECT_EQ(afterFullScreen, freshSystem.calls) << c.width;
        EXPECT_EQ(printed, freshOut.str()) << c.width;
        EXPECT_TRUE(freshFlags.fullscreenMode);
        EXPECT_TRUE(freshFlags.modeFullscreenGlut);
    }
}

TEST_F(DisplayModesTest, RefusedSettingsReadIsReportedAndTheSwitchGoesOn)
{
    system.readSucceeds = false;
    setMode(true, 1920, 1200);
    // The refused read is reported with getLastError's value, and the mode change and placement
    // still follow.
    EXPECT_EQ("EnumDisplaySettings failed:1400\nSet to fullscreen mode 1920x1200\n"
              "Found window handle\n",
              out.str());
    EXPECT_EQ((Calls{"read", "change 1920x1200x32", "place 0,0 1920x1200"}), system.calls);
}

TEST_F(DisplayModesTest, WithoutAnActiveWindowTheDisplayChangesAndNothingMoves)
{
    system.hasWindow = false;
    // These functions take no Flags, so the windowed change runs right after the full-screen one.
    DisplayModes::setFullscreenDisplayMode(system, out, 1280, 800);
    DisplayModes::setWindowedDisplayMode(system, out, 800, 600);
    EXPECT_EQ("Set to fullscreen mode 1280x800\nSet to windowed mode 800x600\n", out.str());
    EXPECT_EQ((Calls{"read", "change 1280x800x32", "change to registry mode"}), system.calls);
}

}
