/*
 * Process-wide window and GL device state lives in the unnamed namespace below, shared by the
 * GLManager methods and the freeglut callbacks. init creates the window, registers the callbacks,
 * sets the fixed GL state and then creates the owned scene, sprite and keyboard objects. Each
 * loopEvent polls the window size and empties the previous step's input. It then sleeps for
 * pacing, swaps buffers and runs one freeglut event pass, during which the callbacks fill the
 * input lists. closeFunc sets windowClosed, and from then on every method that needs the window
 * returns early. On Windows, display-mode changes go through DisplayModes with a Win32 adapter.
 */
#include "GLManager.h"

#include "ErrorsManager.h"
#include "KeyboardManager.h"
#include "Scene2D.h"
#include "SpriteManager.h"
#include "Scene3D.h"
#include "Utils.h"
#include "VBO.h"

#ifdef _WIN32
#include "DisplayModes.h"

#include <GL/glew.h>
#include <windows.h>
#endif
#include <GL/freeglut.h>
#include <GL/glu.h>
#ifndef _WIN32
#include <GL/glx.h>
#include <X11/Xlib.h>
#endif

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>

// ---- device state (one device per process) ----

namespace {

// Created by init and deleted by the destructor, so every accessor returns null before init and
// after destruction.
Scene2D* scene2D = NULL;
SpriteManager* spriteManager = NULL;
Scene3D* scene3D = NULL;
KeyboardManager* keyboardManager = NULL;
// Both are set to the microsecond time at the end of each event pass. Because both start at 0, the
// first step sees a huge elapsed time: it does not sleep, and its period is capped at 200000.
int64_t clockTime = 0;
int64_t timeLastFrame = 0;
int64_t periodFrame = 0;
// On Windows these are copied in and out of DisplayModes::Flags, so their values persist between
// mode changes.
bool fullscreenMode = false;
bool modeFullscreenGlut = false;
// The last accepted size. With a requested size of -1 it holds (-1, -1) until the first loopEvent
// polls the real size.
BasicVector<2u, int> windowSize;

// glutInit may keep argv[0]: the copy lives as long as the process.
std::string programPathCopy;

// Set once the window manager has closed the window: from then on nothing
// that needs the window (size query, swap, pointer warp) may run, or freeglut
// ends the process.
bool windowClosed = false;

// ---- mouse state ----

std::vector<MouseEvent> mouseEvents;
// Held flags for buttons 0, 1 and 2 only, indexed by button number.
bool mouseButton[3] = {false, false, false};
// Window pixel coordinates. mousePosition is the same point converted into the 2D view's virtual
// coordinates.
BasicVector<2u, int> mouseRealPosition;
BasicVector<2u, int> mousePosition;
void (*mouseEventFunction)(int, int, int, int) = NULL;
void (*mouseMotionFunction)(BasicVector<2u, int> const&, bool) = NULL;

// Guards every index into mouseButton. The wheel (3, 4) and any other button number fall outside
// it.
bool isHeldButton(int button)
{
    return button >= 0 && button < 3;
}

// The user callback sees window coordinates before the event is queued. Before scene2D exists, the
// virtual position falls back to the window position.
void recordMotion(int x, int y, bool buttonHeld)
{
    mouseRealPosition = BasicVector<2u, int>(x, y);
    if (mouseMotionFunction != NULL)
        mouseMotionFunction(mouseRealPosition, buttonHeld);
    MouseEvent const event = {BasicVector<2u, int>(x, y), GLManager::MOUSE_NO_BUTTON,
                              buttonHeld ? GLManager::MOUSE_DRAG : GLManager::MOUSE_MOVE};
    mouseEvents.push_back(event);
    mousePosition = scene2D != NULL
                        ? scene2D->convertPositionInWindowToVirtualPosition(mouseRealPosition)
                        : mouseRealPosition;
}

// freeglut ends the program at the first event pass of a window without a
// display callback; drawing happens in the program's own loop.
void displayFunc()
{
}

// Only records the close; the window-dependent work is skipped by the checks in the methods.
void closeFunc()
{
    windowClosed = true;
}

#ifndef _WIN32
// Returning 0 drops the error instead of letting Xlib's default handler end the process.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}
#endif

// The window system has destroyed the window, but its GL context is still
// current: release it, so that the drawing left in this frame goes nowhere
// instead of reaching for the window.
void releaseClosedWindowContext()
{
#ifdef _WIN32
    wglMakeCurrent(NULL, NULL);
#else
    // No current display means no GLX context is current, so there is nothing to release.
    Display* const display = glXGetCurrentDisplay();
    if (display == NULL)
        return;
    // The driver's last requests name the destroyed window; their errors
    // would end the process through Xlib's default handler.
    XErrorHandler const previous = XSetErrorHandler(ignoreXError);
    glXMakeCurrent(display, None, NULL);
    // XSync makes the errors from the release arrive while the ignoring handler is still
    // installed; only then is the previous handler restored.
    XSync(display, False);
    XSetErrorHandler(previous);
#endif
}

// Writes "supported:", then the extension string, then " :" to extensions.txt in the working
// directory. Nothing is written when the file can't be opened, and only the frame is written when
// GL returns no string.
void writeExtensionsFile()
{
    GLubyte const* const extensions = glGetString(GL_EXTENSIONS);
    FILE* const file = std::fopen("extensions.txt", "w");
    if (file == NULL)
        return;
    std::fputs("supported:", file);
    if (extensions != NULL)
        std::fputs(reinterpret_cast<char const*>(extensions), file);
    std::fputs(" :", file);
    std::fclose(file);
}

}

