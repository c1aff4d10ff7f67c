#include "Player.h"

#include "Animated3DModel.h"
#include "Camera.h"
#include "Colors.h"
#include "CubeFixtures.h"
#include "DeviceManager.h"
#include "GLTestSupport.h"
#include "KeyboardManager.h"
#include "ManualTimeSource.h"
#include "Object3D.h"
#include "PlayerFixtures.h"
#include "Scene3D.h"
#include "SoundManager.h"
#include "Sound_Abstract.h"
#include "TestSupport.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::writeFile;

// ---- fixtures ----

// An axis-aligned solid box, bounds included.
struct Box {
    Float3 min;
    Float3 max;
    bool contains(Float3 const& p) const
    {
        return p.x() >= min.x() && p.x() <= max.x() && p.y() >= min.y() && p.y() <= max.y() &&
               p.z() >= min.z() && p.z() <= max.z();
    }
};

// Answers the move test as the world facade does: a hit when the destination
// lies in something solid, the hit point then being the start. Solid: all
// below y = 0 (the floor), and the boxes.
class BoxWorld : public Object3D {
public:
    std::vector<Box> boxes;
    bool floor = true;

    bool isThere3DIntersection(Float3 const& from, Float3 const& to, Float3& hit) const override
    {
        bool solid = floor && to.y() < 0.0f;
        for (Box const& box : boxes)
            solid = solid || box.contains(to);
        if (solid)
            hit = from;
        return solid;
    }
    void drawNoPos() const override {}
};

using playerfixtures::markerX;
using playerfixtures::writePlayerFiles;

class PlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        std::string const title =
            std::string("player ") + testing::UnitTest::GetInstance()->current_test_info()->name();
        device = testsupport::openTestDevice(title);
        // The device outlives a test when the whole program runs: each test
        // starts from its own title, no key held and the camera untouched.
        glutSetWindowTitle(title.c_str());
        for (bool& held : device->getKeyboardManager()->keyStates)
            held = false;
        camera().setPosition(Float3(0, 0, 0));
        camera().setRotation(Float3(0, 0, 0));
        writePlayerFiles();
        sounds.reset(new SoundManager("Player_gl_test"));
        createPlayer();
        // Starts the frame period count on the hand clock.
        device->loopEvent();
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        player.reset();
        testing::internal::GetCapturedStdout();
    }

    void createPlayer()
    {
        testing::internal::CaptureStdout();
        player.reset(new Player(sounds.get()));
        testing::internal::GetCapturedStdout();
    }

    // One frame of the given period, then the player's step.
    void frame(int64_t periodMicroseconds)
    {
        clock.advanceMicroseconds(periodMicroseconds);
        device->loopEvent();
        player->manage(world);
    }

    void hold(int code, bool held = true) { device->getKeyboardManager()->keyStates[code] = held; }
    Camera& camera() { return device->getScene3D()->camera; }
    Sound_Abstract& sound(char const* name) { return *sounds->getSound(name); }

    // The frame the model shows, told by its marker triangle.
    int shownFrame() const
    {
        int found = -1;
        for (int k = 0; k < 5; ++k) {
            Float3 hit;
            if (player->getModel().isThere3DIntersection(Float3(markerX(k), 5, 0),
                                                         Float3(markerX(k), -5, 0), hit))
                found = k;
        }
        return found;
    }

    testsupport::TempDir dir;
    testsupport::ManualTimeSource clock;
    DeviceManager* device = nullptr;
    std::unique_ptr<SoundManager> sounds;
    std::unique_ptr<Player> player;
    BoxWorld world;
};

// ---- jumping and gravity ----

TEST_F(PlayerTest, JumpHeightAndLandingStepAtBothFrameRates)
{
    for (playerfixtures::JumpCase const& c : playerfixtures::JUMP_CASES) {
        SCOPED_TRACE(c.period);
        player->setPosition(Float3(0, 0, 0));
        frame(c.period); // lands on the floor
        ASSERT_EQ(0.0f, player->verticalSpeed);

        // Held all along: no second jump in the air.
        hold(' ');
        int step = 0;
        playerfixtures::Jump const jump = playerfixtures::measureJump(*player, [&] {
            frame(c.period);
            if (++step == 1) {
                EXPECT_TRUE(sound("sound/jump.wav").isPlaying());
            }
        });
        EXPECT_EQ(c.landingStep, jump.steps);
        EXPECT_NEAR(c.peak, jump.peak, 0.01f);
        EXPECT_GE(player->getPosition().y(), 0.0f);

        // Back on the ground: the held key jumps again.
        frame(c.period);
        EXPECT_GT(player->verticalSpeed, 0.0f);
        hold(' ', false);
        for (int i = 0; i < 200 && player->getPosition().y() > 0.5f; ++i)
            frame(c.period);
        frame(c.period);
    }
}

