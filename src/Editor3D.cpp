/*
 * Drives an interactive editor for a world built from cubes, and turns key presses, mouse events
 * and menu clicks into edits of the shared IndexedWorld. Keys go through the KEY_COMMANDS table
 * and mouse clicks through the MENU_BOXES table, and both end in the same private command methods.
 * While creationStep is 1 or more, a ten-step dialog takes every key to build or change a cube
 * type. Cubes are placed between two corner indices, and a box is split at region borders before
 * it reaches the world. A separate start, key and poll sequence lets a script have a single box
 * placed by hand. The camera looks at the cursor, and its snapped quadrant decides which way the
 * arrow keys move.
 */
#include "Editor3D.h"

#include "Colors.h"
#include "CubeType.h"
#include "CubeTypeManager.h"
#include "DeviceManager.h"
#include "Editor3DWorldGeneration.h"
#include "EditorBox.h"
#include "ErrorsManager.h"
#include "FileManager.h"
#include "Font.h"
#include "ImageLoader.h"
#include "IndexedWorld.h"
#include "KeyboardManager.h"
#include "Scene2D.h"
#include "Scene3D.h"
#include "Sprite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <vector>

// The save and load keys and their menu entries all read and write this one file.
std::string const WORLD_FILENAME = "world.dat";
std::string const WORLD_LUA_SCRIPT = "world.lua";
// Lives at file scope rather than in the editor, so the constructor resets it to white for each
// new editor; the dialog and the type counters draw with it.
BasicVector<4u, unsigned char> colorText = colorWhite;
// Indexed by creationStep - 1: six texture names for steps 1 to 6, three repeat answers for steps
// 7 to 9, and collidability for step 10.
char const* const INFO_CUBE_TYPE_CREATION[10] = {
    "Top texture: ",
    "Bottom texture: ",
    "Front texture: ",
    "Back texture: ",
    "Left texture: ",
    "Right texture: ",
    "Repeat texture on x axis: ",
    "Repeat texture on y axis: ",
    "Repeat texture on z axis: ",
    "Is collidable: ",
};

namespace {

// A second world file's name; nothing reads or writes it.
[[maybe_unused]] std::string const WORLD_FILENAME_2 = "world2.dat";

typedef BasicVector<3u, int> Index3;
typedef BasicVector<3u, float> Point3;
typedef BasicVector<2u, int> Pos2;

// Space anchors and closes a selection in the editor and confirms the script's single box.
unsigned char const KEY_SPACE = ' ';
int const TEXT_FIELD_MAX_LENGTH = 255;
// The wheel changes the distance in steps of 15. Starting from 30, two wheel-ups reach 0 and a
// third is refused because the test needs a distance above 0.
float const CAMERA_DISTANCE_STEP = 15.0f;
float const CAMERA_DISTANCE_MAX = 300.0f;
// The clickable "Menu" tab is a 100 by 30 pixel rectangle in the top-right corner of the 2D view.
int const MENU_TAB_WIDTH = 100;
int const MENU_TAB_HEIGHT = 30;
// The "Generate landscapes" entries: flat (0) and hillsides 1 to 4, then
// the whole world; the same again with random boxes from entry 6 on.
int const GENERATE_ENTRIES_WITHOUT_RANDOM = 6;
// Face pictures are placed 60 pixels apart, so 50-pixel pictures leave a 10-pixel gap between
// them.
int const FACE_PICTURE_SIZE = 50;

// The one-cube steps of the arrows in each camera quadrant: up, down, left,
// right. The arrows move the cursor relative to the way the camera faces.
int const ARROW_STEPS[4][4][3] = {
    {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}},
    {{-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}},
    {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}},
    {{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {0, 0, 1}},
};

char const* const PROMPT_TEXTURE = "Enter texture filename and then press enter.";
char const* const PROMPT_REPEAT = "Do you want texture repeat? Press 'y' for yes or 'n' for no.";
char const* const PROMPT_COLLIDABLE = "Is collidable? Press 'y' for yes or 'n' for no.";

BasicVector<2u, float> const TEXT_SCALE(1.0f, 1.0f);

// True only for a box with non-zero extent on every axis. Callers test this before addCubeZone,
// whose assertion refuses flat boxes.
bool differOnAllAxes(Index3 const& a, Index3 const& b)
{
    return a.x() != b.x() && a.y() != b.y() && a.z() != b.z();
}

// The quadrant whose resting yaw -(q x 90 + 180) is nearest to the yaw.
int getQuadrantFromCameraYaw(float yaw)
{
    // Worked values: yaw -180 gives floor(0.5) = 0. Yaw -260 gives floor(1.39) = 1. Yaw 0 gives
    // floor(-1.5) = -2, which becomes 2, and quadrant 2 rests at -360, the same direction as 0.
    int const quadrant = int(floorf((-180.0f - yaw + 45.0f) / 90.0f)) % 4;
    // C++ % keeps the sign of the dividend, so a negative remainder is moved back into 0..3 here.
    return quadrant < 0 ? quadrant + 4 : quadrant;
}

}

// ============================================================================
// Construction
// ============================================================================

Editor3D::Editor3D(Font const& font, IndexedWorld* indexedWorld)
    : cursorPosition(0, 0, 0), selectionStart(0, 0, 0), isSelecting(false),
      cameraAngle(30.0f, 180.0f, 0.0f), cameraQuadrant(0), currentCustomObjectType(0),
      currentCubeType(0), creationStep(0), isModifyingCubeType(false), textureNames(),
      textureRepeat{false, false, false}, isCollidable(false),
      editText(false, TEXT_FIELD_MAX_LENGTH, Pos2(0, 0), &font, false, false),
      indexedWorld(indexedWorld), cameraDistance(30.0f), editorBoxes(), managingOnlyCube(false),
      onlyCubeMovingCorner(0, 0, 0), onlyCubeFixedCorner(0, 0, 0), onlyCubeConfirmed(false),
      cursorCubeSize(indexedWorld->getSizeOneCube() * 0.25f)
{
    // Restores the shared text colour, since an earlier editor may have left a different value in
    // the file-scope variable.
    colorText = colorWhite;
}

