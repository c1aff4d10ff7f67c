// The game's scene as the game manager and the script see it: switches
// between game and editor mode, routes input to the editor, the script's
// single-box placement or the player, runs the world's frame step, places
// the camera and draws the 3D scene and the 2D layer. Holds the cube world
// and the editor; owns the player and the sky box.
#ifndef KELVANE_WORLD_H
#define KELVANE_WORLD_H

#include "BasicVector.h"
#include "Editor3D.h"
#include "IndexedWorld.h"
#include "MouseEvent.h"
#include "Object3D.h"

#include <cstdio>

class Font;
class LuaFuncs;
class Player;
class SkyBox;
class SoundManager;

class World : public Object3D {
public:
    // Loads the world file, then the player and the sky box; needs the
    // device. Only one World can be created in a process (the cube world
    // allows one).
    World(const Font* font, SoundManager* soundManager);
    ~World() override;
    World(World const&) = delete;
    World& operator=(World const&) = delete;

    // ---- per frame ----
    // Far distance, sun light, the cube world's step (whose object hooks go
    // through lua), then the player's step unless the editor, a full-screen
    // picture or the script's placement holds it.
    void manage(LuaFuncs* lua);
    // The editor's camera in editor mode, else the player's.
    void updateCamera();
    // Sky box, player, regions under fog, overlay, water; nothing while a
    // full-screen picture is shown.
    void draw3D() const;
    void drawNoPos() const override;
    // The flag is kept until the next call: it also holds the 3D scene and
    // the player's step.
    void draw2D(bool fullscreenSpriteShown, int nbObjectTypes);
    void clearBackground(const BasicVector<4u, unsigned char>& color);

    // ---- input ----
    // 'a' in either case switches the mode and is still passed on, except
    // in editor mode while the cube-type dialog asks for a file name: there
    // every key is the dialog's.
    void injectKeyEvent(unsigned char key, int nbObjectTypes);
    void injectMouseEvent(const MouseEvent& event, int nbObjectTypes);
    // The pointer serves something else than the world (a menu): the
    // mouse look of the player, the editor and the script's placement
    // starts afresh from where it comes back. Switching modes and starting
    // a placement do the same.
    void resetMouseLook();
    bool isEditorMode() const { return editorMode; }

    // ---- collision ----
    bool isThere3DIntersectionPoint(const BasicVector<3u, float>& point) const override;
    // A hit when to lies in a collidable box; the hit point is then from.
    // On a miss hit is left as it was.
    bool isThere3DIntersection(const BasicVector<3u, float>& from, const BasicVector<3u, float>& to,
                               BasicVector<3u, float>& hit) const override;
    // The cube world's ray query.
    bool isThere3DIntersection2(const BasicVector<3u, float>& from, const BasicVector<3u, float>& to,
                                BasicVector<3u, float>& hit) const override;

    // ---- settings ----
    // The visible distance, which is also the fog's far end; regions are
    // kept and drawn 400 further, and the view reaches twice that.
    void setDistanceVision(float visible);
    float getDistanceVision() const;
    void enableShadows(bool enable);
    void setWaterEnable(bool enable);

    // ---- the script's single-box placement (refused in editor mode) ----
    void startCubeCreation(const BasicVector<3u, float>& position);
    // Writes the corners only while a placement runs; true once, when the
    // user confirmed it.
    bool manageCubeCreation(BasicVector<3u, int>& first, BasicVector<3u, int>& second);
    bool createCube(const BasicVector<3u, int>& first, const BasicVector<3u, int>& second, int cubeType);

    // ---- the rest of the game ----
    // The script bridge whose hooks the world's objects call, from the
    // script's start-up hook on.
    void injectLuaFuncs(LuaFuncs* lua);
    // Runs the unload hook of every loaded script-object type.
    void freeCustomObjects(LuaFuncs* lua);
    // The player's half of a game save.
    void saveGameSave(FILE* file) const;
    void loadGameSave(FILE* file);
    void resetStaticData();
    int getNbCubesDrawnLastTime() const;

    Player& getPlayer() { return *player; }
    Player const& getPlayer() const { return *player; }
    Editor3D const& getEditor() const { return editor; }
    IndexedWorld& getIndexedWorld() { return indexedWorld; }

private:
    bool editorMode;
    IndexedWorld indexedWorld;
    Editor3D editor;
    const Font* font; // lent by the game manager
    Player* player;   // owned
    bool fullscreenSpriteShown;
    // The pointer served the player or a menu, or left the window, since the
    // editor or the placement last turned the camera with it.
    bool editorTurnReset;
    SkyBox* skyBox; // owned

public:
    // Fog colour of the regions; the game manager sets it every frame from
    // the script's background colour.
    BasicVector<4u, unsigned char> fogColor;

private:
    // The visible distance plus 400.
    float distanceVision;
};

#endif