#ifdef _WIN32
// ---- display modes (Windows) ----

DISPLAY_DEVICEW findPrimaryDisplayDevice()
{
    DISPLAY_DEVICEW device;
    ZeroMemory(&device, sizeof(device));
    device.cb = sizeof(device);
    // Stops at the first device flagged primary. If none has the flag, the loop ends at the first
    // failing index and the record is returned as the enumeration left it.
    for (DWORD index = 0; EnumDisplayDevicesW(NULL, index, &device, 0); ++index) {
        if (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE)
            break;
    }
    return device;
}

namespace {

// These checks keep DisplayModeRecord's size and field flags equal to the Win32 ones, so the
// values copied in changeSettings keep their meaning.
static_assert(sizeof(DEVMODEW) == DisplayModeRecord::RECORD_SIZE, "display-mode record size");
static_assert(sizeof(DISPLAY_DEVICEW) == 840, "display-device record size");
static_assert(DisplayModeRecord::FIELD_WIDTH == DM_PELSWIDTH &&
                  DisplayModeRecord::FIELD_HEIGHT == DM_PELSHEIGHT &&
                  DisplayModeRecord::FIELD_BITS_PER_PIXEL == DM_BITSPERPEL,
              "display-mode field flags");

class WindowsDisplaySystem : public DisplaySystem {
public:
    // Only reports whether the current settings can be read; the record itself is discarded.
    bool readCurrentSettings() override
    {
        DISPLAY_DEVICEW const device = findPrimaryDisplayDevice();
        DEVMODEW current;
        ZeroMemory(&current, sizeof(current));
        current.dmSize = sizeof(current);
        return EnumDisplaySettingsW(device.DeviceName, ENUM_CURRENT_SETTINGS, &current) != 0;
    }
    unsigned long getLastError() override { return GetLastError(); }
    void changeSettings(DisplayModeRecord const* mode) override
    {
        if (mode == nullptr) {
            // A null mode returns the display to its registry settings.
            ChangeDisplaySettingsW(NULL, 0);
            return;
        }
        DEVMODEW record;
        ZeroMemory(&record, sizeof(record));
        record.dmSize = mode->size;
        record.dmFields = mode->fields;
        record.dmBitsPerPel = mode->bitsPerPixel;
        record.dmPelsWidth = mode->width;
        record.dmPelsHeight = mode->height;
        ChangeDisplaySettingsW(&record, CDS_FULLSCREEN);
    }
    bool placeActiveWindow(int x, int y, int width, int height) override
    {
        HWND const window = GetActiveWindow();
        if (window == NULL)
            return false;
        // HWND_TOPMOST keeps the window above non-topmost windows; SWP_SHOWWINDOW shows it.
        SetWindowPos(window, HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW);
        return true;
    }
    void enterNativeFullScreen() override { glutFullScreen(); }
};

WindowsDisplaySystem windowsDisplaySystem;

// Flags carries the file's two mode flags into DisplayModes::setMode, and whatever it changes is
// written back.
void applyDisplayMode(bool fullscreen, int width, int height)
{
    DisplayModes::Flags flags;
    flags.fullscreenMode = fullscreenMode;
    flags.modeFullscreenGlut = modeFullscreenGlut;
    DisplayModes::setMode(windowsDisplaySystem, std::cout, flags, fullscreen, width, height);
    fullscreenMode = flags.fullscreenMode;
    modeFullscreenGlut = flags.modeFullscreenGlut;
}

}

