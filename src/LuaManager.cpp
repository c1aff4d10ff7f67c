/*
 * Runs the game. The constructor brings up the window device, sound, font, menu sprites, loading
 * picture, world and then the script, in that order, and the destructor takes them down in
 * reverse. Each manageAndDraw call is one frame. Input goes first through the two menu flags,
 * which decide whether keys and clicks reach the world. Then the world steps, the script's pending
 * load and save requests are carried out, its frame hook runs, and the menus and pointer are
 * drawn. A game save is the world's half followed by the script variables' half.
 */
#include "LuaManager.h"

#include "AtomicFileWriter.h"
#include "Colors.h"
#include "DeviceManager.h"
#include "Editor3D.h"
#include "FileManager.h"
#include "Font.h"
#include "InGameMenus.h"
#include "KeyboardManager.h"
#include "LuaFuncs.h"
#include "Scene2D.h"
#include "SoundManager.h"
#include "Sprite.h"
#include "SpriteManager.h"
#include "World.h"

#include <cctype>
#include <cstdint>
#include <iostream>
#include <vector>

namespace {

Scene2D* scene2D()
{
    return deviceManager->getScene2D();
}

SpriteManager* spriteManager()
{
    return deviceManager->getSpriteManager();
}

}

// ---- start-up and shutdown ----

LuaManager::LuaManager(std::string programPath)
    : world(nullptr), running(true), mainMenuShown(false), optionsMenuShown(false), font(nullptr),
      soundManager(nullptr), luaFuncs(nullptr), mainMenuSprite(nullptr), optionsMenuSprite(nullptr),
      mouseSprite(nullptr)
{
    std::cout << "================ Initializing ..." << std::endl;
    // The device must exist first, because every later step reaches the scene, the sprites and the
    // window through it.
    DeviceManager::newInstance(programPath, "", 800, 600, false);
    soundManager = new SoundManager(programPath);
    font = new Font(deviceManager, "default_font.png", 16, false);
    scene2D()->setOrtho2DSizeFollowsWindow(true);
    // The system cursor stays hidden for the whole run, and drawMenusAndPointer_ draws the pointer
    // sprite in its place.
    deviceManager->setMouseCursorVisible(false);

    mainMenuSprite = spriteManager()->createSprite("menus/main_menu.png", 1, false);
    optionsMenuSprite = spriteManager()->createSprite("menus/options_menu.png", 1, false);
    mouseSprite = spriteManager()->createSprite("menus/menu_mouse.png", 1, false);
    // Both menu pictures sit at the top left of the view. The pointer sprite is placed each time
    // it is drawn.
    mainMenuSprite->setPosition(BasicVector<2u, int>(0, 0));
    optionsMenuSprite->setPosition(BasicVector<2u, int>(0, 0));

    // Drawn before the world and the script are loaded, so the picture is on screen while they
    // load.
    showLoadingPicture_();

    world = new World(font, soundManager);
    // The world must exist before the script, because reloadScriptFile hands it to the bridge and
    // the start-up hook may use it.
    reloadScriptFile(WORLD_LUA_SCRIPT, world);
    std::cout << "================ Initialized, first draw ..." << std::endl;
}

LuaManager::~LuaManager()
{
    // Runs first, while the world still exists, because unloading frees the world's custom objects
    // through the bridge.
    unloadScriptFile();
    spriteManager()->removeSprite(mainMenuSprite);
    spriteManager()->removeSprite(optionsMenuSprite);
    spriteManager()->removeSprite(mouseSprite);
    delete world;
    world = nullptr;
    delete soundManager;
    soundManager = nullptr;
    delete font;
    font = nullptr;
    // Last, since the sprite manager used above lives in the device.
    DeviceManager::deleteInstance();
}

void LuaManager::showLoadingPicture_()
{
    scene2D()->set2DMode();
    deviceManager->loopEvent();
    deviceManager->clearBackground(colorBlack);
    deviceManager->setColor(colorWhite);
    // The picture is drawn between two device steps at the centre of the view: in an 800 by 600
    // view it goes to (400, 300). It is removed at once, since it only has to show while the
    // constructor goes on loading.
    Sprite* const loading = spriteManager()->createSprite("loading.png", 2, false);
    BasicVector<2u, int> const& view = scene2D()->getOrtho2DSize();
    loading->setPosition(BasicVector<2u, int>(static_cast<int>(static_cast<float>(view.x()) * 0.5f),
                                              static_cast<int>(static_cast<float>(view.y()) * 0.5f)));
    loading->draw();
    deviceManager->loopEvent();
    spriteManager()->removeSprite(loading);
}

