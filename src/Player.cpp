/*
 * Moves and draws the player, whose position is its animated model's position. Each manage call
 * reads the held keys and the last frame period, then turns the camera and applies jump and
 * gravity. It updates the forward and strafe speeds by movement type (walk, car or fly), picks the
 * model's animation, and moves the model against the world's collision tests. Mouse motion turns
 * the camera by its distance from the last seen pointer position. The pointer is then warped back
 * to the window centre, and a short list of pending warps tells those motions apart from the
 * hand's. A game save holds the position, the camera angles and the movement type.
 */
#include "Player.h"

#include "Animated3DModel.h"
#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "KeyboardManager.h"
#include "MathManager.h"
#include "Object3D.h"
#include "Scene3D.h"
#include "SoundManager.h"
#include "Sound_Abstract.h"
#include "WorldFileIO.h"

#include <cctype>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// A longer frame period is cut to this, so one slow frame can't move or turn the player further
// than a frame of this length.
float const MAX_FRAME_PERIOD = 100000.0f;
// At a period of 16000, a held arrow key turns the camera by 16000 × 0.00018 = 2.88 a frame.
float const TURN_PER_MICROSECOND = 0.00018f;
float const STRAFE_LIMIT = 0.1f;
float const HEAD_HEIGHT = 10.0f;
float const STEP_OVER_HEIGHT = 20.0f;
float const CAMERA_TARGET_HEIGHT = 10.0f;
float const CAMERA_DISTANCE_STEP = 5.0f;
float const CAMERA_DISTANCE_MAX = 90.0f;
float const MOUSE_LOOK_PER_PIXEL = 0.5f;
float const PITCH_LIMIT = 90.0f;
// Warps remembered at most while their motion does not come back (the
// window system may drop it, or deliver it elsewhere while a menu is open).
std::size_t const MAX_PENDING_WARPS = 16;

// Speed threshold and acceleration (per microsecond) of each moving type.
struct MovementConstants {
    float threshold;
    float acceleration;
};
// The acceleration times the frame period is added each frame while a key is held, until the speed
// reaches the threshold. At a period of 1000, walking adds 0.05 a frame.
MovementConstants const WALK_CONSTANTS = {0.2f, 0.00005f};
MovementConstants const CAR_CONSTANTS = {0.0003f, 0.0002f};
MovementConstants const FLY_CONSTANTS = {0.0003f, 0.00005f};

void brake(float& speed, float amount)
{
    if (speed > amount)
        speed -= amount;
    else if (speed < -amount)
        speed += amount;
    else
        speed = 0.0f;
}

Scene3D& scene()
{
    return *deviceManager->getScene3D();
}

BasicVector<2u, int> windowCentre()
{
    BasicVector<2u, int> const& size = deviceManager->getWindowRealSize();
    // Integer centre of the window's real size: 801 by 600 gives (400, 300).
    return BasicVector<2u, int>(static_cast<int>(size.width() * 0.5),
                                static_cast<int>(size.height() * 0.5));
}

}

Player::Player(SoundManager* parSoundManager)
    : onGround(false),
      cameraDistance(30.0f),
      model(NULL),
      forwardSpeed(0.0f),
      verticalSpeed(0.0f),
      strafeSpeed(0.0f),
      mvtType(MVT_TYPE_WALK),
      soundManager(parSoundManager),
      soundWalk(NULL),
      soundJump(NULL),
      lookCentre(windowCentre()),
      mouseLookReset(false)
{
    std::vector<std::string> frames;
    for (int i = 1; i <= 5; ++i)
        frames.push_back("obj_player/player_frame" + std::to_string(i) + ".obj");
    // Five frame files, player_frame1.obj to player_frame5.obj. manage uses frames 0 to 2 for
    // walking and the car, and 3 to 4 for flying.
    model = new Animated3DModel(frames, 0.3f);

    soundWalk = soundManager->getSound("sound/walk.wav");
    // Both sounds must load, because manage plays them without checking for null.
    ASSERT_ALWAYS(soundWalk != NULL);
    soundJump = soundManager->getSound("sound/jump.wav");
    ASSERT_ALWAYS(soundJump != NULL);

    // This first warp to the centre is recorded, so its motion is not taken for a turn.
    warpPointer_(lookCentre);
}