// The editor owns every open box: openBox_ creates them with new and closeBox_ deletes them, so
// any box still open is deleted here.
Editor3D::~Editor3D()
{
    for (EditorBox* box : editorBoxes)
        delete box;
}

// ============================================================================
// Cube grid
// ============================================================================

BasicVector<3u, float> Editor3D::getRealFromCubeZoneIndex(BasicVector<3u, int> const& index) const
{
    // Multiplies each index by the cube size and cuts the result toward zero to a whole number.
    // With size 1.5, index 3 gives 4.5 and then 4.0, and index -3 gives -4.0.
    float const size = indexedWorld->getSizeOneCube();
    Point3 point;
    for (unsigned int i = 0; i < 3; ++i)
        point[i] = float(int(float(index[i]) * size));
    return point;
}

// Divides by the cube size and cuts toward zero. With size 10, both 5 and -5 give index 0.
BasicVector<3u, int> Editor3D::getCubeZoneIndexFromReal(BasicVector<3u, float> const& p) const
{
    float const size = indexedWorld->getSizeOneCube();
    Index3 index;
    for (unsigned int i = 0; i < 3; ++i)
        index[i] = int(p[i] / size);
    return index;
}

// The cursor in world units. Every delete, shadow and object command works at this point.
BasicVector<3u, float> Editor3D::getCursorPoint_() const
{
    return getRealFromCubeZoneIndex(cursorPosition);
}

// Page keys move straight up or down the y axis. Arrows look up ARROW_STEPS for the current camera
// quadrant. Any other key gives a zero step, so callers can add the result for any key without
// changing anything.
BasicVector<3u, int> Editor3D::getDirectionModifierFromDirectionKey_(int key) const
{
    int arrow;
    switch (key) {
    case KeyboardManager::KEYASCII_PAGEUP:
        return Index3(0, 1, 0);
    case KeyboardManager::KEYASCII_PAGEDOWN:
        return Index3(0, -1, 0);
    case KeyboardManager::KEYASCII_UP:
        arrow = 0;
        break;
    case KeyboardManager::KEYASCII_DOWN:
        arrow = 1;
        break;
    case KeyboardManager::KEYASCII_LEFT:
        arrow = 2;
        break;
    case KeyboardManager::KEYASCII_RIGHT:
        arrow = 3;
        break;
    default:
        return Index3(0, 0, 0);
    }
    // cameraQuadrant only comes from getQuadrantFromCameraYaw, which keeps it in 0..3. The
    // assertion guards the table index below.
    if (cameraQuadrant < 0 || cameraQuadrant > 3)
        ASSERT_ALWAYS(false);
    // Example: in quadrant 1 the up arrow steps along -x, because the camera then faces that way.
    int const* step = ARROW_STEPS[cameraQuadrant][arrow];
    return Index3(step[0], step[1], step[2]);
}

// ============================================================================
// Key commands
// ============================================================================

Editor3D::KeyCommand const Editor3D::KEY_COMMANDS[] = {
    {KEY_SPACE, &Editor3D::keySpace_},
    {'d', &Editor3D::keyDelete_},
    {KeyboardManager::KEYASCII_DEL, &Editor3D::keyRemoveAll_},
    {'h', &Editor3D::keyShadows_},
    {'i', &Editor3D::keyResetCursor_},
    {'l', &Editor3D::keyLoad_},
    {'s', &Editor3D::keySave_},
    {'m', &Editor3D::keyModifyCubeType_},
    {'q', &Editor3D::keyNewCubeType_},
    {'r', &Editor3D::keyRemove_},
    {'x', &Editor3D::keyAddCustomObject_},
    {'g', &Editor3D::keyGenerate_},
    {KeyboardManager::KEYASCII_PAGEUP, &Editor3D::keyDirection_},
    {KeyboardManager::KEYASCII_PAGEDOWN, &Editor3D::keyDirection_},
    {KeyboardManager::KEYASCII_UP, &Editor3D::keyDirection_},
    {KeyboardManager::KEYASCII_DOWN, &Editor3D::keyDirection_},
    {KeyboardManager::KEYASCII_LEFT, &Editor3D::keyDirection_},
    {KeyboardManager::KEYASCII_RIGHT, &Editor3D::keyDirection_},
};

// While the cube-type dialog is open it gets every key. Otherwise the key is lowered and the first
// matching table entry runs, and keys with no entry are ignored.
void Editor3D::injectKeyEvent(unsigned char key, int nbObjectTypes)
{
    if (creationStep >= 1) {
        injectKeyEventCubeTypeDialog_(key);
        return;
    }
    // Lowering lets a capital letter, as typed with Shift, reach the same command as its
    // lower-case key.
    unsigned char const lowered = static_cast<unsigned char>(std::tolower(key));
    for (KeyCommand const& command : KEY_COMMANDS)
        if (command.key == lowered) {
            (this->*command.action)(lowered, nbObjectTypes);
            return;
        }
}

// Reads the keyboard manager's held-key array. This lets F2, F3, 't' and the digit keys act as
// modifiers for the command keys.
bool Editor3D::isHeld_(int keyCode) const
{
    return deviceManager->getKeyboardManager()->keyStates[keyCode];
}

// With no cube type defined, space does nothing and no selection is started.
void Editor3D::keySpace_(unsigned char, int)
{
    if (indexedWorld->getNbCubeType() <= 0)
        return;
    if (!isSelecting) {
        isSelecting = true;
        selectionStart = cursorPosition;
        return;
    }
    // A flat selection is dropped without placing anything, but the selection still ends below.
    if (differOnAllAxes(selectionStart, cursorPosition))
        addCubeZoneWithRegionLimitCaretaking(selectionStart, cursorPosition, currentCubeType);
    isSelecting = false;
}

// F2 held clears the whole region under the cursor; without it, only the nearest element in that
// region goes.
void Editor3D::keyDelete_(unsigned char, int)
{
    if (isHeld_(KeyboardManager::KEYASCII_F2))
        indexedWorld->clearRegion(getCursorPoint_());
    else
        indexedWorld->removeNearestElementInRegion(getCursorPoint_());
}