TEST_F(PlayerTest, JumpNeedsTheGroundAndWalkMode)
{
    // Mid-air, then in car mode on the ground: space does nothing.
    player->setPosition(Float3(0, 50, 0));
    hold(' ');
    frame(10000);
    EXPECT_FLOAT_EQ(-0.03f, player->verticalSpeed);

    player->setMovementType(Player::MVT_TYPE_CAR);
    player->setPosition(Float3(0, 0, 0));
    frame(10000);
    frame(10000);
    EXPECT_EQ(0.0f, player->verticalSpeed);
    EXPECT_FALSE(sound("sound/jump.wav").isPlaying());
}

TEST_F(PlayerTest, CeilingStopsTheRise)
{
    // Head at 10 units above the feet: a ceiling from 15 stops the feet
    // below 5.
    world.boxes.push_back({Float3(-50, 15, -50), Float3(50, 100, 50)});
    frame(10000);
    hold(' ');
    frame(10000);
    int step = 1;
    while (player->verticalSpeed != 0.0f && step < 100) {
        frame(10000);
        ++step;
    }
    EXPECT_EQ(5, step);
    EXPECT_FLOAT_EQ(1.22f + 1.19f + 1.16f + 1.13f, player->getPosition().y());
    // A bumped head is not ground: the held key does not jump again.
    frame(10000);
    EXPECT_FLOAT_EQ(-0.03f, player->verticalSpeed);
    hold(' ', false);
    for (int i = 0; i < 100; ++i)
        frame(10000);
    EXPECT_NEAR(0.0f, player->getPosition().y(), 0.1f);
    EXPECT_EQ(0.0f, player->verticalSpeed);
}

TEST_F(PlayerTest, SetMovementTypeRestartsAFallFromRest)
{
    player->setPosition(Float3(0, 1000, 0));
    for (int i = 0; i < 10; ++i)
        frame(10000);
    EXPECT_FLOAT_EQ(-0.3f, player->verticalSpeed);
    player->forwardSpeed = 1.0f;
    player->strafeSpeed = 1.0f;

    player->setMovementType(Player::MVT_TYPE_WALK);
    EXPECT_EQ(0.0f, player->forwardSpeed);
    EXPECT_EQ(0.0f, player->verticalSpeed);
    EXPECT_EQ(0.0f, player->strafeSpeed);
    frame(10000);
    EXPECT_FLOAT_EQ(-0.03f, player->verticalSpeed);
}

// ---- horizontal movement ----

