/*
 * Implements the game's Object3D scene: collision queries go to the cube world, and the player is
 * handed this object so its moves are tested against that world. A frame runs manage, which sets
 * the far distance, the sun and both steps, then updateCamera, draw3D and draw2D. draw2D stores
 * the full-screen flag that the next manage and draw3D read. In editor mode input goes to the
 * editor. Otherwise the script's placement sees each event first, and the player gets only what
 * the placement does not take.
 */
#include "World.h"

#include "Colors.h"
#include "DeviceManager.h"
#include "Player.h"
#include "Scene3D.h"
#include "SkyBox.h"

#include <cctype>
#include <iostream>

namespace {

// The sun, from whatever it lights: the player or the editor's cursor.
BasicVector<3u, float> const SUN_OFFSET(-3000.0f, 10000.0f, -3000.0f);
// Added to the offset on top of the feet in game mode.
float const SUN_PLAYER_HEIGHT = 20.0f;
// Regions are kept and drawn this much further than what the fog lets one see.
float const VISION_MARGIN = 400.0f;
// Holds the margin: with 1500 at start, getDistanceVision returns 1100.
float const START_DISTANCE_VISION = 1500.0f;
float const FIELD_OF_VIEW = 90.0f;

// Looked up on each call rather than kept, so it always gives the device's current 3D scene.
Scene3D& scene()
{
    return *deviceManager->getScene3D();
}

}

// ============================================================================
// Construction
// ============================================================================

World::World(const Font* parFont, SoundManager* soundManager)
    : editorMode(false), indexedWorld(parFont, WORLD_FILENAME, soundManager),
      editor(*parFont, &indexedWorld), font(parFont), player(nullptr), fullscreenSpriteShown(false),
      editorTurnReset(true), skyBox(nullptr), fogColor(255, 255, 255, 255), distanceVision(START_DISTANCE_VISION)
{
    position = BasicVector<3u, float>(0.0f, 0.0f, 0.0f);
    scene().setFOV(FIELD_OF_VIEW);
    scene().setLighting(true);

    std::cout << "==== Loading player" << std::endl;
    // Created after indexedWorld and editor, which the initializer list has already built; the
    // player's constructor also warps the pointer.
    player = new Player(soundManager);
    std::cout << "==== Player loaded" << std::endl;

    // No frame step has run yet: the far distance is still the 3D context's
    // own. Every draw resizes the box anyway.
    std::cout << "==== Loading skybox" << std::endl;
    // One unit inside the far distance so the box lies within the view.
    skyBox = new SkyBox("skybox/top.png", "skybox/bottom.png", "skybox/left.png", "skybox/right.png",
                        "skybox/front.png", "skybox/back.png", scene().farDistance - 1.0f);
    std::cout << "==== Skybox loaded" << std::endl;
}

World::~World()
{
    // indexedWorld and editor are members and go away after this body; only these two are owned
    // through pointers.
    delete player;
    delete skyBox;
}

// ============================================================================
// Per frame
// ============================================================================

void World::manage(LuaFuncs* lua)
{
    // With a visible distance of 1100, distanceVision is 1500 and the far distance 3000.
    scene().farDistance = 2.0f * distanceVision;

    BasicVector<3u, float> sun;
    // In editor mode the light follows the editor's cursor instead of the player.
    if (editorMode)
        sun = SUN_OFFSET + editor.getRealFromCubeZoneIndex(editor.getCursorPosition());
    else
        sun = SUN_OFFSET + player->getPosition() + BasicVector<3u, float>(0.0f, SUN_PLAYER_HEIGHT, 0.0f);
    scene().configureLight(0, true, sun, -1.0f);

    // The cube world steps in every mode, even while a full-screen picture is shown.
    indexedWorld.manage(lua);

    // fullscreenSpriteShown is the value left by the previous draw2D.
    if (!editorMode && !fullscreenSpriteShown && !editor.isManagingOnlyCube())
        player->manage(*this);
}

void World::updateCamera()
{
    if (editorMode)
        editor.updateCameraEditingMode();
    else
        player->updateCamera(*this);
}

void World::draw3D() const
{
    Scene3D& scene3D = scene();
    // Disabled before the early return so fog from earlier drawing does not reach the 2D layer.
    scene3D.setFogDisable();
    if (fullscreenSpriteShown)
        return;

    // Resized on each draw to follow the far distance that manage set.
    skyBox->setSize(scene3D.farDistance - 1.0f);
    skyBox->draw();

    // The player is the only thing drawn lit; lighting is off again before the regions.
    deviceManager->setColor(colorWhite);
    scene3D.setLighting(true);
    player->draw();
    scene3D.setLighting(false);

    // With distanceVision 1500 the fog gets 1100, the visible distance.
    scene3D.setFogEnable(distanceVision - VISION_MARGIN, fogColor, false);
    indexedWorld.draw(distanceVision, editorMode, editorMode);
    scene3D.setFogDisable();

    // In game mode this draws the script's placement, if one runs.
    if (editorMode)
        editor.drawEditor3D();
    else
        editor.drawOnlyCubeCreation();

    // Water reaches to twice distanceVision, the same far distance manage set.
    indexedWorld.drawWaterOnlyFromTo(0.0f, 2.0f * distanceVision);
    scene3D.setFogDisable();
}

void World::drawNoPos() const
{
    draw3D();
}