Player::~Player()
{
    delete model;
}

void Player::manage(const Object3D& world)
{
    MovementConstants constants = WALK_CONSTANTS;
    switch (mvtType) {
    case MVT_TYPE_NONE:
        // With no movement type nothing moves, not even by gravity, and the animation is left as
        // it is.
        return;
    case MVT_TYPE_WALK:
        constants = WALK_CONSTANTS;
        break;
    case MVT_TYPE_CAR:
        constants = CAR_CONSTANTS;
        break;
    case MVT_TYPE_FLY:
        constants = FLY_CONSTANTS;
        break;
    default:
        // An unknown movement type fails this always-on check, since it can't equal walk in this
        // branch.
        ASSERT_ALWAYS(mvtType == MVT_TYPE_WALK);
    }
    float const threshold = constants.threshold;
    float const acceleration = constants.acceleration;
    bool const walking = mvtType == MVT_TYPE_WALK;
    bool const flying = mvtType == MVT_TYPE_FLY;

    // ---- held keys and frame period ----
    bool const* const keys = deviceManager->getKeyboardManager()->keyStates;
    // A letter counts as held in either case.
    auto letterHeld = [keys](char letter) {
        return keys[static_cast<unsigned char>(letter)] ||
               keys[std::toupper(static_cast<unsigned char>(letter))];
    };
    // Space or the right button: a jump when walking, a rise when flying.
    bool const jumpHeld = keys[static_cast<unsigned char>(' ')] ||
                          deviceManager->getMouseButton(GLManager::MOUSE_RIGHT_BUTTON);
    bool const leftHeld = keys[KeyboardManager::KEYASCII_LEFT];
    bool const rightHeld = keys[KeyboardManager::KEYASCII_RIGHT];
    bool const forwardHeld = keys[KeyboardManager::KEYASCII_UP] || letterHeld('e');
    bool const backHeld = keys[KeyboardManager::KEYASCII_DOWN] || letterHeld('d');
    bool const strafePositiveHeld = letterHeld('f');
    bool const strafeNegativeHeld = letterHeld('s');
    bool const sinkHeld = letterHeld('c');

    float dt = static_cast<float>(deviceManager->getLastFramePeriod());
    if (dt > MAX_FRAME_PERIOD)
        dt = MAX_FRAME_PERIOD;

    // ---- heading and jump ----
    Camera& camera = scene().camera;
    if (leftHeld)
        camera.rotateY(dt * TURN_PER_MICROSECOND);
    else if (rightHeld)
        camera.rotateY(dt * -TURN_PER_MICROSECOND);

    // A jump starts only from the ground, and its speed scales with the period: 16000 gives a
    // vertical speed of 2.
    if (walking && jumpHeld && onGround) {
        onGround = false;
        verticalSpeed = dt * 0.000125f;
        soundJump->play(false);
    }

    // ---- gravity ----
    Float3 const head(0.0f, HEAD_HEIGHT, 0.0f);
    if (!flying) {
        // Gravity grows with the square of the period: at 16000, 16000 × 0.000003 × 16000 / 10000
        // = 0.0768 is taken off the vertical speed each frame. That speed is the whole vertical
        // move of the frame.
        verticalSpeed = dt * 0.000003f * dt / -10000.0f + verticalSpeed;
        Float3 const from = getPosition();
        Float3 const to = from + Float3(0.0f, verticalSpeed, 0.0f);
        Float3 feetHit;
        Float3 headHit;
        bool const feet = world.isThere3DIntersection(from, to, feetHit);
        // The feet and a point 10 above them are both swept along the vertical move. A hit at the
        // head wins: it places the head just under the hit and ends the rise. A hit at the feet
        // lands the player.
        bool const headBlocked = world.isThere3DIntersection(from + head, to + head, headHit);
        if (headBlocked) {
            setPosition(headHit - head);
            verticalSpeed = 0.0f;
            onGround = false;
        } else if (feet) {
            setPosition(feetHit);
            verticalSpeed = 0.0f;
            onGround = true;
        } else {
            setPosition(to);
        }
    }

    // ---- horizontal speeds ----
    if (mvtType != MVT_TYPE_CAR) {
        if (strafePositiveHeld) {
            if (strafeSpeed < STRAFE_LIMIT)
                strafeSpeed += acceleration * dt;
        } else if (strafeNegativeHeld) {
            if (strafeSpeed > -STRAFE_LIMIT)
                strafeSpeed -= acceleration * dt;
        } else {
            // With no strafe key, the strafe speed brakes twice as fast as the forward speed
            // below.
            brake(strafeSpeed, dt * 0.00002f);
        }
    }
    // Tested before the increment: a held key may carry the speed one
    // increment past the threshold.
    if (forwardHeld) {
        // At a period of 1000, walking steps by 0.05: 0.15 rises to 0.2 and stops there. At 16000,
        // a single frame goes from 0 to 0.8.
        if (forwardSpeed < threshold)
            forwardSpeed += acceleration * dt;
    } else if (backHeld && !flying) {
        if (forwardSpeed > -threshold)
            forwardSpeed -= acceleration * dt;
    } else {
        brake(forwardSpeed, dt * 0.00001f);
    }

    // ---- animation ----
    if (walking) {
        model->setAnimationMinAndMaxIds(0, 2);
        // Both horizontal speeds count: forward 0.3 and strafe 0.4 give 0.5, hence a frame period
        // of 100.
        float const speed = std::sqrt(forwardSpeed * forwardSpeed + strafeSpeed * strafeSpeed);
        if (!onGround) {
            stopAnimation_();
        } else {
            // The walk sound is restarted only when the model was already playing and the previous
            // play has ended.
            if (speed > 0.1f && model->playing && !soundWalk->isPlaying())
                soundWalk->play(false);
            if (speed > 0.1f) {
                model->playing = true;
                model->forward = false;
                // speed > 0.1 keeps the period within 0 to 500 ms, even for
                // an infinite speed.
                model->framePeriod = static_cast<int>(50.0f / speed);
            } else {
                stopAnimation_();
            }
        }
    } else if (flying) {
        model->setAnimationMinAndMaxIds(3, 4);
        model->playing = true;
    } else {
        model->setAnimationMinAndMaxIds(0, 2);
        stopAnimation_();
    }

    // ---- horizontal move ----
    Float3 const start = getPosition();
    Float3 next = start;
    float const yaw = camera.getAngleY();
    // The yaw becomes the move's angle, a = π(90 − yaw)/180. At yaw 0, a is π/2, so forward speed
    // moves along −z, and strafe speed (with b = π) moves along +x.
    float const a = MathManager::PI * (180.0f - (yaw + 90.0f)) / 180.0f;
    next.x() = static_cast<float>(next.x() - std::cos(static_cast<double>(a)) * forwardSpeed);
    next.z() = static_cast<float>(next.z() - forwardSpeed * std::sin(static_cast<double>(a)));
    float const b = MathManager::PI * 0.5f + a;
    next.x() = static_cast<float>(next.x() - std::cos(static_cast<double>(b)) * strafeSpeed);
    next.z() = static_cast<float>(next.z() - strafeSpeed * std::sin(static_cast<double>(b)));

    if (flying) {
        if (jumpHeld) {
            // Flying rises or sinks by 0.00005 per period unit (0.8 at 16000), apart from the
            // speeds, and drops any vertical speed.
            next.y() += dt * 0.00005f;
            verticalSpeed = 0.0f;
        } else if (sinkHeld) {
            next.y() += dt * -0.00005f;
            verticalSpeed = 0.0f;
        }
    }

    // ---- collision of the move ----
    Float3 hit;
    // Walking and car moves are refused outright when the head's path is blocked. Speeds are kept,
    // so the move is tried again next frame.
    if (!flying && world.isThere3DIntersection(start + head, next + head, hit)) {
        stopAnimation_();
        return;
    }
    if (!world.isThere3DIntersection(start, next, hit)) {
        setPosition(next);
        return;
    }
    // A blocked path at the feet stops all horizontal motion. Only flying may then climb.
    stopAnimation_();
    forwardSpeed = 0.0f;
    strafeSpeed = 0.0f;
    if (flying) {
        // A low obstacle is climbed: the move is made twice as long and 10
        // units higher when both higher paths are free.
        Float3 const stepOver(0.0f, STEP_OVER_HEIGHT, 0.0f);
        // Both higher paths are swept over the same horizontal move, from start to next, 20 and 10
        // units up.
        if (!world.isThere3DIntersection(start + stepOver, next + stepOver, hit) &&
            !world.isThere3DIntersection(start + head, next + head, hit)) {
            if (verticalSpeed > 0.0f)
                verticalSpeed = 0.0f;
            setPosition(next + (next - start) + head);
        }
    }
}