// Bound to DEL. F2 held clears every region; without it, only the element at the cursor is
// removed.
void Editor3D::keyRemoveAll_(unsigned char, int)
{
    if (isHeld_(KeyboardManager::KEYASCII_F2))
        indexedWorld->clearAll();
    else
        indexedWorld->removeElement(getCursorPoint_());
}

// F2 held recalculates static shadows for every region; without it, only for the cursor's region.
void Editor3D::keyShadows_(unsigned char, int)
{
    if (isHeld_(KeyboardManager::KEYASCII_F2))
        indexedWorld->calculateStaticShadowsAll();
    else
        indexedWorld->calculateStaticShadowsOneRegion(getCursorPoint_());
}

void Editor3D::keyResetCursor_(unsigned char, int)
{
    cursorPosition = Index3(0, 0, 0);
}

void Editor3D::keyLoad_(unsigned char, int)
{
    loadWorld_();
}

void Editor3D::keySave_(unsigned char, int)
{
    indexedWorld->saveWorldToFile(WORLD_FILENAME);
}

// Like 'q' and 'r' below, this only acts while F3 is held.
void Editor3D::keyModifyCubeType_(unsigned char, int)
{
    if (isHeld_(KeyboardManager::KEYASCII_F3))
        openCubeTypeDialog_(true);
}

void Editor3D::keyNewCubeType_(unsigned char, int)
{
    if (isHeld_(KeyboardManager::KEYASCII_F3))
        openCubeTypeDialog_(false);
}

// With F3 held the last type is removed. Without it, the type before last is selected and regions
// the world reports as unused are dropped.
void Editor3D::keyRemove_(unsigned char, int)
{
    if (isHeld_(KeyboardManager::KEYASCII_F3)) {
        removeLastCubeType_();
        return;
    }
    selectTypeBeforeLast_();
    indexedWorld->removeUnusedRegions();
}

void Editor3D::keyAddCustomObject_(unsigned char, int nbObjectTypes)
{
    // The script may have fewer object types now than when the type was
    // chosen: an object of a type it does not know would run no hook.
    if (currentCustomObjectType < 0 || currentCustomObjectType >= nbObjectTypes) {
        std::cout << "Could not add script object, type " << currentCustomObjectType
                  << " is not below the number of script object types " << nbObjectTypes
                  << std::endl;
        return;
    }
    indexedWorld->addCustomObject(getCursorPoint_(), currentCustomObjectType);
}

// F2 held generates the whole world without random cubes, and the failure result is ignored here.
// Otherwise the first held digit 1 to 4 picks a hillside, and with none held a flat region is
// generated (type 0).
void Editor3D::keyGenerate_(unsigned char, int)
{
    if (isHeld_(KeyboardManager::KEYASCII_F2)) {
        generateWorld_(false);
        return;
    }
    int type = 0;
    // The loop stops at the first held digit, so with 2 and 3 both held, hillside 2 is used.
    for (int hillside = 1; hillside <= 4 && type == 0; ++hillside)
        if (isHeld_('0' + hillside))
            type = hillside;
    generateRegion_(type, false);
}

// Page keys step the script object type while 't' is held, or the cube type while F3 is held, with
// 't' tested first. In every other case the key moves the cursor.
void Editor3D::keyDirection_(unsigned char key, int nbObjectTypes)
{
    bool const isPageKey =
        key == KeyboardManager::KEYASCII_PAGEUP || key == KeyboardManager::KEYASCII_PAGEDOWN;
    bool const isUp = key == KeyboardManager::KEYASCII_PAGEUP;
    if (isPageKey && (isHeld_('t') || isHeld_('T'))) {
        if (isUp)
            selectNextCustomObjectType_(nbObjectTypes);
        else
            selectPreviousCustomObjectType_();
        return;
    }
    if (isPageKey && isHeld_(KeyboardManager::KEYASCII_F3)) {
        if (isUp)
            selectNextCubeType_();
        else
            selectPreviousCubeType_();
        return;
    }
    Index3 const direction = getDirectionModifierFromDirectionKey_(key);
    if (!isHeld_(KeyboardManager::KEYASCII_F2)) {
        cursorPosition += direction;
        return;
    }
    // With F2 held, the cursor jumps half a region per key. For a 30-cube region a step of 1
    // becomes 15 and -1 becomes -15; for 31 cubes, 15.5 is cut to 15.
    float const regionCubes = float(indexedWorld->getCubesSizeOneRegion());
    for (unsigned int i = 0; i < 3; ++i)
        cursorPosition[i] += int(float(int(float(direction[i]) * regionCubes)) * 0.5f);
}

// ============================================================================
// Commands shared by keys and menus
// ============================================================================

void Editor3D::selectPreviousCubeType_()
{
    if (currentCubeType > 0)
        currentCubeType--;
}

void Editor3D::selectNextCubeType_()
{
    // With no types, the limit is -1, so the selection stays at 0.
    if (currentCubeType < indexedWorld->getNbCubeType() - 1)
        currentCubeType++;
}

void Editor3D::selectPreviousCustomObjectType_()
{
    if (currentCustomObjectType > 0)
        currentCustomObjectType--;
}

void Editor3D::selectNextCustomObjectType_(int nbObjectTypes)
{
    // Keeps the object type below the count the caller passes in, so it stops at nbObjectTypes -
    // 1.
    if (currentCustomObjectType < nbObjectTypes - 1)
        currentCustomObjectType++;
}

void Editor3D::selectTypeBeforeLast_()
{
    // With no type left, no zone may be asked for with a negative id.
    currentCubeType = std::max(0, indexedWorld->getNbCubeType() - 2);
}

void Editor3D::removeLastCubeType_()
{
    // Selects before removing, using the count before removal: with 3 types, index 1 is chosen,
    // which becomes the last type once the third is removed.
    selectTypeBeforeLast_();
    if (indexedWorld->getNbCubeType() <= 0)
        return;
    indexedWorld->removeLastCubeType();
}

void Editor3D::loadWorld_()
{
    indexedWorld->clearAndLoadWorldFromFile(WORLD_FILENAME);
    // The selection goes back to the first type once the world has been replaced from the file.
    currentCubeType = 0;
}