void World::draw2D(bool parFullscreenSpriteShown, int nbObjectTypes)
{
    // Kept for the next manage and draw3D.
    fullscreenSpriteShown = parFullscreenSpriteShown;
    if (!fullscreenSpriteShown)
        indexedWorld.draw2D();
    deviceManager->setColor(colorWhite);
    if (editorMode)
        editor.drawEditor2D(*font, nbObjectTypes);
}

void World::clearBackground(const BasicVector<4u, unsigned char>& color)
{
    deviceManager->clearBackground(color);
}

// ============================================================================
// Input
// ============================================================================

void World::injectKeyEvent(unsigned char key, int nbObjectTypes)
{
    // While the editor's cube-type dialog takes a file name, 'a' is a letter
    // of it.
    int const step = editor.getCreationStep();
    // Outside steps 1 to 6, or in game mode, 'a' always toggles.
    bool const typingName = editorMode && step >= 1 && step <= 6;
    if (std::tolower(key) == 'a' && !typingName) {
        editorMode = !editorMode;
        // The first motion in the new mode must not turn its camera.
        resetMouseLook();
    }
    // The key then goes to the new mode: an 'a' from game mode also reaches the editor.
    if (editorMode)
        editor.injectKeyEvent(key, nbObjectTypes);
    else if (!editor.injectKeyEventOnlyCube(key))
        player->injectKeyEvent(key);
}

void World::injectMouseEvent(const MouseEvent& event, int nbObjectTypes)
{
    // Also in game mode while the script's placement runs.
    if (editorMode || editor.isManagingOnlyCube()) {
        // The editor's and the placement's turning measure from the last
        // motion they were given: after the pointer served something else,
        // its first motion here only tells where it is.
        bool const motion = event.kind == GLManager::MOUSE_DRAG || event.kind == GLManager::MOUSE_MOVE;
        if (event.kind == GLManager::MOUSE_ENTER) {
            editorTurnReset = true;
        } else if (motion && editorTurnReset) {
            // Only sets the reference position; the same event still reaches the editor or the
            // placement below.
            scene().injectMouseMotionForCameraAngle(event.position, false);
            editorTurnReset = false;
        }
    }
    if (editorMode)
        editor.injectMouseEvent(event, nbObjectTypes);
    else if (!editor.injectMouseEventOnlyCube(event))
        player->injectMouseEvent(event);
}

void World::resetMouseLook()
{
    player->resetMouseLook();
    editorTurnReset = true;
}

// ============================================================================
// Collision
// ============================================================================

bool World::isThere3DIntersectionPoint(const BasicVector<3u, float>& point) const
{
    return indexedWorld.isThere3DIntersectionPoint(point);
}

bool World::isThere3DIntersection(const BasicVector<3u, float>& from, const BasicVector<3u, float>& to,
                                  BasicVector<3u, float>& hit) const
{
    // A point test at the destination only; hit gets from, the last place known to be free.
    if (!indexedWorld.isThere3DIntersectionPoint(to))
        return false;
    hit = from;
    return true;
}

bool World::isThere3DIntersection2(const BasicVector<3u, float>& from, const BasicVector<3u, float>& to,
                                   BasicVector<3u, float>& hit) const
{
    return indexedWorld.isThere3DIntersection(from, to, hit);
}

// ============================================================================
// Settings
// ============================================================================

void World::setDistanceVision(float visible)
{
    // Stored with the margin: 1100 becomes 1500.
    distanceVision = visible + VISION_MARGIN;
}

float World::getDistanceVision() const
{
    return distanceVision - VISION_MARGIN;
}

void World::enableShadows(bool enable)
{
    indexedWorld.setEnableShadows(enable);
}

void World::setWaterEnable(bool enable)
{
    indexedWorld.waterEnabled = enable;
}

// ============================================================================
// The script's single-box placement
// ============================================================================

void World::startCubeCreation(const BasicVector<3u, float>& parPosition)
{
    // Only a start that begins a placement hands the pointer over: a script
    // may call it on every frame while the placement runs.
    if (!editorMode && editor.startOnlyCubeCreation(parPosition))
        resetMouseLook();
}

bool World::manageCubeCreation(BasicVector<3u, int>& first, BasicVector<3u, int>& second)
{
    // In editor mode this reports no confirmed placement and leaves the corners untouched.
    return !editorMode && editor.manageOnlyCubeCreation(first, second);
}

bool World::createCube(const BasicVector<3u, int>& first, const BasicVector<3u, int>& second, int cubeType)
{
    return !editorMode && editor.createOnlyCube(first, second, cubeType);
}

// ============================================================================
// The rest of the game
// ============================================================================

void World::injectLuaFuncs(LuaFuncs* lua)
{
    indexedWorld.injectLuaFuncs(lua);
}

void World::freeCustomObjects(LuaFuncs* lua)
{
    indexedWorld.freeCustomObjects(lua);
}

void World::saveGameSave(FILE* file) const
{
    // Only the player is written; the cube world is not part of a game save.
    player->saveGameSave(file);
}

void World::loadGameSave(FILE* file)
{
    player->loadGameSave(file);
}

void World::resetStaticData()
{
    indexedWorld.resetStaticData();
}

int World::getNbCubesDrawnLastTime() const
{
    return indexedWorld.getNbCubesDrawnLastTime();
}