void Player::stopAnimation_()
{
    model->playing = false;
    model->setAnimationFrame(0);
}

void Player::draw() const
{
    // At a camera distance of 1 or less the model is not drawn. The negated test also skips it
    // when the distance is not a number.
    if (!(cameraDistance > 1.0f))
        return;
    Scene3D& scene3D = scene();
    scene3D.setWireframeMode(false);
    scene3D.pushPosition();
    scene3D.setPosition(getPosition());
    // The model is turned 180 from the camera's heading.
    scene3D.rotatePosition(0.0f, scene3D.camera.getAngleY() + 180.0f, 0.0f);
    model->drawNoPos();
    scene3D.popPosition();
}

void Player::updateCamera(const Object3D& /*world*/)
{
    // The camera looks at a point 10 above the player's feet from cameraDistance away.
    scene().updateCameraLookAtMode(getPosition() + Float3(0.0f, CAMERA_TARGET_HEIGHT, 0.0f),
                                   cameraDistance);
}

void Player::injectKeyEvent(unsigned char key)
{
    // Not clamped: a distance set by the script may step past the limits.
    switch (std::tolower(key)) {
    case 'o':
        // Keys step by 5 and stop only once a bound is reached or passed: from 2, 'o' gives −3,
        // and further presses do nothing.
        if (cameraDistance > 0.0f)
            cameraDistance -= CAMERA_DISTANCE_STEP;
        break;
    case 'p':
        if (cameraDistance < CAMERA_DISTANCE_MAX)
            cameraDistance += CAMERA_DISTANCE_STEP;
        break;
    default:
        break;
    }
}