// Ignored while a dialog is already open, and modifying needs at least one type. Every answer is
// stored again at its step before the commit at step 10, so earlier answers are never reused.
void Editor3D::openCubeTypeDialog_(bool modify)
{
    if (creationStep != 0)
        return;
    if (modify && indexedWorld->getNbCubeType() < 1)
        return;
    isModifyingCubeType = modify;
    editText.eraseText();
    creationStep = 1;
}

// ============================================================================
// Cube-type dialog
// ============================================================================

void Editor3D::injectKeyEventCubeTypeDialog_(unsigned char key)
{
    // Escape at any step closes the dialog, and nothing is added or changed.
    if (key == KeyboardManager::KEYASCII_ESCAPE) {
        creationStep = 0;
        return;
    }
    unsigned char const lowered = static_cast<unsigned char>(std::tolower(key));
    bool const isAnswer = lowered == 'y' || lowered == 'n';
    if (creationStep >= 1 && creationStep <= 6) {
        if (key == KeyboardManager::KEYASCII_ENTER) {
            // Enter stores the field for the current face: step 3 writes textureNames[2], the
            // front texture.
            textureNames[creationStep - 1] = editText.getText();
            creationStep++;
        } else {
            editText.injectKeyEvent(key);
        }
    } else if (creationStep >= 7 && creationStep <= 9) {
        // Keys other than y or n are ignored at the yes/no steps. Step 8, for example, writes
        // textureRepeat[1], the y axis.
        if (isAnswer) {
            textureRepeat[creationStep - 7] = lowered == 'y';
            creationStep++;
        }
    } else if (creationStep == 10) {
        if (isAnswer) {
            isCollidable = lowered == 'y';
            // Step 10 is the last one: its answer finishes the dialog through the commit.
            commitCubeTypeDialog_();
        }
    } else {
        ASSERT_ALWAYS(false);
    }
}

// Checks the six names in face order and reports only the first problem, or returns an empty
// string when every picture exists and loads.
std::string Editor3D::findTextureProblem_() const
{
    for (std::string const& name : textureNames) {
        if (!CubeType::isTextureNameAllowed(name) ||
            !FileManager::fileExists(CubeType::DIRECTORY_TEXTURES + name))
            return "missing file : " + name;
        // The plain picture, then the shadowed one: the order the type loads them.
        for (std::string const* folder :
             {&CubeType::DIRECTORY_TEXTURES, &CubeType::DIRECTORY_SHADOWED_TEXTURES}) {
            std::string const path = *folder + name;
            if (!FileManager::fileExists(path))
                return "missing file : " + path;
            if (!ImageLoader::canLoadImage(path.c_str()))
                return "unreadable picture : " + path;
        }
    }
    return "";
}

void Editor3D::commitCubeTypeDialog_()
{
    // The dialog closes before any check, so it closes even when the commit fails.
    creationStep = 0;
    // A picture the loader can't read would end the game at the next draw.
    std::string const problem = findTextureProblem_();
    // Counted before any type is added, so it bounds only the modify path.
    int const nbCubeTypes = indexedWorld->getNbCubeType();
    if (!isModifyingCubeType) {
        if (!problem.empty()) {
            std::cout << "Could not create new cube aggregate type, " << problem << std::endl;
            return;
        }
        indexedWorld->addCubeType(textureNames[0], textureNames[1], textureNames[2],
                                  textureNames[3], textureNames[4], textureNames[5],
                                  textureRepeat, isCollidable);
        // A new type is appended and becomes the selection.
        currentCubeType = indexedWorld->getNbCubeType() - 1;
        return;
    }
    // The menus stay usable while the dialog is open: the type current now
    // is changed, and there may be none.
    if (currentCubeType < 0 || currentCubeType >= nbCubeTypes) {
        std::cout << "Could not modify cube aggregate type, the type no longer exists"
                  << std::endl;
        return;
    }
    if (!problem.empty()) {
        std::cout << "Could not modify cube aggregate type, " << problem << std::endl;
        return;
    }
    indexedWorld->getCubeType(currentCubeType)
        ->modifyCubeType(textureNames, textureRepeat, isCollidable);
    // Region batches hold the textures the modification just freed.
    indexedWorld->resetStaticData();
}

void Editor3D::drawCubeTypeDialog_(Font const& font)
{
    int const lineHeight = font.getHeight();
    // Used to put the prompt 30 pixels above the bottom of the view.
    int const viewHeight = deviceManager->getScene2D()->getOrtho2DSize().y();
    deviceManager->setColor(colorText);
    int y = 0;
    // Draws one finished line per answered step with its answer, then the label of the current
    // step. Step 10's answer never shows, because that answer ends the dialog.
    for (int step = 1; step < creationStep; ++step) {
        y += lineHeight;
        Pos2 const after = font.drawText(Pos2(10, y), INFO_CUBE_TYPE_CREATION[step - 1], TEXT_SCALE);
        std::string const answer =
            step <= 6 ? textureNames[step - 1] : (textureRepeat[step - 7] ? "yes" : "no");
        font.drawText(after, answer.c_str(), TEXT_SCALE);
    }
    y += lineHeight;
    // Only called while creationStep is at least 1, so the label index lies in 0..9.
    Pos2 const end = font.drawText(Pos2(10, y), INFO_CUBE_TYPE_CREATION[creationStep - 1], TEXT_SCALE);
    char const* prompt;
    if (creationStep >= 1 && creationStep <= 6) {
        // The text field sits right after the label, so the name is typed on the label's line.
        editText.setPosition(end);
        editText.draw(1.0f);
        prompt = PROMPT_TEXTURE;
    } else if (creationStep >= 7 && creationStep <= 9) {
        prompt = PROMPT_REPEAT;
    } else if (creationStep == 10) {
        prompt = PROMPT_COLLIDABLE;
    } else {
        ASSERT_ALWAYS(false);
    }
    font.drawText(Pos2(10, viewHeight - 30), prompt, TEXT_SCALE);
}

// ============================================================================
// Box placement
// ============================================================================

