// The single entry point to the cube world: the cube-type list, the script
// objects' per-type bookkeeping, the region table (file-level data of this
// class's source, so one world per process) and the water it owns. Loads
// and saves the world file, runs the world's part of every frame, answers
// collisions and offers the operations the editor and the game call.
#ifndef KELVANE_INDEXEDWORLD_H
#define KELVANE_INDEXEDWORLD_H

#include "BasicVector.h"

#include <cstdio>
#include <string>

class CubeType;
class Font;
class LuaFuncs;
class SoundManager;
class Water;
class WorldIndexator;

class IndexedWorld {
public:
    // Loads the world file: a missing or malformed header ends the program.
    // Needs the device; only one world can ever be created in a process.
    IndexedWorld(Font const* font, std::string const& worldFileName, SoundManager* soundManager);
    ~IndexedWorld();
    IndexedWorld(IndexedWorld const&) = delete;
    IndexedWorld& operator=(IndexedWorld const&) = delete;

    // ---- per frame ----
    // The managed objects' hooks go through lua.
    void manage(LuaFuncs* lua);
    void draw(float viewDistance, bool drawObjectMarkers, bool drawRegionBoxes) const;
    void drawWaterOnlyFromTo(float nearDistance, float farDistance) const;
    void draw2D() const;
    // Makes lua the bridge objects call from now on, so that they can be
    // drawn before the first frame step.
    void injectLuaFuncs(LuaFuncs* lua);
    // Unloads every loaded object type, then makes lua the bridge objects
    // call from now on.
    void freeCustomObjects(LuaFuncs* lua);

    // ---- collision and queries ----
    bool isThere3DIntersectionPoint(BasicVector<3u, float> const& point) const;
    bool isThere3DIntersection(BasicVector<3u, float> const& first, BasicVector<3u, float> const& second,
                               BasicVector<3u, float>& contact) const;
    static float getSizeOneCube();
    static int getCubesSizeOneRegion();
    static float getSizeOneRegion();
    float getViewDistance() const;
    bool getEnableShadows() const;
    int getNbCubesDrawnLastTime() const;

    // ---- editor operations ----
    // False, with nothing changed, when the box reaches into a second region.
    bool addCubeZone(BasicVector<3u, float> const& centre, BasicVector<3u, float> const& size, int cubeTypeId);
    // Where the region table may not grow, boxes and objects alike are
    // refused with one line on standard error and nothing changes.
    void addCustomObject(BasicVector<3u, float> const& position, int typeId);
    bool removeElement(BasicVector<3u, float> const& position);
    void removeNearestElementInRegion(BasicVector<3u, float> const& position);
    void clearRegion(BasicVector<3u, float> const& position);
    void clearAll();
    void removeUnusedRegions();
    void calculateStaticShadowsOneRegion(BasicVector<3u, float> const& position);
    void calculateStaticShadowsAll();
    // Every region rebuilds its batch at its next draw, with or without the
    // cast shadows.
    void setEnableShadows(bool enable);
    void resetStaticData();
    int addCubeType(std::string const& top, std::string const& bottom, std::string const& front,
                    std::string const& back, std::string const& left, std::string const& right,
                    bool const* repeat, bool collidable);
    // Also drops every region's batch: none may keep drawing with the
    // removed type's textures.
    void removeLastCubeType();
    // Counted as used in this frame.
    CubeType* getCubeType(int index);
    int getNbCubeType() const;

    // ---- world file ----
    // Writes beside the file and replaces it only when everything was
    // written: on failure the previous file stays as it was, a line on
    // standard error says why, and the world in memory is kept.
    void saveWorldToFile(std::string const& name);
    // Replaces every cube type and region with the file's. The header is
    // checked before anything changes.
    void clearAndLoadWorldFromFile(std::string const& name);
    // Reads the file's regions into the current table without clearing it.
    // The file's cube types are skipped: its boxes keep their type ids and
    // use the current types.
    void addWorldFromFile(std::string const& name);
    void swapTwoRegions(BasicVector<3u, float> const& position, BasicVector<3u, int> const& offset);

    // The region table, for inspection.
    WorldIndexator const& getRegionTable() const;

    // The world's sea; the World writes waterEnabled every frame.
    Water* getWater() const { return water; }
    bool waterEnabled;

private:
    // The file opened and positioned after its version; a missing file or a
    // wrong magic or version ends the program.
    FILE* openWorldFile_(std::string const& name);
    // The region part, unless its table header can't be loaded (one line on
    // standard error, the table left as it is).
    void loadRegions_(FILE* file, std::string const& name);

    int nbCubesDrawnLastTime;
    Water* water; // owned
};

#endif