TEST_F(PlayerTest, OneFrameOfEachMovementType)
{
    int const UP = KeyboardManager::KEYASCII_UP;
    int const DOWN = KeyboardManager::KEYASCII_DOWN;
    int const LEFT = KeyboardManager::KEYASCII_LEFT;
    int const RIGHT = KeyboardManager::KEYASCII_RIGHT;
    int const NONE = -1;
    struct Case {
        char const* name;
        Player::MvtType type;
        int key;
        int64_t period;
        float yaw;
        float forwardBefore, strafeBefore;
        float forward, strafe;
        float dx, dz;
        float yawAfter;
    };
    // At yaw 0 forward is -z and positive strafe +x.
    Case const cases[] = {
        {"walk forward", Player::MVT_TYPE_WALK, UP, 10000, 0, 0, 0, 0.5f, 0, 0, -0.5f, 0},
        {"walk 'E'", Player::MVT_TYPE_WALK, 'E', 10000, 0, 0, 0, 0.5f, 0, 0, -0.5f, 0},
        {"walk back 'd'", Player::MVT_TYPE_WALK, 'd', 10000, 0, 0, 0, -0.5f, 0, 0, 0.5f, 0},
        {"walk at 60 fps", Player::MVT_TYPE_WALK, 'e', 16667, 0, 0, 0, 0.83335f, 0, 0, -0.83335f, 0},
        {"period capped", Player::MVT_TYPE_WALK, 'e', 150000, 0, 0, 0, 5.0f, 0, 0, -5.0f, 0},
        {"walk heading 90", Player::MVT_TYPE_WALK, 'e', 10000, 90, 0, 0, 0.5f, 0, -0.5f, 0, 90},
        {"strafe 'f'", Player::MVT_TYPE_WALK, 'f', 10000, 0, 0, 0, 0, 0.5f, 0.5f, 0, 0},
        {"strafe 'S'", Player::MVT_TYPE_WALK, 'S', 10000, 0, 0, 0, 0, -0.5f, -0.5f, 0, 0},
        {"strafe limit", Player::MVT_TYPE_WALK, 'f', 10000, 0, 0, 0.1f, 0, 0.1f, 0.1f, 0, 0},
        {"braking", Player::MVT_TYPE_WALK, NONE, 10000, 0, 1, 1, 0.9f, 0.8f, 0.8f, -0.9f, 0},
        {"braking to rest", Player::MVT_TYPE_WALK, NONE, 10000, 0, 0.05f, -0.1f, 0, 0, 0, 0, 0},
        {"car forward", Player::MVT_TYPE_CAR, UP, 10000, 0, 0, 0, 2.0f, 0, 0, -2.0f, 0},
        {"car ignores strafe keys", Player::MVT_TYPE_CAR, 's', 10000, 0, 0, 0.3f, 0, 0.3f, 0.3f, 0, 0},
        {"car keeps strafing", Player::MVT_TYPE_CAR, NONE, 10000, 0, 0, 0.3f, 0, 0.3f, 0.3f, 0, 0},
        {"fly forward", Player::MVT_TYPE_FLY, UP, 10000, 0, 0, 0, 0.5f, 0, 0, -0.5f, 0},
        {"fly back brakes", Player::MVT_TYPE_FLY, DOWN, 10000, 0, 1, 0, 0.9f, 0, 0, -0.9f, 0},
        {"turn left", Player::MVT_TYPE_WALK, LEFT, 10000, 0, 0, 0, 0, 0, 0, 0, 1.8f},
        {"turn right", Player::MVT_TYPE_WALK, RIGHT, 10000, 0, 0, 0, 0, 0, 0, 0, -1.8f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Float3 const start(100, c.type == Player::MVT_TYPE_FLY ? 50.0f : 0.0f, 100);
        player->setMovementType(c.type);
        player->setPosition(start);
        camera().setRotation(Float3(0, c.yaw, 0));
        player->forwardSpeed = c.forwardBefore;
        player->strafeSpeed = c.strafeBefore;
        if (c.key != NONE)
            hold(c.key);
        frame(c.period);
        if (c.key != NONE)
            hold(c.key, false);

        EXPECT_NEAR(c.forward, player->forwardSpeed, 1e-5f);
        EXPECT_NEAR(c.strafe, player->strafeSpeed, 1e-5f);
        EXPECT_NEAR(start.x() + c.dx, player->getPosition().x(), 1e-4f);
        EXPECT_NEAR(start.y(), player->getPosition().y(), 1e-6f);
        EXPECT_NEAR(start.z() + c.dz, player->getPosition().z(), 1e-4f);
        EXPECT_NEAR(c.yawAfter, camera().getAngleY(), 1e-4f);
    }
}

TEST_F(PlayerTest, HeldKeyKeepsTheSpeedJustPastTheThreshold)
{
    // Walking at 100 fps: 0.5 already passes 0.2, so it stays there.
    hold('e');
    for (int i = 0; i < 5; ++i)
        frame(10000);
    EXPECT_FLOAT_EQ(0.5f, player->forwardSpeed);
    // A slow step below the threshold gets one more increment.
    player->forwardSpeed = 0.19f;
    frame(10000);
    EXPECT_FLOAT_EQ(0.69f, player->forwardSpeed);
}

TEST_F(PlayerTest, NoneTypeStandsStill)
{
    player->setMovementType(Player::MVT_TYPE_NONE);
    player->setPosition(Float3(0, 50, 0));
    player->forwardSpeed = 1.0f;
    hold('e');
    hold(KeyboardManager::KEYASCII_LEFT);
    frame(10000);
    EXPECT_EQ(Float3(0, 50, 0), player->getPosition());
    EXPECT_EQ(1.0f, player->forwardSpeed);
    EXPECT_EQ(0.0f, camera().getAngleY());
}

TEST_F(PlayerTest, HostileSpeedsAndPositionsStayFloats)
{
    float const inf = std::numeric_limits<float>::infinity();
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Float3 position;
        float forward, strafe;
    };
    Case const cases[] = {{Float3(3e38f, 0, -3e38f), 1e30f, 1e30f},
                          {Float3(0, 0, 0), inf, 0},
                          {Float3(0, 0, 0), nan, nan},
                          {Float3(nan, inf, -inf), 0.5f, 0}};
    for (Case const& c : cases) {
        player->setPosition(c.position);
        player->forwardSpeed = c.forward;
        player->strafeSpeed = c.strafe;
        frame(10000);
        // The walk animation period stays within its range.
        EXPECT_GE(player->getModel().framePeriod, 0);
        EXPECT_LE(player->getModel().framePeriod, 500);
    }
    // An infinite walking speed on the ground gives the shortest period.
    player->setPosition(Float3(0, 0, 0));
    player->forwardSpeed = inf;
    player->strafeSpeed = 0;
    frame(10000);
    EXPECT_TRUE(player->getModel().playing);
    EXPECT_EQ(0, player->getModel().framePeriod);
}