bool Editor3D::addCubeZone(BasicVector<3u, int> const& a, BasicVector<3u, int> const& b,
                           int cubeType)
{
    // Sorting the corners lets any two opposite corners be given in any order.
    Index3 positionMin;
    Index3 positionMax;
    for (unsigned int i = 0; i < 3; ++i) {
        positionMin[i] = std::min(a[i], b[i]);
        positionMax[i] = std::max(a[i], b[i]);
    }
    ASSERT_ALWAYS(positionMin.x() != positionMax.x() && positionMin.y() != positionMax.y() &&
                  positionMin.z() != positionMax.z());
    // The cube world cannot handle a negative type id.
    if (cubeType < 0)
        return false;
    float const cubeSize = indexedWorld->getSizeOneCube();
    Point3 centre;
    Point3 size;
    for (unsigned int i = 0; i < 3; ++i) {
        // Corners are cube indices and the size is their difference. With cube size 1, corners
        // (0,0,0) and (2,1,3) give size (2,1,3) and centre (1,0.5,1.5).
        size[i] = float(int(float(positionMax[i] - positionMin[i]) * cubeSize));
        centre[i] = float(int(float(positionMin[i]) * cubeSize)) + size[i] * 0.5f;
    }
    return indexedWorld->addCubeZone(centre, size, cubeType);
}

// Splits a box at region borders so that each piece passed to addCubeZone lies in one region.
bool Editor3D::addCubeZoneWithRegionLimitCaretaking(BasicVector<3u, int> const& a,
                                                    BasicVector<3u, int> const& b, int cubeType)
{
    if (cubeType < 0)
        return false;
    int const regionCubes = indexedWorld->getCubesSizeOneRegion();
    Index3 positionMin;
    Index3 positionMax;
    Index3 minRegion;
    Index3 maxRegion;
    for (unsigned int i = 0; i < 3; ++i) {
        positionMin[i] = std::min(a[i], b[i]);
        positionMax[i] = std::max(a[i], b[i]);
        // floorf puts negative indices into the region below: with 30 cubes per region, index -1
        // falls in region -1, not 0.
        minRegion[i] = int(floorf(float(positionMin[i]) / float(regionCubes)));
        maxRegion[i] = int(floorf(float(positionMax[i]) / float(regionCubes)));
    }
    // A box inside one region is placed whole.
    if (minRegion == maxRegion)
        return addCubeZone(positionMin, positionMax, cubeType);

    Index3 region;
    for (region.x() = minRegion.x(); region.x() <= maxRegion.x(); ++region.x())
        for (region.y() = minRegion.y(); region.y() <= maxRegion.y(); ++region.y())
            for (region.z() = minRegion.z(); region.z() <= maxRegion.z(); ++region.z()) {
                Index3 begin;
                Index3 end;
                for (unsigned int i = 0; i < 3; ++i) {
                    // Inner borders sit at multiples of the region size. With 30 cubes per region,
                    // x from 25 to 65 gives the pieces 25..30, 30..60 and 60..65.
                    begin[i] = region[i] == minRegion[i] ? positionMin[i] : regionCubes * region[i];
                    end[i] = region[i] == maxRegion[i] ? positionMax[i]
                                                       : regionCubes * (region[i] + 1);
                }
                // A larger corner lying on a region border leaves an empty
                // piece in the region after it.
                if (!differOnAllAxes(begin, end))
                    continue;
                // Stops at the first refused piece and returns false; pieces already placed stay
                // in the world.
                if (!addCubeZone(begin, end, cubeType))
                    return false;
            }
    return true;
}

// ============================================================================
// The script's single-box placement
// ============================================================================

bool Editor3D::createOnlyCube(BasicVector<3u, int> const& a, BasicVector<3u, int> const& b,
                              int cubeType)
{
    // Refuses a flat box here, before addCubeZone's assertion could see it.
    if (!differOnAllAxes(a, b))
        return false;
    return addCubeZoneWithRegionLimitCaretaking(a, b, cubeType);
}

// Only one box at a time: a second start is refused while one is in progress. Both corners begin
// at the cube that holds the given position.
bool Editor3D::startOnlyCubeCreation(BasicVector<3u, float> const& position)
{
    if (managingOnlyCube)
        return false;
    managingOnlyCube = true;
    onlyCubeConfirmed = false;
    onlyCubeFixedCorner = getCubeZoneIndexFromReal(position);
    onlyCubeMovingCorner = onlyCubeFixedCorner;
    return true;
}

// Returns true to say the key was used while a box is in progress. Keys that are not direction
// keys add a zero step.
bool Editor3D::injectKeyEventOnlyCube(unsigned char key)
{
    if (!managingOnlyCube)
        return false;
    onlyCubeMovingCorner += getDirectionModifierFromDirectionKey_(key);
    if (key == KEY_SPACE)
        onlyCubeConfirmed = true;
    return true;
}

bool Editor3D::injectMouseEventOnlyCube(MouseEvent const& event)
{
    if (!managingOnlyCube)
        return false;
    if (event.kind == GLManager::MOUSE_DRAG || event.kind == GLManager::MOUSE_MOVE)
        deviceManager->getScene3D()->injectMouseMotionForCameraAngle(event.position, true);
    return true;
}

// Must be polled after startOnlyCubeCreation. It writes both corners on every call while a box is
// in progress, so the caller sees the current pair, and returns true only once after space
// confirms, which also ends the mode.
bool Editor3D::manageOnlyCubeCreation(BasicVector<3u, int>& first, BasicVector<3u, int>& second)
{
    if (!managingOnlyCube)
        return false;
    first = onlyCubeFixedCorner;
    second = onlyCubeMovingCorner;
    if (!onlyCubeConfirmed)
        return false;
    managingOnlyCube = false;
    return true;
}

void Editor3D::drawOnlyCubeCreation() const
{
    if (managingOnlyCube)
        drawCornerBox_(onlyCubeMovingCorner, &onlyCubeFixedCorner);
}

// ============================================================================
// Camera and drawing
// ============================================================================

