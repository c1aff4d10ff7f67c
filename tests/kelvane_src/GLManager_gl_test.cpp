#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "KeyboardManager.h"
#include "ManualTimeSource.h"
#include "Scene2D.h"
#include "Scene3D.h"
#include "TestSupport.h"
#include "Utils.h"

#include "Colors.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using testsupport::openTestDevice;
using testsupport::runFrames;

int countOccurrences(std::string const& text, std::string const& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// ---- start-up and shutdown ----

TEST(GLManager, StartsAtTheRequestedSizeAndWritesTheExtensionList)
{
    testsupport::TempDir folder;
    testing::internal::CaptureStdout();
    DeviceManager* const device = openTestDevice();
    runFrames(5);
    std::string const out = testing::internal::GetCapturedStdout();

    Int2 const size(testsupport::TEST_WINDOW_WIDTH, testsupport::TEST_WINDOW_HEIGHT);
    EXPECT_EQ(size, device->getWindowRealSize());
    EXPECT_EQ(std::string::npos, out.find("Rescaling to ("));
    EXPECT_EQ(size, device->getScene2D()->getOrtho2DSize());
    EXPECT_FALSE(device->isFullscreen());
    EXPECT_FALSE(device->isWindowDestroyed());
    ASSERT_NE(nullptr, device->getKeyboardManager());

    char const* const extensions = reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(nullptr, extensions);
    EXPECT_EQ(std::string("supported:") + extensions + " :",
              testsupport::readFile(folder.path() + "/extensions.txt"));

    // Narrow RGB rows are packed in both directions, also after a frame step.
    GLint unpack = 0;
    GLint pack = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    EXPECT_EQ(1, unpack);
    EXPECT_EQ(1, pack);
}

TEST(GLManager, DeviceIsASingleton)
{
    EXPECT_EXIT(
        {
            openTestDevice();
            DeviceManager::newInstance("again", "", 100, 100, false);
        },
        testing::ExitedWithCode(1),
        "__FILE__ kelvane_src/DeviceManager.cpp\n.*\nCondition: deviceManager == NULL\n");

    openTestDevice();
    KeyboardManager* const keys = deviceManager->getKeyboardManager();
    ASSERT_NE(nullptr, keys);
    DeviceManager::deleteInstance();
    EXPECT_EQ(nullptr, deviceManager);
    // The key callbacks no longer reach the deleted manager.
    keyboardFunc(static_cast<unsigned char>('x'), 0, 0);
}

// ---- frame loop ----

// The one frame-loop test on the machine's clock: a step with no work
// really sleeps. Its upper bound only catches a step that hangs.
TEST(GLManager, FramesArePacedOnTheMachineClock)
{
    DeviceManager* const device = openTestDevice();
    runFrames(2);
    int const steps = 10;
    int64_t const start = Utils::getMicrosecondTime();
    for (int i = 0; i < steps; ++i) {
        device->loopEvent();
        EXPECT_GE(device->getLastFramePeriod(), 10000);
    }
    int64_t const average = (Utils::getMicrosecondTime() - start) / steps;
    EXPECT_GE(average, 10000);
    EXPECT_LT(average, 5000000);
}

// On the test clock, sleeping is the only thing that takes time besides the
// work the test adds, so periods come out exact.
TEST(GLManager, PacingPadsShortStepsToTenMillisecondsAndCapsStalls)
{
    DeviceManager* const device = openTestDevice();
    testsupport::ManualTimeSource clock(3000000);
    // The first step on the new clock measures from the old clock's reading.
    device->loopEvent();
    struct Case {
        int64_t workMicroseconds;  // spent by the caller before the step
        int64_t period;
    } const cases[] = {
        {0, 10000},          // no work: padded to 10 ms
        {3000, 10000},       // 3 ms of work, 7 ms of sleep
        {3500, 10500},       // only whole elapsed milliseconds shorten the sleep
        {9999, 10999},       // still a 1 ms sleep
        {10000, 10000},      // no sleep from 10 ms on
        {25000, 25000},      // a slow caller is not slowed further
        {199999, 199999},
        {200001, 200000},    // a stall is capped
        {1100000, 200000},
        {0, 10000},          // and the next step is paced again
    };
    for (Case const& c : cases) {
        clock.advanceMicroseconds(c.workMicroseconds);
        device->loopEvent();
        EXPECT_EQ(c.period, device->getLastFramePeriod()) << "after " << c.workMicroseconds << " us of work";
    }
}

// ---- window size ----

TEST(GLManager, ResizeRescalesTheTwoDView)
{
    DeviceManager* const device = openTestDevice();
    runFrames(2);
    testing::internal::CaptureStdout();
    glutReshapeWindow(200, 100);
    bool const resized = testsupport::runFramesUntilWindowSize(Int2(200, 100));
    runFrames(2);
    std::string const out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(resized);
    EXPECT_EQ(1, countOccurrences(out, "Rescaling to (")) << out;
    EXPECT_NE(std::string::npos, out.find("Rescaling to (200,100)\n")) << out;
    EXPECT_EQ(Int2(200, 100), device->getScene2D()->getWindowSize());
    EXPECT_EQ(Int2(200, 100), device->getScene2D()->getOrtho2DSize());
    EXPECT_EQ(2.0f, device->getScene3D()->aspectRatio);

    // The bottom-right corner of the larger window is drawn where the 2D view
    // says it is.
    testsupport::begin2DFrame(colorBlack);
    device->setColor(colorRed);
    device->getScene2D()->drawRectangle(Int2(170, 70), Int2(200, 100), true);
    testsupport::Pixels const pixels = testsupport::readBackBuffer();
    ASSERT_EQ(200, pixels.width);
    ASSERT_EQ(100, pixels.height);
    EXPECT_EQ(0, pixels.countDifferent(172, 72, 198, 98, testsupport::Rgb(255, 0, 0)));
    EXPECT_EQ(0, pixels.countDifferent(0, 0, 160, 60, testsupport::Rgb(0, 0, 0)));
}

TEST(GLManager, ZeroWindowSizeIsIgnored)
{
    DeviceManager* const device = openTestDevice();
    runFrames(1);
    Int2 const size = device->getWindowRealSize();
    float const aspectRatio = device->getScene3D()->aspectRatio;
    testing::internal::CaptureStdout();
    for (Int2 zero : {Int2(0, 0), Int2(0, 50), Int2(50, 0), Int2(-1, -1)})
        device->applyWindowSize(zero);
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("", out);
    EXPECT_EQ(size, device->getWindowRealSize());
    EXPECT_EQ(size, device->getScene2D()->getWindowSize());
    EXPECT_EQ(aspectRatio, device->getScene3D()->aspectRatio);

    // A real size still goes through.
    testing::internal::CaptureStdout();
    device->applyWindowSize(Int2(120, 90));
    EXPECT_EQ("Rescaling to (120,90)\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(Int2(120, 90), device->getScene2D()->getOrtho2DSize());
}

TEST(GLManager, OnlyNativeFullScreenChangesTheMode)
{
    DeviceManager* const device = openTestDevice();
    runFrames(2);
    Int2 const size = device->getWindowRealSize();
    device->setMode(false, 800, 600);
    device->setMode(true, 1024, 768);
    runFrames(5);
    EXPECT_FALSE(device->isFullscreen());
    EXPECT_EQ(size, device->getWindowRealSize());

    testing::internal::CaptureStdout();
    device->setMode(true, -1, -1);
    EXPECT_TRUE(device->isFullscreen());
    bool const resized = testsupport::runFramesUntilWindowSize(Int2(1024, 768));
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(resized);
    EXPECT_NE(std::string::npos, out.find("Rescaling to (1024,768)\n")) << out;
}

// ---- colour and textures ----

TEST(GLManager, ColorFormsAndGetColor)
{
    DeviceManager* const device = openTestDevice();
    struct Case { unsigned char a, r, g, b; Color4 expected; } const cases[] = {
        {255, 0, 0, 0, Color4(0, 0, 0, 255)},         // alpha first: opaque black
        {0, 255, 255, 255, Color4(255, 255, 255, 0)}, // transparent white
        {255, 255, 0, 0, Color4(255, 0, 0, 255)},
        {0, 0, 0, 255, Color4(0, 0, 255, 0)},
    };
    for (auto const& c : cases) {
        device->setColor(c.a, c.r, c.g, c.b);
        EXPECT_EQ(c.expected, device->getColor());
    }
    for (Color4 rgba : {colorYellow, colorTransparent, Color4(0, 255, 0, 255)}) {
        device->setColor(rgba);
        EXPECT_EQ(rgba, device->getColor());
    }
    // Intermediate values may lose one step to the truncation.
    device->setColor(Color4(10, 100, 200, 128));
    Color4 const back = device->getColor();
    Color4 const set(10, 100, 200, 128);
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_NEAR(set[i], back[i], 1) << i;

    // The frame step leaves white current for bitmap text.
    runFrames(1);
    EXPECT_EQ(Color4(255, 255, 255, 255), device->getColor());
}

TEST(GLManager, TexturesOfPackedRowsDrawTheirPixels)
{
    DeviceManager* const device = openTestDevice();
    runFrames(1);
    // One RGB pixel per row: with 4-byte row alignment the second row would be
    // read from byte 4 (green, blue, past the end) instead of byte 3.
    std::vector<unsigned char> const narrow = {255, 0, 0, 0, 0, 255};
    unsigned int const narrowTexture = GLManager::loadTexture(1, 2, narrow.data(), false);
    unsigned char const quadrants[] = {255, 0, 0, 255,   0, 255, 0, 255,
                                       0, 0, 255, 255,   255, 255, 0, 255};
    unsigned int const quadTexture = device->loadTexture(2, 2, quadrants, true);
    EXPECT_NE(0u, narrowTexture);
    EXPECT_NE(narrowTexture, quadTexture);

    testsupport::begin2DFrame(colorBlack);
    device->setColor(colorWhite);
    device->getScene2D()->drawTexture(static_cast<int>(narrowTexture), 0, 0, 40, 80);
    device->getScene2D()->drawTexture(static_cast<int>(quadTexture), 80, 0, 80, 80);
    testsupport::Pixels const pixels = testsupport::readBackBuffer();
    using testsupport::Rgb;
    EXPECT_TRUE(testsupport::rgbNear(Rgb(255, 0, 0), pixels.rgb(20, 20), 16));
    EXPECT_TRUE(testsupport::rgbNear(Rgb(0, 0, 255), pixels.rgb(20, 60), 16));
    // First row of the picture at the top.
    EXPECT_TRUE(testsupport::rgbNear(Rgb(255, 0, 0), pixels.rgb(100, 20), 16));
    EXPECT_TRUE(testsupport::rgbNear(Rgb(0, 255, 0), pixels.rgb(140, 20), 16));
    EXPECT_TRUE(testsupport::rgbNear(Rgb(0, 0, 255), pixels.rgb(100, 60), 16));
    EXPECT_TRUE(testsupport::rgbNear(Rgb(255, 255, 0), pixels.rgb(140, 60), 16));

    GLManager::unloadTexture(static_cast<int>(narrowTexture));
    EXPECT_FALSE(glIsTexture(narrowTexture));
    EXPECT_TRUE(glIsTexture(quadTexture));
}

TEST(GLManager, TextureFromAnImpossibleSizeIsFatal)
{
    unsigned char const pixel[4] = {1, 2, 3, 4};
    EXPECT_EXIT(
        {
            openTestDevice();
            GLManager::loadTexture(-1, 1, pixel, true);
        },
        testing::ExitedWithCode(1), "Condition: mipmapres == 0\n");
}

// ---- input lists ----

bool hasMouseEvent(std::vector<MouseEvent> const& events, int button, int kind)
{
    return std::any_of(events.begin(), events.end(), [=](MouseEvent const& e) {
        return e.button == button && e.kind == kind;
    });
}

TEST(GLManager, MouseCallbacksFillOneStepsList)
{
    DeviceManager* const device = openTestDevice();
    runFrames(3);
    ASSERT_TRUE(device->getMouseEvents().empty());
    Int2 const positionBefore = device->getMousePosition();

    mouseFunc(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 20);
    EXPECT_TRUE(device->getMouseButton(GLManager::MOUSE_LEFT_BUTTON));
    mouseFunc(GLUT_LEFT_BUTTON, GLUT_UP, 10, 20);
    EXPECT_FALSE(device->getMouseButton(GLManager::MOUSE_LEFT_BUTTON));
    mouseFunc(GLUT_RIGHT_BUTTON, GLUT_DOWN, 11, 21);
    mouseFunc(3, GLUT_DOWN, 12, 22);
    mouseFunc(3, GLUT_UP, 12, 22);
    EXPECT_EQ(positionBefore, device->getMousePosition());

    std::vector<MouseEvent> const& events = device->getMouseEvents();
    ASSERT_EQ(5u, events.size());
    struct Expected { Int2 position; int button; int kind; } const expected[] = {
        {Int2(10, 20), 0, 0}, {Int2(10, 20), 0, 1}, {Int2(11, 21), 2, 0},
        {Int2(12, 22), 3, 0}, {Int2(12, 22), 3, 1},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(expected[i].position, events[i].position) << i;
        EXPECT_EQ(expected[i].button, events[i].button) << i;
        EXPECT_EQ(expected[i].kind, events[i].kind) << i;
    }
    EXPECT_TRUE(device->getMouseButton(GLManager::MOUSE_RIGHT_BUTTON));
    EXPECT_FALSE(device->getMouseButton(GLManager::MOUSE_WHEEL_UP));

    // Motion: a drag with a button held, then a move.
    motionFunc(30, 40);
    EXPECT_EQ(Int2(30, 40), device->getMousePosition());
    passiveMotionFunc(31, 41);
    EXPECT_EQ(Int2(31, 41), device->getMousePosition());
    ASSERT_EQ(7u, events.size());
    EXPECT_EQ(GLManager::MOUSE_NO_BUTTON, events[5].button);
    EXPECT_EQ(GLManager::MOUSE_DRAG, events[5].kind);
    EXPECT_EQ(Int2(30, 40), events[5].position);
    EXPECT_EQ(GLManager::MOUSE_MOVE, events[6].kind);

    // The pointer leaving the window makes no event; coming back in, one
    // at the last motion's position.
    entryFunc(GLUT_LEFT);
    entryFunc(GLUT_ENTERED);
    ASSERT_EQ(8u, events.size());
    EXPECT_EQ(GLManager::MOUSE_NO_BUTTON, events[7].button);
    EXPECT_EQ(GLManager::MOUSE_ENTER, events[7].kind);
    EXPECT_EQ(Int2(31, 41), events[7].position);

    // The next step empties the list; held flags and positions stay.
    runFrames(1);
    EXPECT_TRUE(device->getMouseEvents().empty());
    EXPECT_TRUE(device->getMouseButton(GLManager::MOUSE_RIGHT_BUTTON));
    EXPECT_EQ(Int2(31, 41), device->getMousePosition());
}

TEST(GLManager, UnusualButtonNumbersOnlyMakeEvents)
{
    DeviceManager* const device = openTestDevice();
    runFrames(1);
    // freeglut reports extra buttons as 5 to 8; other numbers must not reach
    // the held flags either.
    for (int button : {5, 6, 7, 8, 4, -1, -100, 1000}) {
        mouseFunc(button, GLUT_DOWN, 1, 2);
        EXPECT_FALSE(device->getMouseButton(button)) << button;
    }
    EXPECT_EQ(8u, device->getMouseEvents().size());
    EXPECT_EQ(5, device->getMouseEvents()[0].button);
    for (int button : {0, 1, 2})
        EXPECT_FALSE(device->getMouseButton(button)) << button;
    mouseFunc(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 1, 2);
    EXPECT_TRUE(device->getMouseButton(GLManager::MOUSE_MIDDLE_BUTTON));
}

TEST(GLManager, MousePositionFollowsTheTwoDView)
{
    DeviceManager* const device = openTestDevice();
    runFrames(1);
    Scene2D* const scene = device->getScene2D();
    scene->setOrtho2DSizeFollowsWindow(false);
    scene->setOrtho2DSize(Int2(80, 60));
    passiveMotionFunc(101, 51);
    EXPECT_EQ(Int2(50, 25), device->getMousePosition());
    EXPECT_EQ(Int2(101, 51), device->getMouseEvents().back().position);
}

TEST(GLManager, KeyListHoldsOneStep)
{
    DeviceManager* const device = openTestDevice();
    runFrames(2);
    KeyboardManager* const keys = device->getKeyboardManager();
    ASSERT_TRUE(keys->keyEvents.empty());
    keyboardFunc(static_cast<unsigned char>('a'), 0, 0);
    keyboardUpFunc(static_cast<unsigned char>('a'), 0, 0);
    specialFunc(GLUT_KEY_F2, 0, 0);
    EXPECT_EQ((std::vector<int>{'a', KeyboardManager::KEYASCII_F2}), keys->keyEvents);
    runFrames(1);
    EXPECT_TRUE(keys->keyEvents.empty());
    EXPECT_FALSE(keys->keyStates['a']);
    EXPECT_TRUE(keys->keyStates[KeyboardManager::KEYASCII_F2]);
    runFrames(2);
    EXPECT_TRUE(keys->keyStates[KeyboardManager::KEYASCII_F2]);
    specialUpFunc(GLUT_KEY_F2, 0, 0);
    EXPECT_FALSE(keys->keyStates[KeyboardManager::KEYASCII_F2]);
}

// Real input through the X server: it arrives during one frame step and is
// gone from the lists at the next.
TEST(GLManager, InjectedInputArrivesInOneStep)
{
    std::string const title = "kelvane input test";
    DeviceManager* const device = openTestDevice(title);
    std::string const windowId = testsupport::waitForWindowId(title);
    ASSERT_NE("", windowId);
    ASSERT_TRUE(testsupport::runXdotool({"windowmove", "--sync", windowId, "700", "500"}));
    ASSERT_TRUE(testsupport::runXdotool({"windowraise", windowId}));
    // No --sync: without a window manager xdotool waits about 15 s for a
    // pointer position it computes itself; the frames below wait instead.
    ASSERT_TRUE(testsupport::runXdotool({"mousemove", "--window", windowId, "80", "60"}));
    ASSERT_TRUE(testsupport::runFramesUntil([&] {
        return hasMouseEvent(device->getMouseEvents(), GLManager::MOUSE_NO_BUTTON,
                             GLManager::MOUSE_MOVE);
    }, 500));
    EXPECT_NEAR(80, device->getMousePosition().x(), 2);
    EXPECT_NEAR(60, device->getMousePosition().y(), 2);

    ASSERT_TRUE(testsupport::runXdotool({"click", "--window", windowId, "1"}));
    ASSERT_TRUE(testsupport::runFramesUntil([&] {
        return hasMouseEvent(device->getMouseEvents(), GLManager::MOUSE_LEFT_BUTTON,
                             GLManager::MOUSE_BUTTON_UP);
    }, 500));
    runFrames(1);
    EXPECT_FALSE(hasMouseEvent(device->getMouseEvents(), GLManager::MOUSE_LEFT_BUTTON,
                               GLManager::MOUSE_BUTTON_UP));

    KeyboardManager* const keys = device->getKeyboardManager();
    ASSERT_TRUE(testsupport::runXdotool({"key", "--window", windowId, "b"}));
    ASSERT_TRUE(testsupport::runFramesUntil([&] {
        return std::count(keys->keyEvents.begin(), keys->keyEvents.end(), 'b') == 1;
    }, 500));
    runFrames(1);
    EXPECT_TRUE(keys->keyEvents.empty());
}

}
