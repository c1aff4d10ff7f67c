// The window and GL device: opens the freeglut window, sets the fixed GL
// defaults, runs the frame step (pacing, buffer swap, input delivery, frame
// period), keeps the current colour, makes textures and holds the mouse
// state. One per process (see DeviceManager); its state lives in its source
// file, and it owns the 2D and 3D contexts, the sprite manager and the
// keyboard manager.
#ifndef KELVANE_GLMANAGER_H
#define KELVANE_GLMANAGER_H

#include "BasicVector.h"
#include "MouseEvent.h"

#include <cstdint>
#include <string>
#include <vector>

class KeyboardManager;
class Scene2D;
class SpriteManager;
class Scene3D;

class GLManager {
public:
    static constexpr int MOUSE_LEFT_BUTTON = 0;
    static constexpr int MOUSE_MIDDLE_BUTTON = 1;
    static constexpr int MOUSE_RIGHT_BUTTON = 2;
    static constexpr int MOUSE_WHEEL_UP = 3;
    static constexpr int MOUSE_WHEEL_DOWN = 4;
    static constexpr int MOUSE_BUTTON_DOWN = 0;
    static constexpr int MOUSE_BUTTON_UP = 1;
    static constexpr int MOUSE_DRAG = 2;
    static constexpr int MOUSE_MOVE = 3;
    // The pointer came into the window (button MOUSE_NO_BUTTON, position
    // that of the last motion): whatever it did outside was not seen.
    static constexpr int MOUSE_ENTER = 4;
    static constexpr int MOUSE_NO_BUTTON = -1;

    // Frame pacing: a step ending sooner than this after the previous one is
    // padded by sleeping; the measured period is capped.
    static constexpr int64_t FRAME_PACING_MICROSECONDS = 10000;
    static constexpr int64_t MAX_FRAME_PERIOD_MICROSECONDS = 200000;

    GLManager();
    virtual ~GLManager();
    GLManager(GLManager const&) = delete;
    GLManager& operator=(GLManager const&) = delete;

    // Opens the window and creates the owned objects. Width and height -1
    // with fullscreen set gives the native full screen.
    void init(std::string const& programPath, char const* title, int width, int height,
              bool fullscreen);
    // One frame step: resize handling, emptying last step's input lists,
    // pacing, buffer swap, input delivery, frame period. Returns the
    // microseconds spent in the swap.
    uint32_t loopEvent();
    // The resize step for a polled window size. A size with a side of 0 or
    // less (a minimised window) is ignored and the last size kept.
    void applyWindowSize(BasicVector<2u, int> const& size);

    Scene2D* getScene2D() const;
    KeyboardManager* getKeyboardManager() const;
    Scene3D* getScene3D() const;
    SpriteManager* getSpriteManager() const;

    // Duration of the last frame in microseconds, 0 to 200000.
    int64_t getLastFramePeriod() const;
    BasicVector<2u, int> const& getWindowRealSize() const;
    bool isFullscreen() const;
    // True once the window manager has closed the window (its close button):
    // the frame steps that follow skip everything that needs the window.
    bool isWindowDestroyed() const;
    // On Linux only (true, -1, -1) acts: native full screen. The Windows build
    // also switches the display to a full-screen size, and back to windowed
    // until the first full-screen switch.
    void setMode(bool fullscreen, int width, int height);
    void setMouseCursorVisible(bool visible);
    void setMousePosition(BasicVector<2u, int> const& position);

    void setColor(BasicVector<4u, unsigned char> const& rgba);
    // Alpha first, then red, green, blue.
    void setColor(unsigned char alpha, unsigned char red, unsigned char green, unsigned char blue);
    // Each channel of the current colour times 255, truncated.
    BasicVector<4u, unsigned char> getColor() const;
    void clearBackground(BasicVector<4u, unsigned char> const& rgba);

    // A mipmapped texture from width x height pixels of 4 (alpha) or 3 bytes,
    // rows packed without padding. Needs a current GL context.
    static unsigned int loadTexture(int width, int height, unsigned char const* data, bool alpha);
    static void unloadTexture(int texture);

    // Input of the current step (filled by the callbacks below).
    std::vector<MouseEvent> const& getMouseEvents() const;
    // Pointer position in 2D view coordinates.
    BasicVector<2u, int> const& getMousePosition() const;
    // Held flag of button 0, 1 or 2; false for any other number.
    bool getMouseButton(int button) const;
    void setMousePressedEventFunction(void (*parFunction)(int button, int state, int x, int y));
    void setMouseMotionEventFunction(
        void (*parFunction)(BasicVector<2u, int> const& position, bool buttonHeld));

    // The pacing sleep for a given time since the end of the previous step:
    // 10 - elapsed/1000 ms below 10 ms, else 0; never more than 10 ms.
    static unsigned int getPacingSleepMs(int64_t elapsedMicroseconds);
    // A measured period brought into [0, 200000] microseconds.
    static int64_t getCappedFramePeriod(int64_t periodMicroseconds);
};

// Window-system mouse callbacks (registered by GLManager::init).
void mouseFunc(int button, int state, int x, int y);
void motionFunc(int x, int y);
void passiveMotionFunc(int x, int y);
void entryFunc(int state);

#endif