void Editor3D::updateCameraEditingMode()
{
    Scene3D* const scene3D = deviceManager->getScene3D();
    if (deviceManager->getMouseButton(GLManager::MOUSE_LEFT_BUTTON)) {
        // The same quadrant steers the arrow keys, so moving the cursor follows the way the view
        // faces.
        cameraQuadrant = getQuadrantFromCameraYaw(scene3D->camera.getAngleY());
        cameraAngle.y() = float(cameraQuadrant * 90 + 180);
    } else {
        scene3D->setSlowlyCameraAngle(
            Point3(0.0f - cameraAngle.x(), 0.0f - cameraAngle.y(), 0.0f - cameraAngle.z()));
    }
    // Runs in both modes, so the camera always looks at the cursor from cameraDistance.
    scene3D->updateCameraLookAtMode(getCursorPoint_(), cameraDistance);
}

// Draws red wireframe markers a quarter of a cube wide at the moving corner and, when given, at
// the fixed corner, with the box between them centred on their midpoint.
void Editor3D::drawCornerBox_(BasicVector<3u, int> const& moving,
                              BasicVector<3u, int> const* fixed) const
{
    Scene3D* const scene3D = deviceManager->getScene3D();
    Point3 const noRepeat(1.0f, 1.0f, 1.0f);
    Point3 const marker(cursorCubeSize, cursorCubeSize, cursorCubeSize);
    scene3D->setWireframeMode(true);
    scene3D->pushPosition();
    // The colour and position are restored afterward, but wireframe mode is always left off rather
    // than restored.
    BasicVector<4u, unsigned char> const keptColor = deviceManager->getColor();
    deviceManager->setColor(colorRed);

    Point3 const movingPoint = getRealFromCubeZoneIndex(moving);
    scene3D->setPosition(movingPoint);
    scene3D->drawCube(marker, nullptr, noRepeat, false);
    if (fixed) {
        Point3 const fixedPoint = getRealFromCubeZoneIndex(*fixed);
        scene3D->setPosition(fixedPoint);
        scene3D->drawCube(marker, nullptr, noRepeat, false);
        scene3D->setPosition((fixedPoint + movingPoint) * 0.5f);
        scene3D->drawCube(getRealFromCubeZoneIndex(*fixed - moving), nullptr, noRepeat, false);
    }

    deviceManager->setColor(keptColor);
    scene3D->popPosition();
    scene3D->setWireframeMode(false);
}

void Editor3D::drawEditor3D() const
{
    // The selection box is drawn only between the two presses of space.
    drawCornerBox_(cursorPosition, isSelecting ? &selectionStart : nullptr);
}

void Editor3D::drawEditor2D(Font const& font, int nbObjectTypes)
{
    Scene2D* const scene2D = deviceManager->getScene2D();
    Pos2 const view = scene2D->getOrtho2DSize();
    BasicVector<4u, unsigned char> const keptColor = deviceManager->getColor();

    deviceManager->setColor(128, 0, 0, 0);
    scene2D->drawRectangle(Pos2(view.x() - MENU_TAB_WIDTH, 0), Pos2(view.x(), MENU_TAB_HEIGHT),
                           true);
    deviceManager->setColor(colorWhite);
    font.drawText(Pos2(view.x() - MENU_TAB_WIDTH, 0), "Menu", TEXT_SCALE);

    // Boxes draw in list order, so the newest is drawn last, on top. manageEditorBoxes_ asks boxes
    // in the reverse order to match.
    for (EditorBox* box : editorBoxes)
        box->draw(font);

    // While the dialog is open, it replaces both counters and the face pictures.
    if (creationStep >= 1) {
        drawCubeTypeDialog_(font);
        deviceManager->setColor(keptColor);
        return;
    }

    deviceManager->setColor(colorText);
    // The object counter shows the zero-based index, while the cube counter below shows one-based
    // numbers.
    std::string const objectCounter =
        std::to_string(currentCustomObjectType) + " / " + std::to_string(nbObjectTypes);
    font.drawText(Pos2(10, view.y() - 50), objectCounter.c_str(), TEXT_SCALE);

    int const nbCubeTypes = indexedWorld->getNbCubeType();
    if (nbCubeTypes > 0) {
        ASSERT_ALWAYS(currentCubeType >= 0 && currentCubeType < indexedWorld->getNbCubeType());
        // Read directly: looking a type up would count it as used and keep
        // its textures.
        for (CubeType* type : cubeTypeManagerInstance->cubeTypes)
            type->isSelectedInEditor = false;
        CubeType* const current = indexedWorld->getCubeType(currentCubeType);
        deviceManager->setColor(colorWhite);
        // Loaded before its face sprites are read below.
        current->loadIfNeeded();
        current->isSelectedInEditor = true;
        for (int face = 0; face < 6; ++face) {
            Sprite* const picture = current->textureFace[face];
            picture->setSizeDelimiters(Pos2(FACE_PICTURE_SIZE, FACE_PICTURE_SIZE));
            // The six faces are stacked at y 60, 120 and so on up to 360.
            picture->setPosition(Pos2(10, 60 + 60 * face));
            picture->draw();
        }
        deviceManager->setColor(colorText);
        std::string const typeCounter =
            std::to_string(currentCubeType + 1) + " / " + std::to_string(nbCubeTypes);
        font.drawText(Pos2(10, 10), typeCounter.c_str(), TEXT_SCALE);
    }
    deviceManager->setColor(keptColor);
}

// ============================================================================
// Mouse and menu boxes
// ============================================================================

struct Editor3D::MenuBox {
    // Matched exactly against box titles by findMenuBox_, so a box shows only what its title finds
    // here.
    char const* title;
    // One button per entry in this order, and the clicked button's index picks the entry back.
    std::vector<MenuEntry> entries;
    // Adds what the entries cannot list (pictures, buttons made from the
    // world); may be null.
    void (Editor3D::*fill)(EditorBox* box);
    // Run for every button of a box whose buttons are made by fill.
    MenuAction anyButton;
};