// ---- collisions ----

TEST_F(PlayerTest, WallsAtHeadAndFootHeight)
{
    struct Case {
        char const* name;
        Player::MvtType type;
        Box wall;
        float forwardAfter;
    };
    // The player at the origin steps 0.5 toward -z; the walls start at z -0.2.
    Case const cases[] = {
        {"head-high wall, walk", Player::MVT_TYPE_WALK, {Float3(-5, 5, -9), Float3(5, 15, -0.2f)}, 0.5f},
        {"head-high wall, car", Player::MVT_TYPE_CAR, {Float3(-5, 5, -9), Float3(5, 15, -0.2f)}, 2.0f},
        {"foot-high wall, walk", Player::MVT_TYPE_WALK, {Float3(-5, 0, -9), Float3(5, 5, -0.2f)}, 0},
        {"foot-high wall, car", Player::MVT_TYPE_CAR, {Float3(-5, 0, -9), Float3(5, 5, -0.2f)}, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        world.boxes = {c.wall};
        player->setMovementType(c.type);
        player->setPosition(Float3(0, 0, 0));
        player->strafeSpeed = 0.0f;
        hold('e');
        frame(10000);
        hold('e', false);
        EXPECT_EQ(Float3(0, 0, 0), player->getPosition());
        EXPECT_FLOAT_EQ(c.forwardAfter, player->forwardSpeed);
        EXPECT_FALSE(player->getModel().playing);
        EXPECT_EQ(0, shownFrame());
    }
    // Walking along a wall: the strafe speed is lost with the forward one.
    world.boxes = {{Float3(-5, 0, -9), Float3(5, 5, -0.2f)}};
    player->setMovementType(Player::MVT_TYPE_WALK);
    player->strafeSpeed = 0.05f;
    hold('e');
    frame(10000);
    EXPECT_EQ(0.0f, player->strafeSpeed);
}

TEST_F(PlayerTest, FlyerClimbsLowObstaclesOnly)
{
    Box const low = {Float3(-5, -1, -9), Float3(5, 5, -0.2f)};
    struct Case {
        char const* name;
        std::vector<Box> boxes;
        float verticalBefore;
        Float3 end;
        float verticalAfter;
    };
    // From (0, 0, 0) the step toward (0, 0, -0.5) hits; the climb ends twice
    // as far and 10 higher.
    Case const cases[] = {
        {"climbs, rise stopped", {low}, 0.7f, Float3(0, 10, -1), 0},
        {"climbs, sink kept", {low}, -0.7f, Float3(0, 10, -1), -0.7f},
        {"blocked 10 higher", {{Float3(-5, -1, -9), Float3(5, 12, -0.2f)}}, 0.7f, Float3(0, 0, 0), 0.7f},
        {"blocked 20 higher", {low, {Float3(-5, 18, -9), Float3(5, 22, -0.2f)}}, 0.7f, Float3(0, 0, 0), 0.7f},
    };
    player->setMovementType(Player::MVT_TYPE_FLY);
    hold('e');
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        world.boxes = c.boxes;
        player->setPosition(Float3(0, 0, 0));
        player->forwardSpeed = 0;
        player->verticalSpeed = c.verticalBefore;
        frame(10000);
        EXPECT_NEAR(c.end.x(), player->getPosition().x(), 1e-5f);
        EXPECT_NEAR(c.end.y(), player->getPosition().y(), 1e-5f);
        EXPECT_NEAR(c.end.z(), player->getPosition().z(), 1e-5f);
        EXPECT_EQ(0.0f, player->forwardSpeed);
        EXPECT_EQ(c.verticalAfter, player->verticalSpeed);
    }
}