void LuaManager::reloadScriptFile(std::string const& fileName, World* parWorld)
{
    std::cout << "==== Reload script file" << std::endl;
    // Any previous script gets its shutdown hook and is freed first, so at most one bridge exists
    // at a time.
    unloadScriptFile();
    luaFuncs = new LuaFuncs(fileName, font, soundManager);
    luaFuncs->injectWorld(parWorld);
    // The start-up hook may draw the world: its objects' hooks need the
    // bridge before the first frame step.
    parWorld->injectLuaFuncs(luaFuncs);
    luaFuncs->callLuaGenericFunction("lua_onInitGame");
    std::cout << "==== Script file reloaded" << std::endl;
}

void LuaManager::unloadScriptFile()
{
    // Without a bridge there is nothing to unload, so a second call does nothing.
    if (luaFuncs == nullptr)
        return;
    // The shutdown hook runs while the bridge and the world's custom objects still exist. The
    // world then frees the objects the bridge holds, and the shared variable store is emptied so
    // the next script does not inherit it.
    luaFuncs->callLuaGenericFunction("lua_onUninitGame");
    world->freeCustomObjects(luaFuncs);
    luaFuncs->clearVariablesAndValues();
    delete luaFuncs;
    luaFuncs = nullptr;
    // The world's pointer is cleared right after the delete, so it does not keep a bridge that no
    // longer exists.
    world->injectLuaFuncs(nullptr);
}

// ---- one frame ----

void LuaManager::manageAndDraw()
{
    // One device step, which supplies the key and mouse events read below.
    deviceManager->loopEvent();

    // Copies: the lists belong to the device until its next step.
    std::vector<int> const keys = deviceManager->getKeyboardManager()->keyEvents;
    for (int const key : keys)
        injectKey_(key);
    std::vector<MouseEvent> const events = deviceManager->getMouseEvents();
    for (MouseEvent const& event : events)
        injectMouseEvent_(event);

    // Handed over every frame, so the bridge works on this manager's world even after
    // reloadScriptFile was given another one.
    luaFuncs->injectWorld(world);
    world->manage(luaFuncs);
    // Requests made by hooks during the world's step are carried out here, before lua_loop. A
    // request made during lua_loop waits for the next frame.
    carryOutLoadAndSaveRequests_();
    // Water and fog colour are read back from the bridge every frame, so the script can change
    // them at any time.
    world->setWaterEnable(luaFuncs->getIsWaterEnable());
    world->fogColor = luaFuncs->getBackgroundAndFogColor();
    luaFuncs->callLuaGenericFunction("lua_loop");
    drawMenusAndPointer_();

    // A window closed by the window manager ends the game as the quit entry
    // does: after this frame, through the orderly shutdown.
    if (luaFuncs->isQuitGame() || deviceManager->isWindowDestroyed())
        running = false;
}

void LuaManager::injectKey_(int key)
{
    // tolower is only defined on byte values; the function keys stay as
    // they are.
    int const lowered = key >= 0 && key <= 255 ? std::tolower(key) : key;
    // Escape counts only at editor creation step 0. In the middle of a creation it neither opens
    // nor closes a menu.
    bool const escape = lowered == KeyboardManager::KEYASCII_ESCAPE && world->getEditor().getCreationStep() == 0;
    // While the main menu is shown, keys never reach the world: Escape closes both menus, and 'q'
    // ends the game after this frame.
    if (mainMenuShown) {
        if (escape) {
            mainMenuShown = false;
            optionsMenuShown = false;
        } else if (lowered == 'q') {
            running = false;
        }
        return;
    }
    // Any key on the options menu goes back to the main menu.
    if (optionsMenuShown) {
        optionsMenuShown = false;
        mainMenuShown = true;
        return;
    }
    // Escape opens the main menu and resets mouse look, so the first pointer motion after the menu
    // does not turn the camera. The key still reaches the world below.
    if (escape) {
        mainMenuShown = true;
        world->resetMouseLook();
    }
    // The world gets the key as received, not lowered, together with the script's object count.
    world->injectKeyEvent(static_cast<unsigned char>(key), luaFuncs->getNbObjects());
}

void LuaManager::injectMouseEvent_(MouseEvent const& event)
{
    // Outside the menus every mouse event goes to the world. Inside them only button presses
    // count, and they pick an entry.
    if (!mainMenuShown && !optionsMenuShown) {
        world->injectMouseEvent(event, luaFuncs->getNbObjects());
        return;
    }
    if (event.kind != GLManager::MOUSE_BUTTON_DOWN)
        return;
    if (optionsMenuShown) {
        chooseOptionsEntry_(event.position);
        return;
    }
    switch (InGameMenus::getMainEntryAt(event.position)) {
    case InGameMenus::MAIN_RESUME:
        mainMenuShown = false;
        break;
    case InGameMenus::MAIN_OPTIONS:
        mainMenuShown = false;
        optionsMenuShown = true;
        break;
    case InGameMenus::MAIN_QUIT:
        running = false;
        break;
    case InGameMenus::MAIN_NONE:
        break;
    }
}