// Entry order sets button indices. In "Generate landscapes", index % 6 gives the region type (0
// flat, 1 to 4 hillsides, 5 the whole world) and indices 6 and up add random cubes, so index 8 is
// hillside 2 with random cubes. "Select a cube type" sends every button to one action, which reads
// the index as a type index.
Editor3D::MenuBox const Editor3D::MENU_BOXES[] = {
    {"Menu",
     {{"Help", "Help", nullptr},
      {"Cube aggregate types", "Cube aggregate types", nullptr},
      {"Script object types", "Script object types", nullptr},
      {"Generate landscapes", "Generate landscapes", nullptr},
      {"Delete cubes and objects", "Delete cubes and objects", nullptr},
      {"Shadows calculation", "Shadows calculation", nullptr},
      {"Save and load", "Save and load", nullptr}},
     nullptr, nullptr},
    {"Help", {}, &Editor3D::fillHelpBox_, nullptr},
    {"Cube aggregate types",
     {{"Select a cube type", "Select a cube type", nullptr},
      {"Previous cube type [F3+PgUp]", nullptr, &Editor3D::menuPreviousCubeType_},
      {"Next cube type [F3+PgDown]", nullptr, &Editor3D::menuNextCubeType_},
      {"Remove last cube type [F3+r]", nullptr, &Editor3D::menuRemoveLastCubeType_},
      {"Modify current cube type [F3+m]", nullptr, &Editor3D::menuModifyCubeType_},
      {"Add a new cube type [F3+q]", nullptr, &Editor3D::menuNewCubeType_}},
     nullptr, nullptr},
    {"Select a cube type", {}, &Editor3D::fillSelectCubeTypeBox_, &Editor3D::menuSelectCubeType_},
    {"Script object types",
     {{"Previous script object type [t+PgUp]", nullptr, &Editor3D::menuPreviousCustomObjectType_},
      {"Next script object type [t+PgDown]", nullptr, &Editor3D::menuNextCustomObjectType_}},
     nullptr, nullptr},
    {"Delete cubes and objects",
     {{"Delete cube or object below cursor [del]", nullptr, &Editor3D::menuRemoveElement_},
      {"Delete the nearest cube or object in region [d]", nullptr,
       &Editor3D::menuRemoveNearestElement_},
      {"Clear all cubes and objects in current region [F2+d]", nullptr,
       &Editor3D::menuClearRegion_},
      {"Clear all cubes and objects in all regions [F2+del]", nullptr, &Editor3D::menuClearAll_}},
     nullptr, nullptr},
    {"Shadows calculation",
     {{"calculate shadows current region [h]", nullptr, &Editor3D::menuShadowsOneRegion_},
      {"calculate shadows all regions [F2+h]", nullptr, &Editor3D::menuShadowsAll_}},
     nullptr, nullptr},
    {"Save and load",
     {{"Save world into world.dat [s]", nullptr, &Editor3D::menuSave_},
      {"Load world from world.dat [l]", nullptr, &Editor3D::menuLoad_}},
     nullptr, nullptr},
    {"Generate landscapes",
     {{"One region (30x30x30 cubes) [g]", nullptr, &Editor3D::menuGenerateRegion_},
      {"One region hillside 1 [Shift+1+g]", nullptr, &Editor3D::menuGenerateRegion_},
      {"One region hillside 2 [Shift+2+g]", nullptr, &Editor3D::menuGenerateRegion_},
      {"One region hillside 3 [Shift+3+g]", nullptr, &Editor3D::menuGenerateRegion_},
      {"One region hillside 4 [Shift+4+g]", nullptr, &Editor3D::menuGenerateRegion_},
      {"10x10x10 regions, using 'world_heightmap.png' [F2+g]", nullptr,
       &Editor3D::menuGenerateWorld_},
      {"One region with random cubes", nullptr, &Editor3D::menuGenerateRegion_},
      {"One region hillside 1 with random cubes", nullptr, &Editor3D::menuGenerateRegion_},
      {"One region hillside 2 with random cubes", nullptr, &Editor3D::menuGenerateRegion_},
      {"One region hillside 3 with random cubes", nullptr, &Editor3D::menuGenerateRegion_},
      {"One region hillside 4 with random cubes", nullptr, &Editor3D::menuGenerateRegion_},
      {"10x10x10 regions, using 'world_heightmap.png' with random cubes", nullptr,
       &Editor3D::menuGenerateWorld_}},
     nullptr, nullptr},
    {"Missing heightmap file!", {{"Ok", nullptr, &Editor3D::menuCloseClicked_}}, nullptr, nullptr},
};

void Editor3D::injectMouseEvent(MouseEvent const& event, int nbObjectTypes)
{
    bool const isDown = event.kind == GLManager::MOUSE_BUTTON_DOWN;
    // Wheel up moves the camera closer and wheel down moves it away, staying within 0 to
    // CAMERA_DISTANCE_MAX in steps of 15.
    if (isDown && event.button == GLManager::MOUSE_WHEEL_UP && cameraDistance > 0.0f)
        cameraDistance -= CAMERA_DISTANCE_STEP;
    if (isDown && event.button == GLManager::MOUSE_WHEEL_DOWN &&
        cameraDistance < CAMERA_DISTANCE_MAX)
        cameraDistance += CAMERA_DISTANCE_STEP;
    if (event.kind == GLManager::MOUSE_DRAG || event.kind == GLManager::MOUSE_MOVE)
        deviceManager->getScene3D()->injectMouseMotionForCameraAngle(
            event.position, deviceManager->getMouseButton(GLManager::MOUSE_LEFT_BUTTON));

    int const viewWidth = deviceManager->getScene2D()->getOrtho2DSize().x();
    // Each click on the tab opens another Menu box, and the boxes then get the same click, the new
    // box first.
    if (isDown && event.position.x() > viewWidth - MENU_TAB_WIDTH &&
        event.position.y() < MENU_TAB_HEIGHT)
        openBox_("Menu", nullptr);

    manageEditorBoxes_(event, nbObjectTypes);
}

void Editor3D::manageEditorBoxes_(MouseEvent const& event, int nbObjectTypes)
{
    // Newest box first: the first box that claims the event ends the loop. Actions may open or
    // close boxes, so nothing goes on after one runs.
    for (auto it = editorBoxes.rbegin(); it != editorBoxes.rend(); ++it) {
        EditorBox* const box = *it;
        int const answer = box->manageAndGetButton(event);
        // The box is deleted here, so the loop returns at once rather than use the iterator again.
        if (answer == EditorBox::CLOSE_ME) {
            closeBox_(box);
            return;
        }
        if (answer == EditorBox::BEING_DRAGGED)
            return;
        if (answer == EditorBox::NOT_FOR_ME)
            continue;
        MenuBox const* const menu = findMenuBox_(box->getTitle());
        if (!menu)
            return;
        if (menu->anyButton) {
            (this->*menu->anyButton)(box, answer, nbObjectTypes);
        } else if (answer < int(menu->entries.size())) {
            MenuEntry const& entry = menu->entries[size_t(answer)];
            if (entry.opens)
                openBox_(entry.opens, box);
            else
                (this->*entry.action)(box, answer, nbObjectTypes);
        }
        return;
    }
}