TEST_F(PlayerTest, FlyerRisesAndSinksWithoutGravity)
{
    player->setMovementType(Player::MVT_TYPE_FLY);
    player->setPosition(Float3(0, 50, 0));
    player->verticalSpeed = 3.0f;
    frame(10000);
    EXPECT_EQ(Float3(0, 50, 0), player->getPosition());

    hold(' ');
    frame(10000);
    EXPECT_FLOAT_EQ(50.5f, player->getPosition().y());
    EXPECT_EQ(0.0f, player->verticalSpeed);
    EXPECT_FALSE(sound("sound/jump.wav").isPlaying());
    hold(' ', false);
    hold('C');
    frame(10000);
    frame(10000);
    EXPECT_FLOAT_EQ(49.5f, player->getPosition().y());
    // Sinking into the floor is a blocked move like any other: with room
    // above, the flyer is lifted as over a low obstacle.
    player->setPosition(Float3(0, 0.2f, 0));
    frame(10000);
    EXPECT_FLOAT_EQ(0.2f - 1.0f + 10.0f, player->getPosition().y());
}

// ---- animation and sounds ----

TEST_F(PlayerTest, AnimationFollowsTheMovement)
{
    frame(10000); // on the ground, standing
    EXPECT_FALSE(player->getModel().playing);
    EXPECT_EQ(0, shownFrame());
    EXPECT_FALSE(sound("sound/walk.wav").isPlaying());

    hold('e');
    frame(10000);
    EXPECT_TRUE(player->getModel().playing);
    EXPECT_FALSE(player->getModel().forward);
    EXPECT_EQ(100, player->getModel().framePeriod);
    // The sound waits for the animation to be already running.
    EXPECT_FALSE(sound("sound/walk.wav").isPlaying());
    frame(10000);
    EXPECT_TRUE(sound("sound/walk.wav").isPlaying());

    // Strafing too: 50 ms over the combined speed, truncated.
    hold('f');
    frame(10000);
    EXPECT_EQ(static_cast<int>(50.0f / std::sqrt(0.5f * 0.5f + 0.5f * 0.5f)),
              player->getModel().framePeriod);
    hold('f', false);

    // The walking frames step while drawn; in the air the figure shows frame 0.
    for (int i = 0; i < 3 && shownFrame() == 0; ++i) {
        clock.advanceMilliseconds(200);
        player->draw();
    }
    EXPECT_NE(0, shownFrame());
    hold(' ');
    frame(10000);
    EXPECT_FALSE(player->getModel().playing);
    EXPECT_EQ(0, shownFrame());
    hold(' ', false);
    hold('e', false);

    // Flying plays frames 3 and 4; driving shows frame 0, still.
    player->setMovementType(Player::MVT_TYPE_FLY);
    frame(10000);
    EXPECT_TRUE(player->getModel().playing);
    EXPECT_EQ(3, shownFrame());
    player->setMovementType(Player::MVT_TYPE_CAR);
    hold('e');
    frame(10000);
    EXPECT_FALSE(player->getModel().playing);
    EXPECT_EQ(0, shownFrame());
}

// ---- camera ----

TEST_F(PlayerTest, CameraDistanceKeysAndWheel)
{
    for (int i = 0; i < 6; ++i)
        player->injectKeyEvent(i % 2 ? 'o' : 'O');
    EXPECT_EQ(0.0f, player->cameraDistance);
    player->injectKeyEvent('o');
    EXPECT_EQ(0.0f, player->cameraDistance);

    int const KEY = -1;
    int const WHEEL_UP = GLManager::MOUSE_WHEEL_UP;
    int const WHEEL_DOWN = GLManager::MOUSE_WHEEL_DOWN;
    struct Case {
        float before;
        int input; // a key, or KEY to use the wheel
        int button;
        int kind;
        float after;
    };
    Case const cases[] = {
        // Keys step by 5 without clamping a script's value.
        {85, 'p', 0, 0, 90}, {90, 'P', 0, 0, 90}, {2, 'o', 0, 0, -3}, {88, 'p', 0, 0, 93},
        {30, 'x', 0, 0, 30},
        // The wheel clamps to 0 to 90.
        {30, KEY, WHEEL_UP, GLManager::MOUSE_BUTTON_DOWN, 25},
        {2, KEY, WHEEL_UP, GLManager::MOUSE_BUTTON_DOWN, 0},
        {0, KEY, WHEEL_UP, GLManager::MOUSE_BUTTON_DOWN, 0},
        {88, KEY, WHEEL_DOWN, GLManager::MOUSE_BUTTON_DOWN, 90},
        {95, KEY, WHEEL_DOWN, GLManager::MOUSE_BUTTON_DOWN, 95},
        {30, KEY, WHEEL_DOWN, GLManager::MOUSE_BUTTON_UP, 30},
        {30, KEY, GLManager::MOUSE_LEFT_BUTTON, GLManager::MOUSE_BUTTON_DOWN, 30},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.input << " " << c.button);
        player->cameraDistance = c.before;
        if (c.input == KEY)
            player->injectMouseEvent(MouseEvent{Int2(80, 60), c.button, c.kind});
        else
            player->injectKeyEvent(static_cast<unsigned char>(c.input));
        EXPECT_EQ(c.after, player->cameraDistance);
    }
}