void Player::injectMouseEvent(const MouseEvent& event)
{
    if (event.kind == GLManager::MOUSE_BUTTON_DOWN) {
        // The wheel steps by 5 and clamps the distance to 0 to 90. A press of any other button is
        // swallowed.
        if (event.button == GLManager::MOUSE_WHEEL_UP) {
            if (cameraDistance > 0.0f) {
                cameraDistance -= CAMERA_DISTANCE_STEP;
                if (cameraDistance < 0.0f)
                    cameraDistance = 0.0f;
            }
        } else if (event.button == GLManager::MOUSE_WHEEL_DOWN) {
            if (cameraDistance < CAMERA_DISTANCE_MAX) {
                cameraDistance += CAMERA_DISTANCE_STEP;
                if (cameraDistance > CAMERA_DISTANCE_MAX)
                    cameraDistance = CAMERA_DISTANCE_MAX;
            }
        }
        return;
    }
    // A pointer coming back into the window may be anywhere, so its first motion is not taken for
    // a turn.
    if (event.kind == GLManager::MOUSE_ENTER) {
        resetMouseLook();
        return;
    }
    if (event.kind != GLManager::MOUSE_DRAG && event.kind != GLManager::MOUSE_MOVE)
        return;

    // A motion is a turn when measured from where the pointer was last seen.
    // Not the motion of our own warps, which put it back at the centre: the
    // hand's moves that arrive before one comes back were made before it,
    // so they are measured from the last motion still. Nor the first motion
    // after the pointer served something else, which may have left it
    // anywhere. In floats: a pointer far off the window must not overflow
    // the ints.
    bool const ownWarp = takeWarpAt_(event.position);
    if (!ownWarp && !mouseLookReset) {
        // For example, last seen at (400, 300) and now at (410, 290): dx is 10 and dy is −10, so
        // the camera turns by −5 about Y and by +5 about X.
        float const dx = static_cast<float>(event.position.x()) - static_cast<float>(lookCentre.x());
        float const dy = static_cast<float>(event.position.y()) - static_cast<float>(lookCentre.y());
        Camera& camera = scene().camera;
        camera.rotateX(-dy * MOUSE_LOOK_PER_PIXEL);
        camera.rotateY(-dx * MOUSE_LOOK_PER_PIXEL);
        // Pitch is held within −90 to 90.
        if (camera.getAngleX() > PITCH_LIMIT)
            camera.setAngleX(PITCH_LIMIT);
        else if (camera.getAngleX() < -PITCH_LIMIT)
            camera.setAngleX(-PITCH_LIMIT);
    }
    mouseLookReset = false;
    // The position becomes the base of the next motion whatever this one was. A pointer away from
    // the centre is warped back there, so it keeps room to move.
    lookCentre = event.position;
    BasicVector<2u, int> const centre = windowCentre();
    if (event.position != centre)
        warpPointer_(centre);
}

