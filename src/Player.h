// The figure the user moves through the cube world in game mode: it walks,
// drives or flies under gravity, jumps, collides with the world and is
// followed by its third-person camera. Owns its five-frame animated model;
// its walking and jumping sounds belong to the sound manager.
#ifndef KELVANE_PLAYER_H
#define KELVANE_PLAYER_H

#include "BasicVector.h"
#include "MouseEvent.h"

#include <cstdio>
#include <vector>

class Animated3DModel;
class Object3D;
class SoundManager;
class Sound_Abstract;

class Player {
public:
    // The values are those the script reads and game saves store. A save
    // may hold any other int; the next step then ends the program.
    enum MvtType : int {
        MVT_TYPE_WALK = 0,
        MVT_TYPE_CAR = 1,
        MVT_TYPE_FLY = 2,
        MVT_TYPE_NONE = 3
    };

    // Loads the model frames and the two sounds (needs the device), then
    // warps the pointer to the window centre.
    explicit Player(SoundManager* soundManager);
    ~Player();
    Player(Player const&) = delete;
    Player& operator=(Player const&) = delete;

    // One frame of movement from the held keys and the last frame period;
    // every move is checked with world's isThere3DIntersection.
    void manage(const Object3D& world);
    // At the player's position, turned to the camera's heading; not drawn
    // once the camera is 1 unit away or closer.
    void draw() const;
    // Third-person camera looking at a point 10 units above the feet.
    void updateCamera(const Object3D& world);
    // 'o' and 'p' bring the camera nearer or further.
    void injectKeyEvent(unsigned char key);
    // The wheel brings the camera nearer or further; motion turns the camera
    // (the player's heading) and puts the pointer back at the window centre.
    // The motion the window system reports for those warps is not a turn,
    // nor is the first motion after the pointer came into the window.
    void injectMouseEvent(const MouseEvent& event);
    // The pointer serves something else (a menu, the editor, the script's
    // box placement) and may be anywhere when it comes back: its next motion
    // here turns nothing, it only tells where mouse look measures from.
    void resetMouseLook();

    // The feet.
    BasicVector<3u, float> const& getPosition() const;
    void setPosition(const BasicVector<3u, float>& position);
    MvtType getMovementType() const;
    // Also stops the player: the three speeds become 0.
    void setMovementType(MvtType type);

    // The player's 24 bytes at the start of a game save: position, camera
    // yaw and pitch, movement type. A half cut short or holding a value that
    // is not finite changes nothing.
    void saveGameSave(FILE* file) const;
    void loadGameSave(FILE* file);

    // The figure's model, with its animation state.
    Animated3DModel const& getModel() const;

private:
    void stopAnimation_();
    // Whether a motion to position is one of our own warps coming back;
    // forgets it and those before it.
    bool takeWarpAt_(BasicVector<2u, int> const& position);
    void warpPointer_(BasicVector<2u, int> const& position);

    bool onGround;

public:
    // The script sets these directly; keys and the wheel keep the distance
    // within 0 to 90.
    float cameraDistance;

private:
    Animated3DModel* model;

public:
    // Units per frame.
    float forwardSpeed;
    float verticalSpeed;
    float strafeSpeed;

private:
    MvtType mvtType;
    SoundManager* soundManager; // lent by the game manager
    Sound_Abstract* soundWalk;  // lent by the sound manager
    Sound_Abstract* soundJump;  // lent by the sound manager
    // Where the pointer was last seen (the window centre at creation):
    // mouse look measures from there.
    BasicVector<2u, int> lookCentre;
    // Warps whose motion has not come back yet, oldest first. That motion
    // may arrive frames later, after a size change has moved the centre.
    std::vector<BasicVector<2u, int>> pendingWarps;
    // The pointer served something else since the last motion seen here,
    // so lookCentre may be far from it.
    bool mouseLookReset;
};

#endif