TEST_F(PlayerTest, ThirdPersonCameraLooksAtTheHead)
{
    player->setPosition(Float3(5, 1, -7));
    player->cameraDistance = 40;
    player->updateCamera(world);
    Float3 const& eye = camera().getPosition();
    EXPECT_NEAR(5.0f, eye.x(), 1e-4f);
    EXPECT_NEAR(11.0f, eye.y(), 1e-4f);
    EXPECT_NEAR(33.0f, eye.z(), 1e-4f);
}

bool hasMotionAt(std::vector<MouseEvent> const& events, Int2 const& position)
{
    for (MouseEvent const& event : events)
        if (event.button == GLManager::MOUSE_NO_BUTTON &&
            std::abs(event.position.x() - position.x()) <= 1 &&
            std::abs(event.position.y() - position.y()) <= 1)
            return true;
    return false;
}

TEST_F(PlayerTest, MouseLookTurnsAndWarpsThePointerBack)
{
    std::string const windowId =
        testsupport::waitForWindowId("player MouseLookTurnsAndWarpsThePointerBack");
    ASSERT_NE("", windowId);
    // Aside from the other tests' windows, which open at (0, 0).
    ASSERT_TRUE(testsupport::runXdotool({"windowmove", "--sync", windowId, "600", "400"}));
    ASSERT_TRUE(testsupport::runXdotool({"windowraise", windowId}));
    Int2 const centre(80, 60);
    auto pointerAside = [&] {
        ASSERT_TRUE(testsupport::runXdotool({"mousemove", "--window", windowId, "--sync", "10", "10"}));
        ASSERT_TRUE(testsupport::runFramesUntil(
            [&] { return hasMotionAt(device->getMouseEvents(), Int2(10, 10)); }, 2000));
    };

    // Creating the player centres the pointer.
    pointerAside();
    createPlayer();
    EXPECT_TRUE(testsupport::runFramesUntil(
        [&] { return hasMotionAt(device->getMouseEvents(), centre); }, 2000));

    // 10 pixels right of the centre turns the heading by -5 degrees.
    pointerAside();
    player->injectMouseEvent(MouseEvent{Int2(90, 60), -1, GLManager::MOUSE_MOVE});
    EXPECT_FLOAT_EQ(-5.0f, camera().getAngleY());
    EXPECT_FLOAT_EQ(0.0f, camera().getAngleX());
    EXPECT_TRUE(testsupport::runFramesUntil(
        [&] { return hasMotionAt(device->getMouseEvents(), centre); }, 2000));
    player->injectMouseEvent(MouseEvent{centre, -1, GLManager::MOUSE_MOVE});
    EXPECT_FLOAT_EQ(-5.0f, camera().getAngleY());

    // Dragging up pitches up; the pitch stays within -90 to 90.
    player->injectMouseEvent(MouseEvent{Int2(80, 40), -1, GLManager::MOUSE_DRAG});
    EXPECT_FLOAT_EQ(10.0f, camera().getAngleX());
    player->injectMouseEvent(MouseEvent{Int2(80, -400), -1, GLManager::MOUSE_MOVE});
    EXPECT_EQ(90.0f, camera().getAngleX());
    player->injectMouseEvent(MouseEvent{Int2(80, 1000), -1, GLManager::MOUSE_MOVE});
    EXPECT_EQ(-90.0f, camera().getAngleX());
    EXPECT_FLOAT_EQ(-5.0f, camera().getAngleY());

    // Buttons do not turn.
    player->injectMouseEvent(MouseEvent{Int2(0, 0), GLManager::MOUSE_LEFT_BUTTON,
                                        GLManager::MOUSE_BUTTON_UP});
    player->injectMouseEvent(MouseEvent{Int2(0, 0), GLManager::MOUSE_LEFT_BUTTON,
                                        GLManager::MOUSE_BUTTON_DOWN});
    EXPECT_EQ(-90.0f, camera().getAngleX());
    EXPECT_FLOAT_EQ(-5.0f, camera().getAngleY());
}