void setFullscreenDisplayMode(int width, int height)
{
    DisplayModes::setFullscreenDisplayMode(windowsDisplaySystem, std::cout, width, height);
}

void setWindowedDisplayMode(int width, int height)
{
    DisplayModes::setWindowedDisplayMode(windowsDisplaySystem, std::cout, width, height);
}
#endif

// ---- window-system mouse callbacks ----

void mouseFunc(int button, int state, int x, int y)
{
    if (mouseEventFunction != NULL)
        mouseEventFunction(button, state, x, y);
    // Any state other than GLUT_DOWN counts as a release.
    int const kind = state == GLUT_DOWN ? GLManager::MOUSE_BUTTON_DOWN : GLManager::MOUSE_BUTTON_UP;
    MouseEvent const event = {BasicVector<2u, int>(x, y), button, kind};
    mouseEvents.push_back(event);
    // The wheel (3, 4) and extra buttons only produce events.
    if (isHeldButton(button))
        mouseButton[button] = state == GLUT_DOWN;
}

void motionFunc(int x, int y)
{
    recordMotion(x, y, true);
}

void passiveMotionFunc(int x, int y)
{
    recordMotion(x, y, false);
}

// Leaving the window produces no event. Entering reuses the last recorded motion position, because
// entry carries no coordinates.
void entryFunc(int state)
{
    if (state != GLUT_ENTERED)
        return;
    MouseEvent const event = {mouseRealPosition, GLManager::MOUSE_NO_BUTTON, GLManager::MOUSE_ENTER};
    mouseEvents.push_back(event);
}

// ---- device ----

GLManager::GLManager()
{
}

GLManager::~GLManager()
{
    // First: it ends the program if a sprite is left.
    delete spriteManager;
    // Nulling each pointer keeps recordMotion and the accessors from reaching a freed object.
    spriteManager = NULL;
    delete scene2D;
    scene2D = NULL;
    delete scene3D;
    scene3D = NULL;
    delete keyboardManager;
    keyboardManager = NULL;
}

void GLManager::init(std::string const& programPath, char const* title, int width, int height,
                     bool fullscreen)
{
    // A second init starts with no button held.
    for (bool& held : mouseButton)
        held = false;

    programPathCopy = programPath;
    int argc = 1;
    // argv points into programPathCopy's writable buffer and ends with a null entry, as a C main's
    // argv does.
    char* argv[] = {&programPathCopy[0], NULL};
#ifdef _WIN32
    __glutInitWithExit(&argc, argv, std::exit);
#else
    glutInit(&argc, argv);
#endif

    glutInitDisplayMode(GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(width, height);
    windowSize = BasicVector<2u, int>(width, height);
#ifdef _WIN32
    __glutCreateWindowWithExit(title, std::exit);
#else
    glutCreateWindow(title);
#endif

    // A new window starts open, even when an earlier one was closed.
    windowClosed = false;
    // The close button ends the game through its own shutdown, not inside
    // the window system's event processing.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutCloseFunc(closeFunc);
    glutDisplayFunc(displayFunc);
    glutMouseFunc(mouseFunc);
    glutMotionFunc(motionFunc);
    glutPassiveMotionFunc(passiveMotionFunc);
    glutEntryFunc(entryFunc);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_FOG);
    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha at or below 0.1 are discarded; the rest are blended by their alpha.
    glAlphaFunc(GL_GREATER, 0.1f);
    glPolygonMode(GL_BACK, GL_POINT);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_CULL_FACE);
    // Rows of 3-byte pixels are packed: with the default of 4, GLU's scaling
    // and mipmapping read and write past narrow RGB rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    writeExtensionsFile();

    glEnable(GL_MULTISAMPLE_ARB);

#ifdef _WIN32
    // A missing entry point is only reported; init carries on.
    if (wglGetProcAddress("wglChoosePixelFormatARB") == NULL)
        Errors::printError("extension not available");
#else
    if (glXGetProcAddressARB(reinterpret_cast<GLubyte const*>("wglChoosePixelFormatARB")) == NULL)
        Errors::printError("extension not available");
#endif

    VBO::checkAndInit();

    // A size of -1 asks for the window system's default; there is nothing to
    // ask for again.
    if (width > 0 && height > 0)
        glutReshapeWindow(width, height);

    // With a requested size of -1, the view is first given (-1, -1); the first loopEvent replaces
    // it through applyWindowSize.
    scene2D = new Scene2D();
    scene2D->set2DMode();
    scene2D->injectWindowSize(windowSize);
    scene2D->setOrtho2DSize(windowSize);

