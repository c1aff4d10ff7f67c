// The game runtime: starts everything in order (window device, sound, font,
// menu pictures, loading picture, world, script), runs one frame at a time
// (input, world step, the script's load and save requests, its frame hook,
// the in-game menus) and shuts everything down in reverse. Owns the World,
// the script bridge, the sound manager, the default font and, through the
// sprite manager, the three menu sprites.
#ifndef KELVANE_LUAMANAGER_H
#define KELVANE_LUAMANAGER_H

#include "BasicVector.h"
#include "MouseEvent.h"

#include <cstdio>
#include <string>

class Font;
class LuaFuncs;
class SoundManager;
class Sprite;
class World;

class LuaManager {
public:
    // Opens the window and loads everything; a missing or broken file ends
    // the program with the fatal report.
    explicit LuaManager(std::string programPath);
    // Runs the script's shutdown hook, then frees everything, the device
    // last.
    ~LuaManager();
    LuaManager(LuaManager const&) = delete;
    LuaManager& operator=(LuaManager const&) = delete;

    // One frame. The frame that ends the game always runs to its end.
    void manageAndDraw();
    bool isRunning() const { return running; }
    bool isMainMenuShown() const { return mainMenuShown; }
    bool isOptionsMenuShown() const { return optionsMenuShown; }
    World* getWorld() const { return world; }

    void reloadScriptFile(std::string const& fileName, World* parWorld);
    void unloadScriptFile();

    // The script variables' half of a game save (the bridge's store).
    void saveVariablesAndValues(FILE* file) const;
    void loadVariablesAndValues(FILE* file);
    // A whole game save. The save replaces the file only once it is
    // completely written (false, with one line on standard error, when it
    // can't); the load of a file that can't be opened changes nothing.
    bool saveGameSave(std::string const& fileName) const;
    bool loadGameSave(std::string const& fileName);

private:
    void showLoadingPicture_();
    void injectKey_(int key);
    void injectMouseEvent_(MouseEvent const& event);
    void chooseOptionsEntry_(BasicVector<2u, int> const& point);
    void carryOutLoadAndSaveRequests_();
    void drawMenusAndPointer_();

    World* world; // owned
    bool running;
    bool mainMenuShown;
    bool optionsMenuShown;
    Font* font;                 // owned
    SoundManager* soundManager; // owned
    LuaFuncs* luaFuncs;         // owned; null while no script is loaded
    Sprite* mainMenuSprite;     // owned through the sprite manager
    Sprite* optionsMenuSprite;  // owned through the sprite manager
    Sprite* mouseSprite;        // owned through the sprite manager
};

#endif