TEST_F(PlayerTest, DrawnInFrontOfTheCameraFacingAway)
{
    Scene3D* const scene = device->getScene3D();
    scene->setFOV(90);
    // From 30 behind at yaw 0, the feet at the origin: 2 pixels per unit, the
    // head target (0, 10, 0) at the window centre. Turned to face away, the
    // figure's left half spreads over -x: columns 56 to 80, rows 40 to 80.
    auto render = [&] {
        testsupport::begin2DFrame(colorBlack);
        scene->updateCamera();
        device->setColor(colorWhite);
        player->draw();
        return testsupport::readBackBuffer();
    };
    player->updateCamera(world);
    testsupport::Pixels pixels = render();
    testsupport::Rgb const red(255, 0, 0);
    testsupport::Rgb const black(0, 0, 0);
    EXPECT_TRUE(testsupport::rgbNear(red, pixels.rgb(68, 60), 8));
    EXPECT_TRUE(testsupport::rgbNear(red, pixels.rgb(60, 45), 8));
    EXPECT_EQ(black, pixels.rgb(92, 60));
    EXPECT_EQ(black, pixels.rgb(68, 30));
    EXPECT_EQ(black, pixels.rgb(68, 90));

    // Moved 10 units along -x under the same camera.
    player->setPosition(Float3(-10, 0, 0));
    pixels = render();
    EXPECT_TRUE(testsupport::rgbNear(red, pixels.rgb(48, 60), 8));
    EXPECT_EQ(black, pixels.rgb(68, 60));

    // Within one unit of the camera the figure is not drawn.
    player->cameraDistance = 1.0f;
    pixels = render();
    EXPECT_EQ(0, pixels.countDifferent(0, 0, pixels.width, pixels.height, black));
}

// ---- game saves ----

TEST_F(PlayerTest, SaveHalfRoundTripsAndDamagedHalvesChangeNothing)
{
    player->setPosition(Float3(1, 2, 3));
    camera().setRotation(Float3(-10, 45, 0));
    player->setMovementType(Player::MVT_TYPE_FLY);
    FILE* file = std::fopen("save", "w+b");
    ASSERT_NE(nullptr, file);
    player->saveGameSave(file);
    std::fclose(file);
    std::string const bytes = testsupport::readFile("save");
    ASSERT_EQ(24u, bytes.size());
    float const expected[5] = {1, 2, 3, 45, -10};
    for (int i = 0; i < 5; ++i) {
        float value;
        std::memcpy(&value, bytes.data() + 4 * i, 4);
        EXPECT_EQ(expected[i], value) << i;
    }
    EXPECT_EQ(std::string("\x02\0\0\0", 4), bytes.substr(20));

    player->setPosition(Float3(7, 8, 9));
    camera().setRotation(Float3(30, -60, 0));
    player->setMovementType(Player::MVT_TYPE_WALK);
    player->forwardSpeed = 0.25f;
    file = std::fopen("save", "rb");
    player->loadGameSave(file);
    std::fclose(file);
    EXPECT_EQ(Float3(1, 2, 3), player->getPosition());
    EXPECT_FLOAT_EQ(45.0f, camera().getAngleY());
    EXPECT_FLOAT_EQ(-10.0f, camera().getAngleX());
    EXPECT_EQ(Player::MVT_TYPE_FLY, player->getMovementType());
    EXPECT_EQ(0.25f, player->forwardSpeed);

    // A half cut short, or holding a value that is not finite, changes
    // nothing.
    std::string infinite = bytes;
    infinite.replace(12, 4, "\x00\x00\x80\x7f", 4);
    for (std::string const& damaged : {bytes.substr(0, 14), bytes.substr(0, 23), infinite}) {
        writeFile("damaged", damaged);
        player->setPosition(Float3(7, 8, 9));
        camera().setRotation(Float3(30, -60, 0));
        player->setMovementType(Player::MVT_TYPE_CAR);
        file = std::fopen("damaged", "rb");
        player->loadGameSave(file);
        std::fclose(file);
        EXPECT_EQ(Float3(7, 8, 9), player->getPosition());
        EXPECT_FLOAT_EQ(-60.0f, camera().getAngleY());
        EXPECT_FLOAT_EQ(30.0f, camera().getAngleX());
        EXPECT_EQ(Player::MVT_TYPE_CAR, player->getMovementType());
    }
}