#ifdef _WIN32
    // The full-screen switch happens before glewInit, and a failed glewInit is fatal.
    if (fullscreen)
        applyDisplayMode(true, width, height);
    GLenum const glewResult = glewInit();
    if (glewResult != GLEW_OK)
        FATAL_ERROR(reinterpret_cast<char const*>(glewGetErrorString(glewResult)));
#else
    // On Linux only the native full-screen request acts. A full-screen request with an explicit
    // size leaves the window windowed.
    if (fullscreen && width == -1 && height == -1) {
        glutFullScreen();
        fullscreenMode = true;
        modeFullscreenGlut = true;
    }
#endif

    spriteManager = new SpriteManager();
    scene3D = new Scene3D();
    keyboardManager = new KeyboardManager();
    keyboardManager->init();
}

uint32_t GLManager::loopEvent()
{
    // After a close, the step reports no input and no swap time, and touches no window.
    if (windowClosed) {
        if (keyboardManager != NULL)
            keyboardManager->keyEvents.clear();
        mouseEvents.clear();
        return 0u;
    }
    BasicVector<2u, int> const polledSize(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    if (polledSize != windowSize)
        applyWindowSize(polledSize);

    // The lists are emptied before the event pass, so after loopEvent returns they hold exactly
    // this step's events.
    if (keyboardManager != NULL)
        keyboardManager->keyEvents.clear();
    mouseEvents.clear();

    // Elapsed time runs from the end of the previous event pass. For example, 3500 µs gives 10 - 3
    // = 7 ms of sleep.
    unsigned int const sleep = getPacingSleepMs(Utils::getMicrosecondTime() - clockTime);
    if (sleep > 0)
        Utils::sleepMs(sleep);

    int64_t const t1 = Utils::getMicrosecondTime();
    glutSwapBuffers();
    int64_t const t2 = Utils::getMicrosecondTime();

    // The callbacks run inside this call, and closeFunc may set windowClosed here, so the context
    // is released right after it.
    glutMainLoopEvent();
    if (windowClosed)
        releaseClosedWindowContext();

    int64_t const t3 = Utils::getMicrosecondTime();
    // The period covers everything since the previous pass ended: the caller's work, the sleep,
    // the swap and the events.
    int64_t const period = t3 - timeLastFrame;
    clockTime = t3;
    timeLastFrame = t3;
    periodFrame = getCappedFramePeriod(period);

    // Bitmap text drawn after the step starts from a known state.
    glColor3f(1.0f, 1.0f, 1.0f);
    // Places the bitmap raster position at the left edge, at y equal to the window height.
    glRasterPos2i(0, windowSize.y());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // A clock that did not advance, or ran backwards, across the swap gives 0.
    return t2 > t1 ? static_cast<uint32_t>(t2 - t1) : 0u;
}

void GLManager::applyWindowSize(BasicVector<2u, int> const& size)
{
    // A minimised window reports 0 or less on a side. Rejecting it here also keeps the aspect
    // ratio's division away from zero.
    if (size.x() <= 0 || size.y() <= 0)
        return;
    std::cout << "Rescaling to (" << size.x() << "," << size.y() << ")" << std::endl;
    windowSize = size;
    glViewport(0, 0, size.x(), size.y());
    // Clears the newly sized buffer and asks for a redisplay, which here runs the empty
    // displayFunc.
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    glutPostRedisplay();
    if (scene2D != NULL)
        scene2D->injectWindowSize(size);
    if (scene3D != NULL)
        scene3D->aspectRatio = static_cast<float>(size.x()) / static_cast<float>(size.y());
}

unsigned int GLManager::getPacingSleepMs(int64_t elapsedMicroseconds)
{
    // A clock reading earlier than the reference counts as no time elapsed.
    int64_t const elapsed = elapsedMicroseconds < 0 ? 0 : elapsedMicroseconds;
    if (elapsed >= FRAME_PACING_MICROSECONDS)
        return 0;
    // Integer division truncates: 9999 µs gives 10 - 9 = 1 ms, and 0 µs gives 10 ms.
    return static_cast<unsigned int>(10 - elapsed / 1000);
}

int64_t GLManager::getCappedFramePeriod(int64_t periodMicroseconds)
{
    if (periodMicroseconds < 0)
        return 0;
    if (periodMicroseconds > MAX_FRAME_PERIOD_MICROSECONDS)
        return MAX_FRAME_PERIOD_MICROSECONDS;
    return periodMicroseconds;
}

// ---- accessors and modes ----

Scene2D* GLManager::getScene2D() const
{
    return scene2D;
}

SpriteManager* GLManager::getSpriteManager() const
{
    return spriteManager;
}

Scene3D* GLManager::getScene3D() const
{
    return scene3D;
}

KeyboardManager* GLManager::getKeyboardManager() const
{
    return keyboardManager;
}

int64_t GLManager::getLastFramePeriod() const
{
    return periodFrame;
}

BasicVector<2u, int> const& GLManager::getWindowRealSize() const
{
    return windowSize;
}

bool GLManager::isFullscreen() const
{
    return fullscreenMode;
}

bool GLManager::isWindowDestroyed() const
{
    // Also true when freeglut has no current window, as before init.
    return windowClosed || glutGetWindow() == 0;
}

void GLManager::setMode(bool fullscreen, int width, int height)
{
    if (windowClosed)
        return;
#ifdef _WIN32
    applyDisplayMode(fullscreen, width, height);
#else
    // On Linux any other call is ignored, including a request to go back to windowed.
    if (!(fullscreen && width == -1 && height == -1))
        return;
    glutFullScreen();
    fullscreenMode = true;
    modeFullscreenGlut = true;
#endif
}

void GLManager::setMouseCursorVisible(bool visible)
{
    if (windowClosed)
        return;
    glutSetCursor(visible ? GLUT_CURSOR_RIGHT_ARROW : GLUT_CURSOR_NONE);
}

void GLManager::setMousePosition(BasicVector<2u, int> const& position)
{
    if (windowClosed)
        return;
    glutWarpPointer(position.x(), position.y());
}

// ---- colour and textures ----

void GLManager::setColor(BasicVector<4u, unsigned char> const& rgba)
{
    glColor4ub(rgba.x(), rgba.y(), rgba.z(), rgba.w());
}

void GLManager::setColor(unsigned char alpha, unsigned char red, unsigned char green,
                         unsigned char blue)
{
    glColor4ub(red, green, blue, alpha);
}

BasicVector<4u, unsigned char> GLManager::getColor() const
{
    // Zero when there is no context to ask (after the window was closed).
    GLfloat colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    // Truncation, not rounding: a channel of 0.5 gives 127.
    return BasicVector<4u, unsigned char>(static_cast<unsigned char>(colour[0] * 255.0f),
                                          static_cast<unsigned char>(colour[1] * 255.0f),
                                          static_cast<unsigned char>(colour[2] * 255.0f),
                                          static_cast<unsigned char>(colour[3] * 255.0f));
}

void GLManager::clearBackground(BasicVector<4u, unsigned char> const& rgba)
{
    // Each channel is mapped from 0..255 to 0..1.
    glClearColor(static_cast<float>(rgba.x()) / 255.0f, static_cast<float>(rgba.y()) / 255.0f,
                 static_cast<float>(rgba.z()) / 255.0f, static_cast<float>(rgba.w()) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

unsigned int GLManager::loadTexture(int width, int height, unsigned char const* data, bool alpha)
{
    ASSERT_ALWAYS(data != NULL);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // This second minification setting replaces the one above: the nearest mipmap level is chosen
    // and filtered linearly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    GLenum const format = alpha ? GL_RGBA : GL_RGB;
    // The internal format matches the data format, so 3-byte data gives an RGB texture with no
    // alpha. GLU rescales sizes that are not powers of two before building the levels.
    int const mipmapres = gluBuild2DMipmaps(GL_TEXTURE_2D, static_cast<GLint>(format), width,
                                            height, format, GL_UNSIGNED_BYTE, data);
    ASSERT_ALWAYS(mipmapres == 0);
    return texture;
}

void GLManager::unloadTexture(int texture)
{
    // The int handle is converted back to the GLuint name that loadTexture returned.
    GLuint const name = static_cast<GLuint>(texture);
    glDeleteTextures(1, &name);
}

// ---- mouse accessors ----

std::vector<MouseEvent> const& GLManager::getMouseEvents() const
{
    return mouseEvents;
}

BasicVector<2u, int> const& GLManager::getMousePosition() const
{
    return mousePosition;
}

bool GLManager::getMouseButton(int button) const
{
    // Checks the range first, so an out-of-range button never indexes the array.
    return isHeldButton(button) && mouseButton[button];
}

void GLManager::setMousePressedEventFunction(void (*parFunction)(int button, int state, int x,
                                                                 int y))
{
    // Passing null removes the callback, since the callers check for null before calling it.
    mouseEventFunction = parFunction;
}

void GLManager::setMouseMotionEventFunction(
    void (*parFunction)(BasicVector<2u, int> const& position, bool buttonHeld))
{
    mouseMotionFunction = parFunction;
}