void LuaManager::chooseOptionsEntry_(BasicVector<2u, int> const& point)
{
    InGameMenus::OptionsChoice const choice = InGameMenus::getOptionsChoiceAt(point);
    switch (choice.entry) {
    case InGameMenus::OPTIONS_BACK:
        optionsMenuShown = false;
        mainMenuShown = true;
        break;
    case InGameMenus::OPTIONS_DISPLAY_MODE:
        deviceManager->setMode(choice.fullscreen, choice.width, choice.height);
        break;
    case InGameMenus::OPTIONS_VIEW_DISTANCE_DOWN:
        // Shrinking stops once the distance is 10 or less: from 11, one step gives about 9.17 and
        // the next is refused. Growing has no upper bound.
        if (world->getDistanceVision() > 10.0f)
            world->setDistanceVision(world->getDistanceVision() / 1.2f);
        break;
    case InGameMenus::OPTIONS_VIEW_DISTANCE_UP:
        world->setDistanceVision(world->getDistanceVision() * 1.2f);
        break;
    case InGameMenus::OPTIONS_SHADOWS_OFF:
        world->enableShadows(false);
        break;
    case InGameMenus::OPTIONS_SHADOWS_ON:
        world->enableShadows(true);
        break;
    case InGameMenus::OPTIONS_NONE:
        break;
    }
}

void LuaManager::carryOutLoadAndSaveRequests_()
{
    // Each request is handed out once, so it is carried out once. The load comes first, so when
    // both are pending in one frame the save holds the state just loaded. A load naming a file
    // that does not exist is dropped without a message.
    std::string const loadName = luaFuncs->getLoadGameFile();
    if (!loadName.empty() && FileManager::fileExists(loadName)) {
        std::cout << "Loading game from file " << loadName << std::endl;
        loadGameSave(loadName);
    }
    std::string const saveName = luaFuncs->getSaveGameFile();
    if (!saveName.empty()) {
        std::cout << "Saving game into file " << saveName << std::endl;
        saveGameSave(saveName);
    }
}

void LuaManager::drawMenusAndPointer_()
{
    bool const menuShown = mainMenuShown || optionsMenuShown;
    if (menuShown) {
        // A filled rectangle in this colour covers the whole view under either menu picture.
        deviceManager->setColor(128, 0, 0, 0);
        scene2D()->drawRectangle(BasicVector<2u, int>(0, 0), scene2D()->getOrtho2DSize(), true);
        deviceManager->setColor(colorWhite);
    }
    if (mainMenuShown) {
        mainMenuSprite->draw();
        // The current colour is kept and restored, so the text colour does not carry into later
        // drawing.
        BasicVector<4u, unsigned char> const colour = deviceManager->getColor();
        deviceManager->setColor(colorWhite);
        BasicVector<2u, float> const scale(1.0f, 1.0f);
        font->drawText(BasicVector<2u, int>(155, 100), InGameMenus::credits, scale, -1, false);
        std::string const fps = InGameMenus::getFpsText(deviceManager->getLastFramePeriod());
        // The frame-rate line sits one font height below the credits.
        font->drawText(BasicVector<2u, int>(155, 100 + font->getHeight()), fps.c_str(), scale, -1, false);
        deviceManager->setColor(colour);
    }
    if (optionsMenuShown)
        optionsMenuSprite->draw();
    // The system cursor is hidden, so this sprite is the only pointer, shown in the menus and in
    // editor mode.
    if (menuShown || world->isEditorMode()) {
        mouseSprite->setPosition(deviceManager->getMousePosition());
        mouseSprite->draw();
    }
}

// ---- game saves ----

void LuaManager::saveVariablesAndValues(FILE* file) const
{
    // The store is file-level data of the bridge, not of this object, hence the const method and
    // the static call.
    LuaFuncs::saveVariablesAndValues(file);
}

void LuaManager::loadVariablesAndValues(FILE* file)
{
    LuaFuncs::loadVariablesAndValues(file);
}

bool LuaManager::saveGameSave(std::string const& fileName) const
{
    // Writes go to the writer's file, and the target is replaced only by commit. The world's half
    // comes first, then the variables', which is the order loadGameSave reads them in.
    AtomicFileWriter writer(fileName);
    if (writer.getFile() != nullptr) {
        world->saveGameSave(writer.getFile());
        saveVariablesAndValues(writer.getFile());
    }
    // One report covers both failures: a file that could not be opened and a commit that failed.
    if (writer.getFile() == nullptr || !writer.commit()) {
        std::cerr << "Can't save the game into file " << fileName << ": " << writer.getError() << std::endl;
        return false;
    }
    return true;
}

bool LuaManager::loadGameSave(std::string const& fileName)
{
    FILE* const file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
        std::cerr << "Can't load the game from file " << fileName << std::endl;
        return false;
    }
    // Same order as saveGameSave. Neither half's outcome is checked here, so true only means the
    // file was opened.
    world->loadGameSave(file);
    loadVariablesAndValues(file);
    std::fclose(file);
    return true;
}