Editor3D::MenuBox const* Editor3D::findMenuBox_(std::string const& title)
{
    for (MenuBox const& menu : MENU_BOXES)
        if (title == menu.title)
            return &menu;
    return nullptr;
}

// An unknown title opens nothing and leaves the clicked box open. Otherwise the new box goes on
// top and the clicked box is closed, so a submenu replaces the box whose button opened it.
EditorBox* Editor3D::openBox_(std::string const& title, EditorBox* clicked)
{
    MenuBox const* const menu = findMenuBox_(title);
    if (!menu)
        return nullptr;
    EditorBox* const box = new EditorBox(title, clicked);
    for (MenuEntry const& entry : menu->entries)
        box->addButton(entry.label);
    if (menu->fill)
        (this->*menu->fill)(box);
    editorBoxes.push_back(box);
    if (clicked)
        closeBox_(clicked);
    return box;
}

// The pointer is invalid afterward, so callers return at once.
void Editor3D::closeBox_(EditorBox* box)
{
    editorBoxes.remove(box);
    delete box;
}

void Editor3D::fillHelpBox_(EditorBox* box)
{
    box->setBoxPicture("menus/editor_box.png");
}

// Button j, labelled j + 1, stands for type j, which is the index menuSelectCubeType_ receives.
// The top face's picture is shown only when its name is allowed.
void Editor3D::fillSelectCubeTypeBox_(EditorBox* box)
{
    int const nbCubeTypes = indexedWorld->getNbCubeType();
    for (int j = 0; j < nbCubeTypes; ++j) {
        std::string const& top = indexedWorld->getCubeType(j)->textureFaceName[0];
        if (CubeType::isTextureNameAllowed(top))
            box->addButton(std::to_string(j + 1), CubeType::DIRECTORY_TEXTURES + top);
        else
            box->addButton(std::to_string(j + 1));
    }
}

void Editor3D::menuPreviousCubeType_(EditorBox*, int, int)
{
    selectPreviousCubeType_();
}

void Editor3D::menuNextCubeType_(EditorBox*, int, int)
{
    selectNextCubeType_();
}

void Editor3D::menuRemoveLastCubeType_(EditorBox*, int, int)
{
    removeLastCubeType_();
}

void Editor3D::menuModifyCubeType_(EditorBox*, int, int)
{
    openCubeTypeDialog_(true);
}

void Editor3D::menuNewCubeType_(EditorBox*, int, int)
{
    openCubeTypeDialog_(false);
}

void Editor3D::menuSelectCubeType_(EditorBox*, int button, int)
{
    // The box may list types removed since it opened.
    if (button < indexedWorld->getNbCubeType())
        currentCubeType = button;
}

void Editor3D::menuPreviousCustomObjectType_(EditorBox*, int, int)
{
    selectPreviousCustomObjectType_();
}

void Editor3D::menuNextCustomObjectType_(EditorBox*, int, int nbObjectTypes)
{
    selectNextCustomObjectType_(nbObjectTypes);
}

void Editor3D::menuRemoveElement_(EditorBox*, int, int)
{
    indexedWorld->removeElement(getCursorPoint_());
}

void Editor3D::menuRemoveNearestElement_(EditorBox*, int, int)
{
    indexedWorld->removeNearestElementInRegion(getCursorPoint_());
}

void Editor3D::menuClearRegion_(EditorBox*, int, int)
{
    indexedWorld->clearRegion(getCursorPoint_());
}

void Editor3D::menuClearAll_(EditorBox*, int, int)
{
    indexedWorld->clearAll();
}

void Editor3D::menuShadowsOneRegion_(EditorBox*, int, int)
{
    indexedWorld->calculateStaticShadowsOneRegion(getCursorPoint_());
}

void Editor3D::menuShadowsAll_(EditorBox*, int, int)
{
    indexedWorld->calculateStaticShadowsAll();
}

void Editor3D::menuSave_(EditorBox*, int, int)
{
    indexedWorld->saveWorldToFile(WORLD_FILENAME);
}

void Editor3D::menuLoad_(EditorBox*, int, int)
{
    loadWorld_();
}

void Editor3D::menuCloseClicked_(EditorBox* clicked, int, int)
{
    closeBox_(clicked);
}

void Editor3D::menuGenerateRegion_(EditorBox*, int button, int)
{
    // Example: button 8 gives type 8 % 6 = 2, hillside 2, with random cubes because 8 >= 6.
    generateRegion_(button % GENERATE_ENTRIES_WITHOUT_RANDOM,
                    button >= GENERATE_ENTRIES_WITHOUT_RANDOM);
}

void Editor3D::menuGenerateWorld_(EditorBox* clicked, int button, int)
{
    // Button 5 generates without random cubes and button 11 with them. On failure, the notice
    // replaces the generate box, and its Ok button closes the notice.
    if (!generateWorld_(button >= GENERATE_ENTRIES_WITHOUT_RANDOM))
        openBox_("Missing heightmap file!", clicked);
}

// ============================================================================
// Landscape generators at the cursor: bodies of the current type, tops of
// the next one
// ============================================================================

void Editor3D::generateRegion_(int type, bool randomCubes)
{
    Editor3DWorldGeneration::generateRandom(cursorPosition, type,
                                            indexedWorld->getCubesSizeOneRegion(), this,
                                            currentCubeType, currentCubeType + 1, randomCubes);
}

bool Editor3D::generateWorld_(bool randomCubes)
{
    return Editor3DWorldGeneration::generateRandomFullWorld(
        cursorPosition, indexedWorld->getCubesSizeOneRegion(), this, currentCubeType,
        currentCubeType + 1, randomCubes);
}