void Player::resetMouseLook()
{
    mouseLookReset = true;
}

bool Player::takeWarpAt_(BasicVector<2u, int> const& position)
{
    // The first match is taken. Warps pending before it are taken as lost and dropped with it,
    // while later ones stay.
    for (std::size_t i = 0; i < pendingWarps.size(); ++i) {
        if (pendingWarps[i] == position) {
            // Those before it are lost.
            pendingWarps.erase(pendingWarps.begin(), pendingWarps.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return true;
        }
    }
    return false;
}

void Player::warpPointer_(BasicVector<2u, int> const& position)
{
    // When the list is full the oldest warp is dropped to make room, so at most 16 are pending.
    if (pendingWarps.size() == MAX_PENDING_WARPS)
        pendingWarps.erase(pendingWarps.begin());
    pendingWarps.push_back(position);
    deviceManager->setMousePosition(position);
}

BasicVector<3u, float> const& Player::getPosition() const
{
    return model->position;
}

void Player::setPosition(const BasicVector<3u, float>& position)
{
    model->position = position;
}

Player::MvtType Player::getMovementType() const
{
    return mvtType;
}

void Player::setMovementType(MvtType type)
{
    mvtType = type;
    // Speeds start from zero in the new movement type.
    forwardSpeed = 0.0f;
    verticalSpeed = 0.0f;
    strafeSpeed = 0.0f;
}

void Player::saveGameSave(FILE* file) const
{
    // The player's half of a game save: position x, y and z, then yaw and pitch, then the movement
    // type.
    Float3 const& position = getPosition();
    Camera const& camera = scene().camera;
    for (int i = 0; i < 3; ++i)
        WorldFileIO::writeFloat(file, position[i]);
    WorldFileIO::writeFloat(file, camera.getAngleY());
    WorldFileIO::writeFloat(file, camera.getAngleX());
    WorldFileIO::writeInt(file, static_cast<int>(mvtType));
}

void Player::loadGameSave(FILE* file)
{
    // All or nothing: a half cut short, or holding a position or an angle
    // that is not a finite number, leaves the player as it was.
    float fields[5];
    bool complete = true;
    for (float& field : fields)
        complete = WorldFileIO::readFloat(file, field) && std::isfinite(field) && complete;
    int type = 0;
    complete = WorldFileIO::readInt(file, type) && complete;
    if (!complete)
        return;
    setPosition(Float3(fields[0], fields[1], fields[2]));
    Camera& camera = scene().camera;
    camera.setAngleY(fields[3]);
    camera.setAngleX(fields[4]);
    mvtType = static_cast<MvtType>(type);
}

Animated3DModel const& Player::getModel() const
{
    return *model;
}