// The whole player lives in the death test's child: the fatal report's exit
// must not run in a process that shares its parent's GL connection.
// Returns 0 when the step left the type as it was.
int stepWithMovementType(char type)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    testsupport::openTestDevice();
    writePlayerFiles();
    SoundManager sounds("Player_gl_test");
    Player player(&sounds);
    std::string save(20, '\0');
    save += std::string(1, type) + std::string(3, '\0');
    writeFile("save", save);
    FILE* const file = std::fopen("save", "rb");
    player.loadGameSave(file);
    std::fclose(file);
    BoxWorld world;
    player.manage(world);
    return player.getMovementType() == static_cast<Player::MvtType>(type) ? 0 : 2;
}

TEST(Player, UnknownMovementTypeFromASaveIsFatalAtTheNextStep)
{
    // A device opened by an earlier test of this process must not reach the
    // child: it starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::TempDir dir;
    EXPECT_EXIT(stepWithMovementType(7), testing::ExitedWithCode(1),
                "Condition: mvtType == MVT_TYPE_WALK\n");
    EXPECT_EXIT(std::exit(stepWithMovementType(3)), testing::ExitedWithCode(0), "");
}


// The order X delivers: each warp comes back as motion at its target,
// possibly frames later, after a size change has moved the centre; the
// hand's moves before it were made before the warp. Those are measured from
// the motion before them, and the warps' own motion is not a turn.
TEST_F(PlayerTest, WarpsComingBackAfterAResizeDoNotTurn)
{
    auto look = [&](int x, int y) {
        player->injectMouseEvent(MouseEvent{Int2(x, y), -1, GLManager::MOUSE_MOVE});
    };
    auto resize = [&](Int2 const& size) {
        testing::internal::CaptureStdout();
        device->applyWindowSize(size);
        testing::internal::GetCapturedStdout();
    };
    look(80, 60); // the creation's warp
    // Two moves of the hand before the warp to the centre (80, 60) that
    // the first one asks for.
    look(82, 62);
    look(84, 60);
    EXPECT_FLOAT_EQ(-2.0f, camera().getAngleY());
    EXPECT_FLOAT_EQ(0.0f, camera().getAngleX());
    // The first warp comes back after the size change (the second found the
    // pointer at the centre already); then the warp to the new centre
    // (100, 70).
    resize(Int2(200, 140));
    look(80, 60);
    look(100, 70);
    EXPECT_FLOAT_EQ(-2.0f, camera().getAngleY());
    EXPECT_FLOAT_EQ(0.0f, camera().getAngleX());
    look(110, 70);
    EXPECT_FLOAT_EQ(-7.0f, camera().getAngleY());
    look(100, 70);

    // Nothing in flight: the pointer stays at (100, 70) while the centre
    // goes back to (80, 60), and the hand moves it from there.
    resize(Int2(testsupport::TEST_WINDOW_WIDTH, testsupport::TEST_WINDOW_HEIGHT));
    look(101, 72);
    EXPECT_FLOAT_EQ(-7.5f, camera().getAngleY());
    EXPECT_FLOAT_EQ(-1.0f, camera().getAngleX());
    look(80, 60);
    look(70, 60);
    EXPECT_FLOAT_EQ(-2.5f, camera().getAngleY());
    EXPECT_FLOAT_EQ(-1.0f, camera().getAngleX());
}

// The pointer served a menu or the editor, or left the window: wherever it
// comes back, its first motion only tells where mouse look measures from.
TEST_F(PlayerTest, TheFirstMotionAfterThePointerWasElsewhereDoesNotTurn)
{
    auto look = [&](int x, int y) {
        player->injectMouseEvent(MouseEvent{Int2(x, y), -1, GLManager::MOUSE_MOVE});
    };
    MouseEvent const entered{Int2(0, 0), GLManager::MOUSE_NO_BUTTON, GLManager::MOUSE_ENTER};
    look(80, 60); // the creation's warp
    for (bool const byEntering : {false, true}) {
        SCOPED_TRACE(byEntering ? "entered the window" : "served something else");
        float const yaw = camera().getAngleY();
        if (byEntering)
            player->injectMouseEvent(entered);
        else
            player->resetMouseLook();
        look(150, 10);
        EXPECT_FLOAT_EQ(yaw, camera().getAngleY());
        EXPECT_FLOAT_EQ(0.0f, camera().getAngleX());
        // A move before the warp back came is measured from there.
        look(148, 10);
        EXPECT_FLOAT_EQ(yaw + 1.0f, camera().getAngleY());
        look(80, 60);
    }
}

}
