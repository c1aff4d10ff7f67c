/*
 * Drives the 3D cube-world editor end to end on a real GL device. Each test writes face pictures
 * and a small world file into a working folder, loads the file into an IndexedWorld and builds an
 * Editor3D on it. It then feeds keys, clicks and camera turns through the editor's inject methods.
 * Results are read from the editor's getters, from captured stdout, from pixels read back after
 * drawing, and from the world saved to a second file and decoded with the WorldFile codec. SetUp
 * must run before openWorld, and openWorld before any helper that touches the editor or world. The
 * device keyboard manager's held-key table is shared by every helper: a flag set by hold stays set
 * until released, and the editor reads it while a key is injected.
 */
#include "../kelvane_src/FontFixtures.h"
#include "Colors.h"
#include "CubeFixtures.h"
#include "CubeTypeManager.h"
#include "DeviceManager.h"
#include "Editor3D.h"
#include "FailingFileCalls.h"
#include "EditorBox.h"
#include "IndexedWorld.h"
#include "KeyboardManager.h"
#include "ManualTimeSource.h"
#include "Scene2D.h"
#include "Scene3D.h"
#include "ScriptFixtures.h"
#include "WorldFile.h"
#include "WorldFileFixtures.h"
#include "WorldIndexator.h"
#include "CubeZone.h"
#include "CustomObject.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Every test builds the one cube world of its process: run them one per
// process, as ctest does.

namespace {

// Integer cube coordinates: the cursor, selection corners and region indices. In world positions
// one cube spans 10 units, so cursor (2, 3, 4) lies at (20, 30, 40).
typedef BasicVector<3u, int> I3;
// World positions in units, as stored for box centres and sizes and for object positions.
typedef BasicVector<3u, float> P3;
typedef BasicVector<2u, int> I2;

using testsupport::Rgb;

// KEY_F2 and KEY_F3 index the keyboard manager's held-key table through hold. The unsigned char
// codes below are the values injectKeyEvent receives for the special keys.
int const KEY_F2 = KeyboardManager::KEYASCII_F2;
int const KEY_F3 = KeyboardManager::KEYASCII_F3;
unsigned char const UP = KeyboardManager::KEYASCII_UP;
unsigned char const DOWN = KeyboardManager::KEYASCII_DOWN;
unsigned char const LEFT = KeyboardManager::KEYASCII_LEFT;
unsigned char const RIGHT = KeyboardManager::KEYASCII_RIGHT;
unsigned char const PAGE_UP = KeyboardManager::KEYASCII_PAGEUP;
unsigned char const PAGE_DOWN = KeyboardManager::KEYASCII_PAGEDOWN;
unsigned char const ENTER = KeyboardManager::KEYASCII_ENTER;
unsigned char const ESCAPE = KeyboardManager::KEYASCII_ESCAPE;
unsigned char const DEL = KeyboardManager::KEYASCII_DEL;

Rgb const FACE_A(200, 40, 40);
Rgb const FACE_B(40, 200, 40);
Rgb const HELP_PICTURE(40, 40, 200);

// One box as read back from a saved file. region is the table start plus the loop position at
// which it was read; centre and size are in world units.
struct SavedBox {
    I3 region;
    P3 centre;
    P3 size;
    int type;
};

// One script object as read back: its world position and its object type index.
struct SavedObject {
    P3 position;
    int type;
};

// What a saved world file holds, read back with the file's codec.
struct SavedWorld {
    // The whole file, for byte-for-byte comparisons between a save, a reload and a second save.
    std::string bytes;
    // The top face name of each cube type, in file order.
    std::vector<std::string> topNames;
    std::vector<SavedBox> boxes;
    std::vector<SavedObject> objects;
};

// Reads the file twice: once whole for bytes, and once through the WorldFile readers in file
// order. The order is header, type count, each type record, the table header, then the boxes and
// objects of every region.
SavedWorld readSavedWorld(std::string const& path)
{
    SavedWorld saved;
    saved.bytes = testsupport::readFile(path);
    FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(nullptr, file);
    // When the file cannot be opened, only bytes is filled, so the callers' size assertions fail
    // instead of the reads running on a null file.
    if (!file)
        return saved;
    WorldFile::Header header;
    WorldFile::readHeader(file, header);
    EXPECT_TRUE(WorldFile::isHeaderValid(header));
    // The type count read here bounds the loop that reads each type record, so topNames has one
    // entry per stored type.
    int const nbTypes = WorldFile::readCount(file);
    for (int i = 0; i < nbTypes; ++i) {
        CubeTypeRecord record;
        WorldFile::readCubeType(file, record);
        saved.topNames.push_back(record.textureFaceName[0]);
    }
    I3 start;
    I3 size;
    // start is the lowest region index of the table and size its extent in regions per axis.
    WorldFile::readTableHeader(file, start, size);
    // The nesting, x outside and z inside, must match the order in which the file stores regions,
    // or boxes would be tagged with the wrong region. With start (-1, -1, -1), position (1, 0, 1)
    // gives region (0, -1, 0).
    for (int x = 0; x < size.x(); ++x)
        for (int y = 0; y < size.y(); ++y)
            for (int z = 0; z < size.z(); ++z) {
                std::vector<CubeZone> boxes;
                std::vector<CustomObject> objects;
                // One counter is shared by the box and object reads of the region; its value is
                // not checked.
                int skipped = 0;
                // Within a region the boxes come before the objects, so the two reads must stay in
                // this order.
                WorldFile::readBoxes(file, boxes, skipped);
                WorldFile::readObjects(file, objects, skipped);
                for (CubeZone const& box : boxes)
                    saved.boxes.push_back({start + I3(x, y, z), box.position, box.size, box.cubeTypeId});
                for (CustomObject const& object : objects)
                    saved.objects.push_back({object.position, object.typeId});
            }
    std::fclose(file);
    return saved;
}

// A world file whose types all show one picture on every face.
std::string worldWithTypes(std::vector<std::string> const& pictures)
{
    // Builds a file for a table of 2 x 2 x 2 regions starting at region -1 on each axis. From the
    // cutting test, region -1 spans cubes -32 to -1 and region 0 spans cubes 0 to 31. The eight
    // empty entries match the 2 x 2 x 2 = 8 regions the table header announces.
    std::string bytes = worldbytes::header(int(pictures.size()));
    for (std::string const& picture : pictures)
        bytes += worldbytes::cubeType(picture, true);
    bytes += worldbytes::table(I3(-1, -1, -1), I3(2, 2, 2));
    for (int i = 0; i < 8; ++i)
        bytes += worldbytes::emptyEntry();
    return bytes;
}

// A mouse event at a screen point. button is a GLManager button constant or -1, and kind is one of
// the GLManager event kinds.
MouseEvent mouse(int x, int y, int button, int kind)
{
    return MouseEvent{I2(x, y), button, kind};
}

// The device, a working folder with two face pictures, the test font, and
// the world loaded from a "world.dat" holding the types given.
class EditorTest : public testing::Test {
protected:
    // Runs before each test, so every test starts with the same pictures, a cleared keyboard and
    // no world. The world and editor are made later by openWorld.
    void SetUp() override
    {
        // A death test in the threadsafe style re-runs the test binary in the child. The child
        // therefore builds its own device rather than forking a process that holds an open GL
        // window.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A title of its own, so that xdotool finds this test's window.
        testsupport::openTestDevice(std::string("editor ") +
                                    testing::UnitTest::GetInstance()->current_test_info()->name());
        // Made before any picture is written, since every file below is named by a relative path.
        folder = std::make_unique<cubefixtures::CubeFolder>();
        font.reset(fixtures::openStandardFont(4));
        cubefixtures::writeFlatPicture("water.png", Rgb(0, 0, 255));
        std::filesystem::create_directories("menus");
        // The help box shows this picture; a later test finds HELP_PICTURE's colour under the
        // box's title bar.
        cubefixtures::writeFlatPicture("menus/editor_box.png", HELP_PICTURE);
        // The dialog tests type a.png and b.png. FACE_A and FACE_B are the colours the overlay
        // test looks for on the drawn top face.
        cubefixtures::writeFacePictures("a.png", FACE_A, Rgb(10, 10, 10));
        cubefixtures::writeFacePictures("b.png", FACE_B, Rgb(10, 10, 10));
        // Clears every held flag, so a key left held by an earlier test in the same process cannot
        // turn page keys or removal keys into F2, F3 or 't' commands.
        for (int code = 0; code < KeyboardManager::NB_KEY_CODES; ++code)
            deviceManager->getKeyboardManager()->keyStates[code] = false;
    }

    void TearDown() override
    {
        // A test that stops with the left button still down in the device would leave camera
        // turning on. The up event is sent through the same GLUT callback that pressed it.
        if (deviceManager->getMouseButton(GLManager::MOUSE_LEFT_BUTTON))
            mouseFunc(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0);
        // The editor was given the world and the world was given the font, so they are destroyed
        // in the reverse order of creation, with the folder last.
        editor.reset();
        world.reset();
        font.reset();
        folder.reset();
    }

    void openWorld(std::vector<std::string> const& pictures)
    {
        // world.dat is also the file that the save and load keys and buttons write and read.
        testsupport::writeFile("world.dat", worldWithTypes(pictures));
        world = std::make_unique<IndexedWorld>(font.get(), "world.dat", nullptr);
        // The editor is made after the world, from the same font and the world pointer; every test
        // helper below needs both.
        editor = std::make_unique<Editor3D>(*font, world.get());
    }

    // count types that all use a.png, so cube type indices run from 0 to count - 1; 0 gives a
    // world with no type at all.
    void openWorldWithTypes(int count) { openWorld(std::vector<std::string>(size_t(count), "a.png")); }

    // nbObjectTypes is the number of script object types the editor is told exist. With the
    // default 0, no object type can be chosen or added.
    void press(unsigned char key, int nbObjectTypes = 0) { editor->injectKeyEvent(key, nbObjectTypes); }
    // Each character becomes its own key event, so typing "b.png" injects five keys in order.
    void press(std::string const& keys, int nbObjectTypes = 0)
    {
        for (char key : keys)
            press(static_cast<unsigned char>(key), nbObjectTypes);
    }
    void repeat(unsigned char key, int times)
    {
        for (int i = 0; i < times; ++i)
            press(key);
    }
    // Sets or clears the held flag that the editor reads at its next injected key. The flag stays
    // until cleared.
    void hold(int code, bool held = true) { deviceManager->getKeyboardManager()->keyStates[code] = held; }
    // Holds code for exactly one key press, so the modifier cannot leak into later presses.
    void pressHolding(int code, unsigned char key)
    {
        hold(code);
        press(key);
        hold(code, false);
    }
    // Sends down then up at the same point. Menu buttons act on the whole click, so a down alone
    // leaves a button pressed, as the pressed-button test shows.
    void click(int x, int y, int button = GLManager::MOUSE_LEFT_BUTTON, int nbObjectTypes = 0)
    {
        editor->injectMouseEvent(mouse(x, y, button, GLManager::MOUSE_BUTTON_DOWN), nbObjectTypes);
        editor->injectMouseEvent(mouse(x, y, button, GLManager::MOUSE_BUTTON_UP), nbObjectTypes);
    }
    // A click in the middle of a button of the top-most box.
    void clickButton(int index, int nbObjectTypes = 0)
    {
        // Buttons are 50 pixels apart, and button 0's middle lies 55 below the box top. For the
        // Menu box at (100, 50), button 1 is clicked at (120, 155).
        EditorBox const* box = editor->getEditorBoxes().back();
        click(box->getPosition().x() + 20, box->getPosition().y() + 55 + 50 * index,
              GLManager::MOUSE_LEFT_BUTTON, nbObjectTypes);
    }

    // Turns the camera to a yaw with the left button held, so that the
    // editor takes the quadrant from it.
    void turnCameraTo(float yaw)
    {
        // Goes through the GLUT callback so that the device sees the left button held; the editor
        // takes the camera's yaw only while it is.
        mouseFunc(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0);
        deviceManager->getScene3D()->camera.setAngleY(yaw);
        // Reads the yaw set just above into the editor's camera quadrant and resting angle before
        // the button is released.
        editor->updateCameraEditingMode();
        mouseFunc(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0);
    }

    // Saves to check.dat rather than world.dat, so world.dat stays the file that the 's' and 'l'
    // commands write and read.
    SavedWorld saved()
    {
        world->saveWorldToFile("check.dat");
        return readSavedWorld("check.dat");
    }

    // Face 0 is the top face; the dialog tests check it to see which picture a type was given.
    std::string typeTopName(int index) { return world->getCubeType(index)->textureFaceName[0]; }

    std::unique_ptr<cubefixtures::CubeFolder> folder;
    std::unique_ptr<Font> font;
    std::unique_ptr<IndexedWorld> world;
    std::unique_ptr<Editor3D> editor;
};

// The region is not compared; tests that care about cutting compare it themselves.
void expectBox(SavedBox const& box, P3 const& centre, P3 const& size, int type)
{
    EXPECT_EQ(centre, box.centre);
    EXPECT_EQ(size, box.size);
    EXPECT_EQ(type, box.type);
}

}

// ============================================================================
// Cursor, selection and key commands
// ============================================================================

TEST_F(EditorTest, SelectionAddsTheBoxUpToTheExclusiveSecondCorner)
{
    // One type, so that the selection has type 0 to fill. The camera starts in quadrant 0, where
    // the arrows map as the comments below show.
    openWorldWithTypes(1);
    press(' ');
    EXPECT_TRUE(editor->getIsSelecting());
    repeat(UP, 4);      // quadrant 0: z + 1
    repeat(LEFT, 2);    // x + 1
    repeat(PAGE_UP, 3); // y + 1
    // Each key moved one cube from the origin: 2 on x, 3 on y and 4 on z.
    EXPECT_EQ(I3(2, 3, 4), editor->getCursorPosition());
    press(' ');
    EXPECT_FALSE(editor->getIsSelecting());
    SavedWorld const world1 = saved();
    ASSERT_EQ(1u, world1.boxes.size());
    // The corners (0, 0, 0) and (2, 3, 4) cover cubes 0 to 1, 0 to 2 and 0 to 3. At 10 units a
    // cube, the box is 20 x 30 x 40 with centre (10, 15, 20).
    expectBox(world1.boxes[0], P3(10, 15, 20), P3(20, 30, 40), 0);

    // A flat selection adds nothing and still closes.
    press(' ');
    // The new selection runs from (2, 3, 4) to (1, 3, 4): y and z are equal, so it has no volume.
    // The editor adds nothing, unlike a direct addCubeZone with such corners, which ends the
    // program.
    press(RIGHT);
    press(' ');
    EXPECT_FALSE(editor->getIsSelecting());
    EXPECT_EQ(1u, saved().boxes.size());

    // The corners in the other order give the same zone.
    world->clearAll();
    // Corners given high first must be ordered by the editor before the box is built, giving the
    // same centre and size as above.
    editor->addCubeZone(I3(2, 3, 4), I3(0, 0, 0), 0);
    ASSERT_EQ(1u, saved().boxes.size());
    expectBox(saved().boxes[0], P3(10, 15, 20), P3(20, 30, 40), 0);
}

TEST_F(EditorTest, WithoutCubeTypesSpaceOpensNoSelectionAndNoTypeCanBeModified)
{
    // With no cube type, a selection would have no type to fill.
    openWorldWithTypes(0);
    press(' ');
    EXPECT_FALSE(editor->getIsSelecting());
    press(UP);
    press(' ');
    EXPECT_FALSE(editor->getIsSelecting());
    EXPECT_TRUE(saved().boxes.empty());

    // The dialog opens only with F3 held, and to modify only a type that exists.
    press("qQ");
    EXPECT_EQ(0, editor->getCreationStep());
    // With F3 held but no type, there is nothing to modify, so 'm' does not open the dialog.
    pressHolding(KEY_F3, 'm');
    EXPECT_EQ(0, editor->getCreationStep());
    // Adding a type needs no existing type, so F3 with 'q' opens the dialog at its first question.
    pressHolding(KEY_F3, 'q');
    EXPECT_EQ(1, editor->getCreationStep());
}

TEST_F(EditorTest, ArrowsFollowTheCameraQuadrantAndF2MovesHalfARegion)
{
    openWorldWithTypes(1);
    // step is the move of one unmodified press. The cases cover the four arrows in each of the
    // four quadrants, with page up and page down, which ignore the quadrant.
    struct Case {
        float yaw;
        int quadrant;
        unsigned char key;
        I3 step;
    } const cases[] = {
        {-180, 0, UP, I3(0, 0, 1)},   {-180, 0, DOWN, I3(0, 0, -1)}, {-180, 0, LEFT, I3(1, 0, 0)},
        {-180, 0, RIGHT, I3(-1, 0, 0)}, {-230, 1, UP, I3(-1, 0, 0)},  {-230, 1, DOWN, I3(1, 0, 0)},
        {-230, 1, LEFT, I3(0, 0, 1)},  {-230, 1, RIGHT, I3(0, 0, -1)}, {0, 2, UP, I3(0, 0, -1)},
        {0, 2, DOWN, I3(0, 0, 1)},     {0, 2, LEFT, I3(-1, 0, 0)},    {0, 2, RIGHT, I3(1, 0, 0)},
        {-100, 3, UP, I3(1, 0, 0)},    {-100, 3, DOWN, I3(-1, 0, 0)}, {-100, 3, LEFT, I3(0, 0, -1)},
        {-100, 3, RIGHT, I3(0, 0, 1)}, {0, 2, PAGE_UP, I3(0, 1, 0)},  {-230, 1, PAGE_DOWN, I3(0, -1, 0)},
    };
    // Each case turns the camera, checks the quadrant, presses once plainly and once with F2 held.
    // F2 moves 16 cubes, so the total from before is 1 + 16 = 17 steps.
    for (Case const& c : cases) {
        turnCameraTo(c.yaw);
        ASSERT_EQ(c.quadrant, editor->getCameraQuadrant()) << "yaw " << c.yaw;
        I3 const before = editor->getCursorPosition();
        press(c.key);
        EXPECT_EQ(before + c.step, editor->getCursorPosition())
            << "quadrant " << c.quadrant << " key " << int(c.key);
        hold(KEY_F2);
        press(c.key);
        hold(KEY_F2, false);
        // For quadrant 1 and UP, x goes from before by -1, then by -16 more, ending 17 below.
        EXPECT_EQ(before + c.step * 17, editor->getCursorPosition())
            << "F2, quadrant " << c.quadrant << " key " << int(c.key);
    }

    // The exclamation point and the double quote share page up's and down's
    // codes; 'I' and 'i' bring the cursor home; F2 and F3 alone do nothing.
    press('I');
    EXPECT_EQ(I3(0, 0, 0), editor->getCursorPosition());
    // '!' and '!' move y up twice and '"' moves it down once, leaving y at 1.
    press("!!\"");
    EXPECT_EQ(I3(0, 1, 0), editor->getCursorPosition());
    press('i');
    // Codes 1 and 2 are injected directly, without any held flag.
    press(1);
    press(2);
    EXPECT_EQ(I3(0, 0, 0), editor->getCursorPosition());
    EXPECT_FALSE(editor->getIsSelecting());
    EXPECT_EQ(0, editor->getCreationStep());
}

TEST_F(EditorTest, PageKeysWithTOrF3ChooseTypesWithinTheirCounts)
{
    openWorldWithTypes(3);
    hold('t');
    // With nbObjectTypes 0 there is no object type to move to, so the type stays 0.
    press(PAGE_UP, 0);
    EXPECT_EQ(0, editor->getCurrentCustomObjectType());
    // Four ups with three object types stop at 2, the last index.
    for (int i = 0; i < 4; ++i)
        press(PAGE_UP, 3);
    EXPECT_EQ(2, editor->getCurrentCustomObjectType());
    hold('t', false);
    hold('T');
    hold(KEY_F3); // 't' wins over F3
    press(PAGE_DOWN, 3);
    EXPECT_EQ(1, editor->getCurrentCustomObjectType());
    EXPECT_EQ(0, editor->getCurrentCubeType());
    hold('T', false);

    // F3 is still held from above, so the page keys now choose cube types: four ups stop at 2 with
    // three types.
    for (int i = 0; i < 4; ++i)
        press(PAGE_UP);
    EXPECT_EQ(2, editor->getCurrentCubeType());
    press(PAGE_DOWN);
    EXPECT_EQ(1, editor->getCurrentCubeType());
    // Three downs from 1 stop at 0 rather than going negative.
    for (int i = 0; i < 3; ++i)
        press(PAGE_DOWN);
    EXPECT_EQ(0, editor->getCurrentCubeType());
    EXPECT_EQ(I3(0, 0, 0), editor->getCursorPosition()) << "the cursor stays while a type is chosen";
}

TEST_F(EditorTest, RemovalKeysAdjustTheCurrentTypeAndNeverGoBelowZero)
{
    openWorldWithTypes(5);
    // A box far away grows the region table; once it is gone, 'r' shrinks
    // the table back.
    editor->addCubeZone(I3(100, 0, 0), I3(101, 1, 1), 0);
    // 1005 is the centre on x of the box at cube 100: (100 + 101) / 2 x 10. Cube 100 lies in
    // region 100 / 32 = 3, so the table grew from -1..0 to -1..3 on x, that is 5 regions.
    ASSERT_TRUE(world->removeElement(P3(1005, 5, 5)));
    ASSERT_EQ(I3(5, 2, 2), world->getRegionTable().getTableRegionSize());
    press('r');
    // The expected 3 is the type count of 5 less 2, the same count-less-two rule the menu's
    // remove-last button shows.
    EXPECT_EQ(3, editor->getCurrentCubeType());
    EXPECT_EQ(5, world->getNbCubeType()) << "'r' alone removes unused regions, not types";
    // Only the empty regions that the far box forced are dropped, bringing the table back to the 2
    // x 2 x 2 of the file.
    EXPECT_EQ(I3(2, 2, 2), world->getRegionTable().getTableRegionSize());

    // F3 stays held for the four presses: each removes the last type, 5 down to 1, and the current
    // type follows down to 0.
    hold(KEY_F3);
    for (int remaining = 5; remaining > 1; --remaining)
        press('r');
    EXPECT_EQ(1, world->getNbCubeType());
    EXPECT_EQ(0, editor->getCurrentCubeType());
    // The capital removes the last type as well, leaving none; the current type stays clamped at
    // 0.
    press('R');
    EXPECT_EQ(0, world->getNbCubeType());
    EXPECT_EQ(0, editor->getCurrentCubeType());
    // With no type left neither removal nor page up moves the type below 0
    // or above it.
    press('r');
    press(PAGE_UP);
    press(PAGE_DOWN);
    hold(KEY_F3, false);
    // F3 is released, so this 'r' only trims regions and cannot move the type below 0.
    press('r');
    EXPECT_EQ(0, editor->getCurrentCubeType());
    // With no type left, type 0 is still accepted by the region-caretaking add. A negative type is
    // refused by both adds with false, without ending the program.
    EXPECT_TRUE(editor->addCubeZoneWithRegionLimitCaretaking(I3(0, 0, 0), I3(1, 1, 1), 0));
    EXPECT_FALSE(editor->addCubeZoneWithRegionLimitCaretaking(I3(0, 0, 0), I3(1, 1, 1), -1));
    EXPECT_FALSE(editor->addCubeZone(I3(0, 0, 0), I3(1, 1, 1), -2));
    ASSERT_EQ(1u, saved().boxes.size());
    EXPECT_EQ(0, saved().boxes[0].type);
}

TEST_F(EditorTest, SaveAndReloadKeysKeepTheWorldTheEditorBuilt)
{
    openWorld({"a.png", "b.png", "a.png"});
    // The script reports 2 object types, passed to every key below that can pick or add an object.
    auto const script = scriptfixtures::loadScript("function lua_getNbObjects() return 2 end\n");
    int const nbObjectTypes = script->getNbObjects();
    // Two page ups with F3 make type 2 current.
    hold(KEY_F3);
    press(PAGE_UP);
    press(PAGE_UP);
    hold(KEY_F3, false);
    // The selection runs from (0, 0, 0) to (3, 1, 40). Its z span crosses the region border at 32,
    // so it is stored as two boxes of type 2.
    press(' ');
    repeat(UP, 40);
    repeat(LEFT, 3);
    press(PAGE_UP);
    press(' ');
    // With 't' held, page up moves the object type from 0 to 1 of 2, and 'x' adds an object at the
    // cursor (3, 1, 40), position (30, 10, 400).
    hold('t');
    press(PAGE_UP, nbObjectTypes);
    hold('t', false);
    press('x', nbObjectTypes);

    // A save that fails leaves the file and the world as they were.
    std::string const original = testsupport::readFile("world.dat");
    {
        // While failing is alive, file writes fail. stderr is captured so the failure message does
        // not reach the test log.
        testsupport::FailingFileCalls const failing(testsupport::FailingFileCalls::WRITE);
        testing::internal::CaptureStderr();
        press('s');
        testing::internal::GetCapturedStderr();
    }
    // The failed save leaves world.dat as it was, and the world in memory still holds the two
    // boxes.
    EXPECT_EQ(original, testsupport::readFile("world.dat"));
    EXPECT_EQ(2u, saved().boxes.size());

    press('s');
    std::string const written = testsupport::readFile("world.dat");
    // Read back from the real save: three types, the two cut boxes and the one object at ten times
    // the cursor.
    SavedWorld const before = readSavedWorld("world.dat");
    ASSERT_EQ(3u, before.topNames.size());
    ASSERT_EQ(2u, before.boxes.size()) << "cut at z = 32";
    EXPECT_EQ(2, before.boxes[0].type);
    ASSERT_EQ(1u, before.objects.size());
    EXPECT_EQ(P3(30, 10, 400), before.objects[0].position);
    EXPECT_EQ(1, before.objects[0].type);

    // The world is emptied so that only the load can bring the content back. Loading resets the
    // current type to 0, and a new save reproduces the written bytes exactly.
    world->clearAll();
    press('l');
    EXPECT_EQ(0, editor->getCurrentCubeType());
    EXPECT_EQ(written, saved().bytes);
}

TEST_F(EditorTest, ObjectsAreAddedOnlyForTypesTheScriptKnows)
{
    openWorldWithTypes(1);
    // n is a global of the script, so lowering it later changes what getNbObjects reports without
    // reloading.
    auto const script = scriptfixtures::loadScript("n = 3\nfunction lua_getNbObjects() return n end\n");
    hold('t');
    // Each press reads the count again, here 3, so two ups reach type 2, which 'x' can add.
    press(PAGE_UP, script->getNbObjects());
    press(PAGE_UP, script->getNbObjects());
    hold('t', false);
    EXPECT_EQ(2, editor->getCurrentCustomObjectType());
    press('x', script->getNbObjects());

    // With n at 2, type 2 is out of range of what the script knows.
    luaL_dostring(script->getLuaState(), "n = 2");
    testing::internal::CaptureStdout();
    // Both adds are refused: one with a count of 2, one with none. Each prints one line, and the
    // check needs exactly two lines, one naming type 2.
    press('x', script->getNbObjects());
    press('x', 0);
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(2, std::count(out.begin(), out.end(), '\n')) << out;
    EXPECT_NE(std::string::npos, out.find("Could not add script object, type 2")) << out;
    SavedWorld const world1 = saved();
    // Only the object added while the script knew 3 types is saved.
    ASSERT_EQ(1u, world1.objects.size());
    EXPECT_EQ(2, world1.objects[0].type);
}

TEST_F(EditorTest, DeleteKeysRemoveNearestBelowCursorInRegionOrEverywhere)
{
    openWorldWithTypes(1);
    // Boxes at cubes x 5 and 10 lie in region 0, x 40 in region 1 and x -5 in region -1. Their
    // centres on x are 55, 105, 405 and -45.
    editor->addCubeZone(I3(5, 0, 0), I3(6, 1, 1), 0);
    editor->addCubeZone(I3(10, 0, 0), I3(11, 1, 1), 0);
    editor->addCubeZone(I3(40, 0, 0), I3(41, 1, 1), 0);
    editor->addCubeZone(I3(-5, 0, 0), I3(-4, 1, 1), 0);
    // With one object type known, 'x' adds an object at the cursor, the origin.
    press('x', 1);
    ASSERT_EQ(4u, saved().boxes.size());
    ASSERT_EQ(1u, saved().objects.size());

    press(DEL); // the element whose position is the cursor point
    EXPECT_EQ(4u, saved().boxes.size());
    EXPECT_TRUE(saved().objects.empty());
    // Of the region 0 boxes, x 5 is nearer the cursor at 0 than x 10, so the box with centre x 55
    // goes.
    press('D'); // the nearest in the cursor's region: x 5, not x 10
    ASSERT_EQ(3u, saved().boxes.size());
    for (SavedBox const& box : saved().boxes)
        EXPECT_NE(55.0f, box.centre.x());
    // F2 stays held for the remaining presses.
    hold(KEY_F2);
    press('d'); // the rest of the cursor's region: x 10; x 40 and -5 lie elsewhere
    ASSERT_EQ(2u, saved().boxes.size());
    for (SavedBox const& box : saved().boxes)
        EXPECT_NE(105.0f, box.centre.x());
    // With F2 held, DEL also removes the boxes at x 40 and -5, which lie outside the cursor's
    // region.
    press(DEL);
    EXPECT_TRUE(saved().boxes.empty());
}

// ============================================================================
// Box placement
// ============================================================================

TEST_F(EditorTest, BoxesAreCutAtRegionBordersSkippingEmptyPieces)
{
    openWorldWithTypes(1);
    struct Piece {
        I3 region;
        P3 centre;
        P3 size;
    };
    // a and b are the corners in any order. pieces lists the expected boxes in the order
    // readSavedWorld yields them, x region outside and z inside.
    struct Case {
        char const* name;
        I3 a, b;
        std::vector<Piece> pieces;
    } const cases[] = {
        {"within one region", I3(0, 0, 0), I3(2, 3, 4), {{I3(0, 0, 0), P3(10, 15, 20), P3(20, 30, 40)}}},
        {"across x = 0", I3(-1, 0, 0), I3(1, 1, 1),
         {{I3(-1, 0, 0), P3(-5, 5, 5), P3(10, 10, 10)}, {I3(0, 0, 0), P3(5, 5, 5), P3(10, 10, 10)}}},
        {"ending on a border", I3(32, 1, 1), I3(0, 0, 0), {{I3(0, 0, 0), P3(160, 5, 5), P3(320, 10, 10)}}},
        {"across x and z", I3(30, 0, 30), I3(34, 2, 34),
         {{I3(0, 0, 0), P3(310, 10, 310), P3(20, 20, 20)},
          {I3(0, 0, 1), P3(310, 10, 330), P3(20, 20, 20)},
          {I3(1, 0, 0), P3(330, 10, 310), P3(20, 20, 20)},
          {I3(1, 0, 1), P3(330, 10, 330), P3(20, 20, 20)}}},
        {"over three regions along y", I3(0, -40, 0), I3(1, 40, 1),
         {{I3(0, -2, 0), P3(5, -360, 5), P3(10, 80, 10)},
          {I3(0, -1, 0), P3(5, -160, 5), P3(10, 320, 10)},
          {I3(0, 0, 0), P3(5, 160, 5), P3(10, 320, 10)},
          {I3(0, 1, 0), P3(5, 360, 5), P3(10, 80, 10)}}},
    };
    // The world is emptied before each case, so every saved box belongs to that case.
    for (Case const& c : cases) {
        world->clearAll();
        // Worked case: y runs from -40 to 40 and meets borders at -32, 0 and 32. This gives pieces
        // -40..-32 (8 cubes, size 80, centre -360), -32..0, 0..32 and 32..40. The table grows to
        // the regions the pieces need.
        EXPECT_TRUE(editor->addCubeZoneWithRegionLimitCaretaking(c.a, c.b, 0)) << c.name;
        SavedWorld const result = saved();
        ASSERT_EQ(c.pieces.size(), result.boxes.size()) << c.name;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            // Piece i is matched with saved box i, so these checks also pin down the order in
            // which regions are stored.
            EXPECT_EQ(c.pieces[i].region, result.boxes[i].region) << c.name << " piece " << i;
            EXPECT_EQ(c.pieces[i].centre, result.boxes[i].centre) << c.name << " piece " << i;
            EXPECT_EQ(c.pieces[i].size, result.boxes[i].size) << c.name << " piece " << i;
        }
    }
}

TEST_F(EditorTest, EqualCornersOnAnAxisEndTheProgramInBoxPlacement)
{
    openWorldWithTypes(1);
    // The corners share y = 0, so the box would have no height. The child ends with exit code 1
    // and prints the condition that failed.
    EXPECT_EXIT(editor->addCubeZone(I3(0, 0, 0), I3(5, 0, 5), 0), testing::ExitedWithCode(1),
                scriptfixtures::literally(
                    "Condition: positionMin.x() != positionMax.x() && positionMin.y() != positionMax.y() && "
                    "positionMin.z() != positionMax.z()"));
}

TEST_F(EditorTest, ScriptPlacementMovesOneCornerAndReportsTheConfirmationOnce)
{
    openWorldWithTypes(1);
    // Unlike addCubeZone, the script path refuses corners with no volume by returning false, and
    // nothing is added.
    EXPECT_FALSE(editor->createOnlyCube(I3(0, 0, 0), I3(5, 0, 5), 0));
    EXPECT_TRUE(saved().boxes.empty());

    I3 first(9, 9, 9);
    I3 second(9, 9, 9);
    // Before a placement starts, keys and mouse events are not consumed and manage leaves its
    // arguments as they were.
    EXPECT_FALSE(editor->injectKeyEventOnlyCube(UP));
    EXPECT_FALSE(editor->injectMouseEventOnlyCube(mouse(1, 1, -1, GLManager::MOUSE_MOVE)));
    EXPECT_FALSE(editor->manageOnlyCubeCreation(first, second));
    EXPECT_EQ(I3(9, 9, 9), first);

    // Each coordinate of the point is divided by 10 and cut toward zero: -5 gives 0, 19.9 gives 1
    // and 25 gives 2. Both corners start at that cube.
    EXPECT_TRUE(editor->startOnlyCubeCreation(P3(-5, 19.9f, 25)));
    EXPECT_TRUE(editor->isManagingOnlyCube());
    EXPECT_EQ(I3(0, 1, 2), editor->getOnlyCubeFixedCorner());
    EXPECT_EQ(I3(0, 1, 2), editor->getOnlyCubeMovingCorner());
    // A second start while one is active returns false and keeps the first corners.
    EXPECT_FALSE(editor->startOnlyCubeCreation(P3(100, 100, 100)));
    EXPECT_EQ(I3(0, 1, 2), editor->getOnlyCubeFixedCorner()) << "a start while active is ignored";

    // In quadrant 0, UP moves the moving corner's z up by one. 'q' and a button-down are still
    // reported as consumed, but do not move it.
    EXPECT_TRUE(editor->injectKeyEventOnlyCube(UP));
    EXPECT_TRUE(editor->injectKeyEventOnlyCube('q'));
    EXPECT_TRUE(editor->injectMouseEventOnlyCube(mouse(1, 1, 0, GLManager::MOUSE_BUTTON_DOWN)));
    // manage returns false while the placement is still open, yet it fills in both corners as they
    // stand.
    EXPECT_FALSE(editor->manageOnlyCubeCreation(first, second));
    EXPECT_EQ(I3(0, 1, 2), first);
    EXPECT_EQ(I3(0, 1, 3), second);
    // Page up raises the moving corner's y; space confirms, and manage then reports true once with
    // the final corners.
    EXPECT_TRUE(editor->injectKeyEventOnlyCube(PAGE_UP));
    EXPECT_TRUE(editor->injectKeyEventOnlyCube(' '));
    EXPECT_TRUE(editor->manageOnlyCubeCreation(first, second));
    EXPECT_EQ(I3(0, 1, 2), first);
    EXPECT_EQ(I3(0, 2, 3), second);
    EXPECT_FALSE(editor->isManagingOnlyCube());
    // After the confirmation, manage returns false and leaves its arguments alone, and keys are no
    // longer consumed.
    first = second = I3(7, 7, 7);
    EXPECT_FALSE(editor->manageOnlyCubeCreation(first, second));
    EXPECT_EQ(I3(7, 7, 7), first);
    EXPECT_FALSE(editor->injectKeyEventOnlyCube(UP));

    // The script then creates a box from the corners, cut like any other.
    EXPECT_TRUE(editor->createOnlyCube(I3(30, 0, 0), I3(34, 1, 1), 0));
    EXPECT_EQ(2u, saved().boxes.size());
}

// ============================================================================
// Cube-type dialog
// ============================================================================

TEST_F(EditorTest, DialogAddsATypeFromOneNameRepeatedSixTimes)
{
    openWorldWithTypes(1);
    // F3 with 'q' opens the add dialog at step 1, the top face's name.
    pressHolding(KEY_F3, 'q');
    EXPECT_EQ(1, editor->getCreationStep());
    EXPECT_FALSE(editor->getIsModifyingCubeType());
    // Worked edit: "b.pnx", then 8 deletes the x, and 'g' gives "b.png". Then 11 moves the caret
    // to the start, 'x' is inserted before b, and 8 deletes it again, leaving "b.png".
    press("b.pnx");
    press(8); // F9 arrives as 8: backspace
    press('g');
    press(11); // F12 arrives as 11: cursor home
    press('x');
    press(8);
    EXPECT_EQ("b.png", editor->getEditText());
    // One ENTER per face: the field keeps its text between steps, so all six faces take b.png, and
    // the dialog reaches step 7, the first repeat question.
    for (int i = 0; i < 6; ++i)
        press(ENTER);
    EXPECT_EQ(7, editor->getCreationStep());
    press("x3");
    EXPECT_EQ(7, editor->getCreationStep()) << "only 'y' and 'n' answer";
    // 'n' and 'N' answer no for x and y, and 'Y' answers yes for z, reaching step 10, the
    // collidable question.
    press("nN");
    press('Y');
    EXPECT_EQ(10, editor->getCreationStep());
    // 'a', a carriage return and a space do not answer the collidable question.
    press("a\r ");
    EXPECT_EQ(10, editor->getCreationStep());
    testing::internal::CaptureStdout();
    // 'y' commits with collidable set. The new type is appended at index 1 and becomes current.
    press('y');
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ("Add cube type with b.png, etc. and collidable = 1\n", out);
    EXPECT_EQ(0, editor->getCreationStep());
    ASSERT_EQ(2, world->getNbCubeType());
    EXPECT_EQ(1, editor->getCurrentCubeType());
    CubeType const* type = world->getCubeType(1);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ("b.png", type->textureFaceName[face]);
    // The repeat flags follow the three answers in order: no, no, yes.
    EXPECT_TRUE(!type->repeatTexture[0] && !type->repeatTexture[1] && type->repeatTexture[2]);
    EXPECT_TRUE(type->isCollidable);
}

TEST_F(EditorTest, DialogRefusesMissingAndEscapingNamesAndEscapeCancelsAnyStep)
{
    openWorldWithTypes(1);
    // The escaping names lead to pictures that exist: only the name rule
    // refuses them.
    cubefixtures::writeFlatPicture("a.png", FACE_A);
    // A folder named like a picture, so the "a folder" case finds an entry under the texture
    // folder that is not a file.
    std::filesystem::create_directories("cube_textures/folder.png");
    struct Case {
        char const* name;
        std::string top;
    } const cases[] = {
        {"missing", "nothere.png"},
        {"empty, naming the texture folder", ""},
        {"a folder", "folder.png"},
        {"absolute", "/a.png"},
        {"leaving the folder", "../a.png"},
    };
    // Each case types the bad top name, then caret home (11) and 40 deletes clear the field, more
    // than any name here needs. a.png then serves the other five faces, so only the top is
    // refused.
    for (Case const& c : cases) {
        pressHolding(KEY_F3, 'q');
        press(c.top);
        press(ENTER);
        editor->injectKeyEvent(11, 0);
        for (int i = 0; i < 40; ++i)
            press(DEL);
        press("a.png");
        for (int i = 0; i < 5; ++i)
            press(ENTER);
        // Three 'n' answer the repeat questions, and the last 'n' commits as not collidable.
        press("nnn");
        testing::internal::CaptureStdout();
        press('n');
        std::string const out = testing::internal::GetCapturedStdout();
        // The message carries the top name as typed, even when it is empty.
        EXPECT_EQ("Could not create new cube aggregate type, missing file : " + c.top + "\n", out) << c.name;
        EXPECT_EQ(1, world->getNbCubeType()) << c.name;
        EXPECT_EQ(0, editor->getCreationStep()) << c.name;
    }

    // Escape is tried at each step from 1 to 10. The escapeAt - 1 answers are ENTER for the face
    // steps 1 to 6 and 'y' for the repeat steps 7 to 9.
    for (int escapeAt = 1; escapeAt <= 10; ++escapeAt) {
        pressHolding(KEY_F3, 'q');
        press("a.png");
        for (int step = 1; step < escapeAt; ++step)
            press(step <= 6 ? ENTER : 'y');
        ASSERT_EQ(escapeAt, editor->getCreationStep());
        press(ESCAPE);
        EXPECT_EQ(0, editor->getCreationStep()) << "escape at step " << escapeAt;
        EXPECT_EQ(1, world->getNbCubeType()) << "escape at step " << escapeAt;
        EXPECT_EQ(0, editor->getCurrentCubeType());
    }
    // F3 stays held. The reopened dialog starts with an empty field, so a name typed before an
    // escape does not carry over.
    hold(KEY_F3);
    press('q');
    EXPECT_EQ(1, editor->getCreationStep());
    EXPECT_EQ("", editor->getEditText());
}

TEST_F(EditorTest, DialogRefusesPicturesTheLoaderCouldNotReadAndTheGameGoesOn)
{
    openWorldWithTypes(1);
    // A PNG cut short keeps its signature: only a whole read finds it damaged.
    std::string const good = testsupport::readFile("cube_textures/b.png");
    // The last 20 bytes are dropped, so the data is short while the file start stays intact.
    std::string const cut = good.substr(0, good.size() - 20);
    std::string const text = "plain text, not a picture";
    struct Case {
        char const* name;
        std::string const* plain;    // null: no such file
        std::string const* shadowed; // null: no such file
        std::string problem;
    } const cases[] = {
        {"noshadow.png", &good, nullptr, "missing file : cube_shadowed_textures/noshadow.png"},
        {"cut.png", &cut, &good, "unreadable picture : cube_textures/cut.png"},
        {"cutshadow.png", &good, &cut, "unreadable picture : cube_shadowed_textures/cutshadow.png"},
        {"text.png", &text, &good, "unreadable picture : cube_textures/text.png"},
        {"picture.bmp", &good, &good, "unreadable picture : cube_textures/picture.bmp"},
    };
    // Each case's name gets its plain picture and its shadowed picture only where the case gives
    // one.
    for (Case const& c : cases) {
        if (c.plain)
            testsupport::writeFile(std::string("cube_textures/") + c.name, *c.plain);
        if (c.shadowed)
            testsupport::writeFile(std::string("cube_shadowed_textures/") + c.name, *c.shadowed);
    }
    // The name on the back face only, the others good: every face is read.
    auto answerAll = [this](std::string const& back) {
        press("b.png");
        for (int i = 0; i < 3; ++i)
            press(ENTER);
        for (int i = 0; i < 10; ++i)
            press(8);
        press(back);
        for (int i = 0; i < 3; ++i)
            press(ENTER);
        press("nnn");
        testing::internal::CaptureStdout();
        press('y');
        return testing::internal::GetCapturedStdout();
    };
    // Each case is tried first as an add and then as a modification of the current type 0. The
    // world keeps one type after the add, and type 0's back face stays a.png after the
    // modification.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pressHolding(KEY_F3, 'q');
        EXPECT_EQ("Could not create new cube aggregate type, " + c.problem + "\n", answerAll(c.name));
        ASSERT_EQ(1, world->getNbCubeType());
        pressHolding(KEY_F3, 'm');
        EXPECT_EQ("Could not modify cube aggregate type, " + c.problem + "\n", answerAll(c.name));
        EXPECT_EQ("a.png", world->getCubeType(0)->textureFaceName[3]);
    }
    // The current type is drawn with its pictures: nothing ends the program.
    testing::internal::CaptureStdout();
    // Drawing the overlay loads the current type's shadowed picture. The program goes on, which
    // the captured load message shows.
    editor->drawEditor2D(*font, 0);
    std::string const drawn = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, drawn.find("Loading image 'cube_shadowed_textures/a.png'")) << drawn;

    // Six pictures that read well in both folders make the type.
    pressHolding(KEY_F3, 'q');
    EXPECT_EQ("Add cube type with b.png, etc. and collidable = 1\n", answerAll("b.png"));
    EXPECT_EQ(2, world->getNbCubeType());
}

TEST_F(EditorTest, DialogModifiesOnlyATypeThatStillExistsWithPicturesThatExist)
{
    openWorld({"a.png", "a.png", "a.png"});
    // Types the name for all six faces, answers no to every question, commits as not collidable,
    // and returns what the commit printed.
    auto answerAll = [this](std::string const& name) {
        press(name);
        for (int i = 0; i < 6; ++i)
            press(ENTER);
        press("nnn");
        testing::internal::CaptureStdout();
        press('n');
        return testing::internal::GetCapturedStdout();
    };

    // Without F3 held, 'm' opens nothing.
    press('m');
    EXPECT_EQ(0, editor->getCreationStep()) << "'m' modifies only with F3 held";
    // Type 1 is made current, then its modification is opened.
    hold(KEY_F3);
    press(PAGE_UP);
    press('m');
    hold(KEY_F3, false);
    EXPECT_TRUE(editor->getIsModifyingCubeType());
    // The missing picture is refused, and type 1 keeps a.png.
    EXPECT_EQ("Could not modify cube aggregate type, missing file : nothere.png\n", answerAll("nothere.png"));
    EXPECT_EQ("a.png", typeTopName(1));

    pressHolding(KEY_F3, 'm');
    EXPECT_EQ(std::string::npos, answerAll("b.png").find("Could not"));
    EXPECT_EQ("b.png", typeTopName(1));
    EXPECT_EQ("a.png", typeTopName(0));
    // The final 'n' in answerAll set collidable to false on the modified type.
    EXPECT_FALSE(world->getCubeType(1)->isCollidable);

    // The menus stay usable while the dialog is open: the commit changes the
    // type current at that moment.
    cubefixtures::writeFacePictures("c.png", Rgb(40, 40, 200), Rgb(10, 10, 10));
    // Closes the top box by its cross if one is open, opens the Menu from the tab and clicks the
    // entry in the Menu.
    auto openMenuBox = [this](int entry) {
        if (!editor->getEditorBoxes().empty()) {
            EditorBox const* top = editor->getEditorBoxes().back();
            click(top->getPosition().x() + top->getWidth() - 5, top->getPosition().y() + 5);
        }
        click(deviceManager->getScene2D()->getOrtho2DSize().x() - 10, 10);
        clickButton(entry);
    };
    // The dialog opens for type 1, but the Next button makes type 2 current before the commit, so
    // type 2 is the one changed.
    pressHolding(KEY_F3, 'm');
    openMenuBox(1); // "Cube aggregate types"
    clickButton(2); // "Next cube type [F3+PgDown]"
    ASSERT_EQ(2, editor->getCurrentCubeType());
    EXPECT_EQ(std::string::npos, answerAll("c.png").find("Could not"));
    EXPECT_EQ("c.png", typeTopName(2));
    EXPECT_EQ("b.png", typeTopName(1));

    // The last type is removed: the type before it is current.
    pressHolding(KEY_F3, 'm');
    // Removing the last of three types leaves two and makes type 1 current; the open dialog then
    // changes type 1.
    clickButton(3); // "Remove last cube type [F3+r]"
    ASSERT_EQ(2, world->getNbCubeType());
    ASSERT_EQ(1, editor->getCurrentCubeType());
    EXPECT_EQ(std::string::npos, answerAll("c.png").find("Could not"));
    EXPECT_EQ("c.png", typeTopName(1));
    EXPECT_EQ("a.png", typeTopName(0));

    // The world is reloaded from its file: its first type is current.
    pressHolding(KEY_F3, 'm');
    openMenuBox(6); // "Save and load"
    // Loading puts back the file's three a.png types with type 0 current, so the commit changes
    // type 0.
    clickButton(1); // "Load world from world.dat [l]"
    ASSERT_EQ(3, world->getNbCubeType());
    EXPECT_EQ(std::string::npos, answerAll("b.png").find("Could not"));
    EXPECT_EQ("b.png", typeTopName(0));
    EXPECT_EQ("a.png", typeTopName(1));

    // Every type is removed: the modification has no type left to change.
    pressHolding(KEY_F3, 'm');
    openMenuBox(1);
    for (int i = 0; i < 3; ++i)
        clickButton(3);
    ASSERT_EQ(0, world->getNbCubeType());
    EXPECT_EQ(std::string("Could not modify cube aggregate type, the type no longer exists\n"), answerAll("b.png"));
}

TEST_F(EditorTest, ModifyingATypeRebuildsEveryRegionBatch)
{
    openWorld({"a.png", "a.png"});
    // A box of type 1 in region 0 and one of type 0 at x 40 in region 1 give two regions with
    // content.
    editor->addCubeZone(I3(0, 0, 0), I3(1, 1, 1), 1);
    editor->addCubeZone(I3(40, 0, 0), I3(41, 1, 1), 0);
    // 3D mode and a camera near the boxes, so that drawing builds the region batches.
    Scene3D* const scene = deviceManager->getScene3D();
    scene->set3DMode();
    scene->camera.setPosition(P3(5, 5, 5));
    scene->updateCamera();
    // One frame of world management and drawing, with stdout captured to catch the batch-loading
    // messages.
    auto frame = [&] {
        testing::internal::CaptureStdout();
        world->manage(nullptr);
        world->draw(1000.0f, false, false);
        return testing::internal::GetCapturedStdout();
    };
    // The first frame loads both regions, and the second loads none: batches are kept between
    // frames.
    EXPECT_NE(std::string::npos, frame().find("Loaded 2 regions"));
    EXPECT_EQ(std::string::npos, frame().find("Loaded"));

    // Type 1's textures are freed by the modification: no batch may keep them.
    hold(KEY_F3);
    press(PAGE_UP);
    press('m');
    hold(KEY_F3, false);
    press("b.png");
    for (int i = 0; i < 6; ++i)
        press(ENTER);
    // The type is recommitted with b.png and collidable set. The next frame loads both regions
    // again, including region 1, whose box uses type 0.
    press("nnny");
    EXPECT_EQ("b.png", typeTopName(1));
    EXPECT_NE(std::string::npos, frame().find("Loaded 2 regions"));
}

// ============================================================================
// Menu boxes
// ============================================================================

TEST_F(EditorTest, TheTabOpensMenuBoxesWhoseButtonsRunTheCommands)
{
    openWorld({"a.png", "b.png", "a.png"});
    int const width = deviceManager->getScene2D()->getOrtho2DSize().x();
    // The tab spans the last 100 pixels of width and the top 30 rows, without either edge. Clicks
    // at width - 100 or at y 30 open nothing.
    click(width - 100, 10);
    EXPECT_TRUE(editor->getEditorBoxes().empty()) << "the tab's left edge is excluded";
    click(width - 50, 30);
    EXPECT_TRUE(editor->getEditorBoxes().empty()) << "the tab's lower edge is excluded";
    // A wheel-down inside the tab opens the Menu and also counts as a zoom step, leaving the
    // distance at 45.
    click(width - 50, 10, GLManager::MOUSE_WHEEL_DOWN);
    ASSERT_EQ(1u, editor->getEditorBoxes().size()) << "any button-down opens the menu";
    EXPECT_EQ(45.0f, editor->getCameraDistance());
    EditorBox const* menu = editor->getEditorBoxes().back();
    EXPECT_EQ("Menu", menu->getTitle());
    // The Menu opens at (100, 50) with seven entries, 0 to 6, from Help to Save and load.
    EXPECT_EQ(I2(100, 50), menu->getPosition());
    EXPECT_EQ(7u, menu->getButtons().size());

    // An entry's box replaces the Menu rather than stacking on it, and opens 50 pixels further
    // right and down, at (150, 100).
    clickButton(1);
    ASSERT_EQ(1u, editor->getEditorBoxes().size());
    EditorBox const* types = editor->getEditorBoxes().back();
    EXPECT_EQ("Cube aggregate types", types->getTitle());
    EXPECT_EQ(I2(150, 100), types->getPosition());

    // Three Next clicks with three types stop at 2.
    clickButton(2); // next
    clickButton(2);
    clickButton(2);
    EXPECT_EQ(2, editor->getCurrentCubeType());
    clickButton(1); // previous
    EXPECT_EQ(1, editor->getCurrentCubeType());
    clickButton(2);
    // After Next to 2, remove-last leaves two types, and the current type is set to the count
    // before removal less 2, here 1.
    clickButton(3); // remove last: n - 2
    EXPECT_EQ(1, editor->getCurrentCubeType());
    EXPECT_EQ(2, world->getNbCubeType());
    EditorBox const* box = editor->getEditorBoxes().back();
    // The middle button on the Next button changes nothing.
    click(box->getPosition().x() + 20, box->getPosition().y() + 55 + 50 * 2, GLManager::MOUSE_MIDDLE_BUTTON);
    EXPECT_EQ(1, editor->getCurrentCubeType()) << "the middle button clicks nothing";

    // Add opens the dialog at step 1, and the types box stays open.
    clickButton(5); // add: opens the dialog, the box stays
    EXPECT_EQ(1, editor->getCreationStep());
    // Modify while the add dialog is open does not switch it to modifying. After an escape, the
    // same button opens a modification.
    clickButton(4); // the dialog is already open
    EXPECT_FALSE(editor->getIsModifyingCubeType());
    press(ESCAPE);
    clickButton(4);
    EXPECT_TRUE(editor->getIsModifyingCubeType());
    press(ESCAPE);
    ASSERT_EQ(1u, editor->getEditorBoxes().size());

    // The close cross.
    box = editor->getEditorBoxes().back();
    // The cross lies in the title row, within a few pixels of the box's right edge.
    click(box->getPosition().x() + box->getWidth() - 5, box->getPosition().y() + 5);
    EXPECT_TRUE(editor->getEditorBoxes().empty());
}

TEST_F(EditorTest, SelectBoxListsTypesByPictureAndIgnoresRemovedOnes)
{
    openWorld({"a.png", "b.png", "a.png", "b.png", "a.png"});
    int const width = deviceManager->getScene2D()->getOrtho2DSize().x();
    // Tab, then Cube aggregate types, then its button 0 opens the select box on top.
    click(width - 10, 10);
    clickButton(1);
    clickButton(0);
    EditorBox const* select = editor->getEditorBoxes().back();
    ASSERT_EQ("Select a cube type", select->getTitle());
    ASSERT_EQ(5u, select->getButtons().size());
    // Button labels are one-based, so "1" is type 0 and "5" is type 4.
    EXPECT_EQ("1", select->getButtons()[0]);
    EXPECT_EQ("5", select->getButtons()[4]);
    // Button 3, labelled "4", selects type 3.
    clickButton(3);
    EXPECT_EQ(3, editor->getCurrentCubeType());

    // Two types are removed behind the editor's back, leaving types 0 to 2 while the box still
    // shows five buttons.
    world->removeLastCubeType();
    world->removeLastCubeType();
    clickButton(1);
    EXPECT_EQ(1, editor->getCurrentCubeType());
    // Buttons 4 and 3 point at removed types and change nothing, and the select box stays open.
    clickButton(4);
    clickButton(3);
    EXPECT_EQ(1, editor->getCurrentCubeType());
    EXPECT_EQ(1u, editor->getEditorBoxes().size());
}

TEST_F(EditorTest, MenuEntriesForObjectsDeletionShadowsSaveAndLoad)
{
    openWorld({"a.png", "b.png"});
    int const width = deviceManager->getScene2D()->getOrtho2DSize().x();
    // Closes every open box by its cross, opens the Menu from the tab, clicks the entry, and
    // returns the title of the box it opened.
    auto openFromMenu = [&](int entry) {
        while (!editor->getEditorBoxes().empty()) {
            EditorBox const* box = editor->getEditorBoxes().back();
            click(box->getPosition().x() + box->getWidth() - 5, box->getPosition().y() + 5);
        }
        click(width - 10, 10);
        clickButton(entry);
        return editor->getEditorBoxes().back()->getTitle();
    };

    EXPECT_EQ("Script object types", openFromMenu(2));
    // With two object types, Next twice stops at 1 and Previous twice stops at 0.
    clickButton(1, 2);
    clickButton(1, 2);
    EXPECT_EQ(1, editor->getCurrentCustomObjectType());
    clickButton(0, 2);
    clickButton(0, 2);
    EXPECT_EQ(0, editor->getCurrentCustomObjectType());

    // The object sits at the cursor, the origin. The boxes lie at x 3 and 10 in region 0, at x 50
    // in region 1 and at x -50 in region -2.
    world->addCustomObject(P3(0, 0, 0), 0);
    editor->addCubeZone(I3(3, 0, 0), I3(4, 1, 1), 1);
    editor->addCubeZone(I3(10, 0, 0), I3(11, 1, 1), 1);
    editor->addCubeZone(I3(50, 0, 0), I3(51, 1, 1), 1);
    editor->addCubeZone(I3(-50, 0, 0), I3(-49, 1, 1), 1);
    EXPECT_EQ("Delete cubes and objects", openFromMenu(4));
    // Button 0 removes the element at the cursor point, the object, and leaves the four boxes.
    clickButton(0);
    EXPECT_EQ(4u, saved().boxes.size());
    EXPECT_TRUE(saved().objects.empty());
    clickButton(1); // the nearest in the cursor's region only
    EXPECT_EQ(3u, saved().boxes.size());
    clickButton(2); // the rest of that region
    EXPECT_EQ(2u, saved().boxes.size());
    // Button 3 removes every remaining box, in every region.
    clickButton(3);
    EXPECT_TRUE(saved().boxes.empty());

    // Shadows: the cursor's region alone, or every region, by key or entry.
    EXPECT_EQ("Shadows calculation", openFromMenu(5));
    struct ShadowCommand {
        char const* name;
        std::function<void()> run;
        bool everyRegion;
    } const shadowCommands[] = {
        {"h", [&] { press('h'); }, false},
        {"F2+h", [&] { pressHolding(KEY_F2, 'h'); }, true},
        {"current region entry", [&] { clickButton(0); }, false},
        {"all regions entry", [&] { clickButton(1); }, true},
    };
    // Each command must print exactly one of the two messages: the single-region one for the
    // cursor's region alone, or the please-wait one for every region.
    for (ShadowCommand const& command : shadowCommands) {
        testing::internal::CaptureStdout();
        command.run();
        std::string const out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(!command.everyRegion, out.find("Calculating shadows for region 1x1x1:") != std::string::npos)
            << command.name << ": " << out;
        EXPECT_EQ(command.everyRegion, out.find("Calculating shadows ... please wait ...") != std::string::npos)
            << command.name << ": " << out;
    }

    // One box, so the saved file has content to compare after the reload.
    editor->addCubeZone(I3(0, 0, 0), I3(1, 1, 1), 1);
    EXPECT_EQ("Save and load", openFromMenu(6));
    clickButton(0);
    std::string const written = testsupport::readFile("world.dat");
    EXPECT_EQ(1u, readSavedWorld("world.dat").boxes.size());
    // After emptying the world and making type 1 current, Load restores the file, makes type 0
    // current, and a new save equals the written bytes.
    world->clearAll();
    pressHolding(KEY_F3, PAGE_UP);
    clickButton(1);
    EXPECT_EQ(0, editor->getCurrentCubeType());
    EXPECT_EQ(written, saved().bytes);

    // Help has only its picture and no buttons. Entry 3 opens a box of its own title.
    EXPECT_EQ("Help", openFromMenu(0));
    EXPECT_TRUE(editor->getEditorBoxes().back()->getButtons().empty());
    EXPECT_EQ("Generate landscapes", openFromMenu(3));
}

TEST_F(EditorTest, DraggingATitleBarMovesTheBoxTurnsTheCameraAndUncoversTheBoxBelow)
{
    openWorldWithTypes(1);
    int const width = deviceManager->getScene2D()->getOrtho2DSize().x();
    // Two tab clicks open two Menus, both at (100, 50), the second on top.
    click(width - 10, 10);
    click(width - 10, 10);
    ASSERT_EQ(2u, editor->getEditorBoxes().size());
    float const yaw = deviceManager->getScene3D()->camera.getAngleY();
    // The pointer is first moved there, then the button is pressed through GLUT so the device sees
    // it held, which makes the drag also turn the camera.
    editor->injectMouseEvent(mouse(110, 60, 0, GLManager::MOUSE_MOVE), 0);
    mouseFunc(GLUT_LEFT_BUTTON, GLUT_DOWN, 110, 60);
    editor->injectMouseEvent(mouse(110, 60, 0, GLManager::MOUSE_BUTTON_DOWN), 0);
    // A drag of 40 pixels to the right on the title bar of the top box.
    editor->injectMouseEvent(mouse(150, 60, 0, GLManager::MOUSE_DRAG), 0);
    mouseFunc(GLUT_LEFT_BUTTON, GLUT_UP, 150, 60);
    editor->injectMouseEvent(mouse(150, 60, 0, GLManager::MOUSE_BUTTON_UP), 0);
    // Only the top box moves by the 40 pixels. The yaw drops by 40 as well, one degree a pixel for
    // this drag.
    EXPECT_EQ(I2(140, 50), editor->getEditorBoxes().back()->getPosition());
    EXPECT_EQ(I2(100, 50), editor->getEditorBoxes().front()->getPosition())
        << "only the top-most dragged box moves";
    EXPECT_EQ(yaw - 40.0f, deviceManager->getScene3D()->camera.getAngleY());
    // A move with no button held moves neither the box nor the camera.
    editor->injectMouseEvent(mouse(190, 60, 0, GLManager::MOUSE_MOVE), 0);
    EXPECT_EQ(I2(140, 50), editor->getEditorBoxes().back()->getPosition());
    EXPECT_EQ(yaw - 40.0f, deviceManager->getScene3D()->camera.getAngleY());

    // Where the moved box no longer lies, a click reaches the one below; the
    // box it opens replaces that one, on top of the other.
    click(120, 130); // the lower box's "Cube aggregate types"
    ASSERT_EQ(2u, editor->getEditorBoxes().size());
    // The moved Menu stays first, and the box opened from the lower Menu is placed last, drawn on
    // top, at the usual (150, 100).
    EXPECT_EQ("Menu", editor->getEditorBoxes().front()->getTitle());
    EXPECT_EQ(I2(140, 50), editor->getEditorBoxes().front()->getPosition());
    EXPECT_EQ("Cube aggregate types", editor->getEditorBoxes().back()->getTitle());
    EXPECT_EQ(I2(150, 100), editor->getEditorBoxes().back()->getPosition());
}

// ============================================================================
// Camera and drawing
// ============================================================================

TEST_F(EditorTest, WheelKeepsTheDistanceOnMultiplesOf15From0To300)
{
    openWorldWithTypes(1);
    // The clicks at (10, 500) are away from the tab and any box. Three ups stop at 0; twenty downs
    // give 20 x 15 = 300, and one more is held at 300.
    for (int i = 0; i < 3; ++i)
        click(10, 500, GLManager::MOUSE_WHEEL_UP);
    EXPECT_EQ(0.0f, editor->getCameraDistance());
    click(10, 500, GLManager::MOUSE_WHEEL_DOWN);
    for (int i = 0; i < 19; ++i)
        click(10, 500, GLManager::MOUSE_WHEEL_DOWN);
    EXPECT_EQ(300.0f, editor->getCameraDistance());
    click(10, 500, GLManager::MOUSE_WHEEL_DOWN);
    EXPECT_EQ(300.0f, editor->getCameraDistance());
}

TEST_F(EditorTest, CameraTakesTheQuadrantWhileHeldAndEasesBackLookingAtTheCursor)
{
    testsupport::ManualTimeSource clock;
    openWorldWithTypes(1);
    // The boundaries lie at -45 + 90k degrees: -225 belongs to quadrant 1, but -224.99 to quadrant
    // 0. 135 and -225 are a full turn apart and get the same quadrant. restingYaw is 180 + 90 x
    // quadrant.
    struct Case {
        float yaw;
        int quadrant;
        float restingYaw;
    } const cases[] = {{-230, 1, 270}, {-100, 3, 450}, {0, 2, 360}, {-180, 0, 180}, {-225, 1, 270},
                       {-224.99f, 0, 180}, {-315, 2, 360}, {-314.99f, 1, 270}, {-45, 3, 450},
                       {-44.99f, 2, 360}, {135, 1, 270}, {135.01f, 0, 180}};
    for (Case const& c : cases) {
        turnCameraTo(c.yaw);
        EXPECT_EQ(c.quadrant, editor->getCameraQuadrant()) << "yaw " << c.yaw;
        EXPECT_EQ(c.restingYaw, editor->getCameraAngle().y()) << "yaw " << c.yaw;
    }

    // In quadrant 1, LEFT raises z by 1, the two page ups raise y by 2, and the four UPs lower x
    // by 4. The cursor ends at (-4, 2, 1), the point (-40, 20, 10).
    turnCameraTo(-230);
    press(LEFT);
    press(PAGE_UP);
    press(PAGE_UP);
    press(UP);
    press(UP);
    press(UP);
    press(UP);
    ASSERT_EQ(I3(-4, 2, 1), editor->getCursorPosition());
    // One wheel-down sets the distance to 45, the value checked below.
    click(10, 100, GLManager::MOUSE_WHEEL_DOWN);
    // One real frame gives a positive last-frame period, which the easing steps below need to
    // advance at all.
    testsupport::runFrames(1);
    ASSERT_GT(deviceManager->getLastFramePeriod(), 0);
    Camera const& camera = deviceManager->getScene3D()->camera;
    // 400 updates let the eased angles and position settle on their targets.
    for (int i = 0; i < 400; ++i)
        editor->updateCameraEditingMode();
    EXPECT_NEAR(-30.0f, camera.getAngleX(), 0.01f);
    // The yaw settles at minus quadrant 1's resting yaw of 270, and the pitch at -30.
    EXPECT_NEAR(-270.0f, camera.getAngleY(), 0.01f);
    EXPECT_EQ(1, editor->getCameraQuadrant());
    // The camera ends 45 units from the cursor's point, the distance set by the wheel.
    P3 const toTarget = P3(-40, 20, 10) - camera.getPosition();
    float const distance =
        std::sqrt(toTarget.x() * toTarget.x() + toTarget.y() * toTarget.y() + toTarget.z() * toTarget.z());
    EXPECT_NEAR(45.0f, distance, 0.01f);
    // In camera coordinates the point lies on the view axis, ahead of the camera on negative z.
    P3 const inCamera = camera.convertPositionInCameraCoordinates(P3(-40, 20, 10));
    EXPECT_NEAR(0.0f, inCamera.x(), 0.01f);
    EXPECT_NEAR(0.0f, inCamera.y(), 0.01f);
    EXPECT_LT(inCamera.z(), 0.0f) << "the camera looks at the cursor point";
}

TEST_F(EditorTest, OverlayDrawsTheCursorAndSelectionInRedAndKeepsTheColour)
{
    openWorldWithTypes(1);
    Scene3D* const scene = deviceManager->getScene3D();
    // Draws on a fresh black frame after the camera update, then checks that the editor restores
    // the blue colour set before drawing.
    auto drawn = [&]() {
        testsupport::begin2DFrame(colorBlack);
        scene->set3DMode();
        editor->updateCameraEditingMode();
        deviceManager->setColor(colorBlue);
        editor->drawEditor3D();
        EXPECT_EQ(colorBlue, deviceManager->getColor());
        return testsupport::readBackBuffer();
    };
    int const width = testsupport::TEST_WINDOW_WIDTH;
    int const height = testsupport::TEST_WINDOW_HEIGHT;
    testsupport::Pixels const cursorOnly = drawn();
    // With the camera looking at the cursor, lit pixels sit within 20 pixels of the window's
    // centre, and the corner stays black.
    EXPECT_GT(cursorOnly.countDifferent(width / 2 - 20, height / 2 - 20, width / 2 + 20, height / 2 + 20, Rgb(0, 0, 0)), 0);
    EXPECT_EQ(0, cursorOnly.countDifferent(0, 0, 20, 20, Rgb(0, 0, 0))) << "only around the cursor";

    // A selection from (0, 0, 0) to (2, 1, 2) lights more pixels than the cursor alone.
    press(' ');
    repeat(UP, 2);
    repeat(LEFT, 2);
    press(PAGE_UP);
    testsupport::Pixels const selection = drawn();
    int const selectionLit = selection.countDifferent(0, 0, width, height, Rgb(0, 0, 0));
    EXPECT_GT(selectionLit, cursorOnly.countDifferent(0, 0, width, height, Rgb(0, 0, 0)));
    // Every lit pixel must have a red value of at least 100, so nothing but the red overlay was
    // drawn.
    bool allRed = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (selection.rgb(x, y) != Rgb(0, 0, 0) && selection.rgb(x, y).x() < 100)
                allRed = false;
    EXPECT_TRUE(allRed);

    // The script's placement shares the drawing; nothing while idle.
    testsupport::begin2DFrame(colorBlack);
    scene->set3DMode();
    editor->updateCameraEditingMode();
    // With no script placement active, this draw leaves the frame black.
    editor->drawOnlyCubeCreation();
    EXPECT_EQ(0, testsupport::readBackBuffer().countDifferent(0, 0, width, height, Rgb(0, 0, 0)));
}

TEST_F(EditorTest, OverlayShowsCountersFacesTheDialogAndTheMenuTab)
{
    testsupport::ManualTimeSource clock; // the text field's caret stays hidden
    openWorld({"a.png", "b.png", "a.png"});
    int const width = testsupport::TEST_WINDOW_WIDTH;
    int const height = testsupport::TEST_WINDOW_HEIGHT;
    // Draws the 2D overlay on the given background and checks that the colour set before drawing
    // is restored.
    auto overlay = [&](int nbObjectTypes, BasicVector<4u, unsigned char> const& background = colorBlack) {
        testsupport::begin2DFrame(background);
        deviceManager->setColor(colorBlue);
        editor->drawEditor2D(*font, nbObjectTypes);
        EXPECT_EQ(colorBlue, deviceManager->getColor());
        return testsupport::readBackBuffer();
    };
    // A reference frame holding only the given text in white at the given point, to compare with
    // the overlay.
    auto text = [&](I2 const& at, std::string const& value) {
        testsupport::begin2DFrame(colorBlack);
        deviceManager->setColor(colorWhite);
        font->drawText(at, value.c_str(), BasicVector<2u, float>(1.0f, 1.0f));
        return testsupport::readBackBuffer();
    };
    // Counts the pixels that differ within x0 <= x < x1 and y0 <= y < y1; 0 means the two frames
    // match there.
    auto sameIn = [](testsupport::Pixels const& a, testsupport::Pixels const& b, int x0, int y0, int x1, int y1) {
        int differences = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (a.rgb(x, y) != b.rgb(x, y))
                    ++differences;
        return differences;
    };

    // Drawing marks the current type, 0, as selected in the world.
    overlay(5);
    EXPECT_TRUE(world->getCubeType(0)->isSelectedInEditor);
    hold(KEY_F3);
    press(PAGE_UP);
    press(PAGE_UP);
    hold(KEY_F3, false);
    testsupport::Pixels const shown = overlay(5);
    // With type 2 current of 3, the counter reads "3 / 3", one-based. The top-left 55 x 58 area
    // must match the reference exactly.
    testsupport::Pixels const expected = text(I2(10, 10), "3 / 3");
    EXPECT_GT(expected.countDifferent(10, 10, 50, 18, Rgb(0, 0, 0)), 0);
    EXPECT_EQ(0, sameIn(shown, expected, 0, 0, 55, 58));
    // The wrong counter text must differ there, so the comparison above can tell counters apart.
    EXPECT_NE(0, sameIn(shown, text(I2(10, 10), "2 / 3"), 0, 0, 55, 58));
    // (35, 85) is the middle of the 50 x 50 top-face picture placed at (10, 60).
    EXPECT_TRUE(testsupport::rgbNear(FACE_A, shown.rgb(35, 85), 8)) << "top face of type 3";
    // The draw moved the selected flag from type 0 to type 2.
    EXPECT_TRUE(world->getCubeType(2)->isSelectedInEditor);
    EXPECT_FALSE(world->getCubeType(0)->isSelectedInEditor);
    // The tab: translucent black under "Menu".
    EXPECT_TRUE(testsupport::rgbNear(Rgb(127, 127, 127), overlay(5, colorWhite).rgb(width - 2, 28), 2));
    EXPECT_TRUE(testsupport::rgbNear(Rgb(255, 255, 255), overlay(5, colorWhite).rgb(width - 102, 28), 2));
    EXPECT_GT(shown.countDifferent(width - 100, 0, width, 10, Rgb(0, 0, 0)), 0) << "the tab's text";

    // Three removals with F3 leave no type. Outside the tab, the frame then holds only the "0 / 5"
    // line at (10, height - 50).
    hold(KEY_F3);
    press('r');
    press('r');
    press('r');
    hold(KEY_F3, false);
    testsupport::Pixels const noTypes = overlay(5);
    testsupport::Pixels const counter = text(I2(10, height - 50), "0 / 5");
    EXPECT_GT(counter.countDifferent(10, height - 50, 50, height - 42, Rgb(0, 0, 0)), 0);
    EXPECT_EQ(0, sameIn(noTypes, counter, 0, 0, width - 100, height));

    // During the dialog neither counter is drawn: one line per answered
    // question, the current question followed by the text field while a name
    // is asked, and the prompt at the bottom.
    typedef std::vector<std::pair<std::string, std::string>> Lines;
    // The reference for the dialog: each label at (10, (i + 1) x font height) with its value drawn
    // where the label ends, and the prompt at (10, height - 30).
    auto dialogAs = [&](Lines const& lines, char const* prompt) {
        testsupport::begin2DFrame(colorBlack);
        deviceManager->setColor(colorWhite);
        BasicVector<2u, float> const scale(1.0f, 1.0f);
        for (size_t i = 0; i < lines.size(); ++i) {
            I2 const after = font->drawText(I2(10, int(i + 1) * font->getHeight()), lines[i].first.c_str(), scale);
            font->drawText(after, lines[i].second.c_str(), scale);
        }
        font->drawText(I2(10, height - 30), prompt, scale);
        return testsupport::readBackBuffer();
    };
    // Compares the whole frame except the tab's 100 x 30 corner: every row from 30 down, plus the
    // top 30 rows left of the tab.
    auto differencesBesideTab = [&](testsupport::Pixels const& a, testsupport::Pixels const& b) {
        return sameIn(a, b, 0, 30, width, height) + sameIn(a, b, 0, 0, width - 100, 30);
    };
    pressHolding(KEY_F3, 'q');
    press("a.png");
    // At step 2 the top is answered, and the bottom row shows the field, which still holds
    // "a.png".
    press(ENTER);
    EXPECT_EQ(0, differencesBesideTab(overlay(5), dialogAs({{"Top texture: ", "a.png"}, {"Bottom texture: ", "a.png"}},
                                                          "Enter texture filename and then press enter.")));
    // Five ENTERs reach step 7, and 'y' answers it, so the x answer shows "yes" and the y question
    // shows an empty value.
    repeat(ENTER, 5);
    press('y');
    Lines const answered = {{"Top texture: ", "a.png"},  {"Bottom texture: ", "a.png"},
                            {"Front texture: ", "a.png"}, {"Back texture: ", "a.png"},
                            {"Left texture: ", "a.png"},  {"Right texture: ", "a.png"},
                            {"Repeat texture on x axis: ", "yes"}, {"Repeat texture on y axis: ", ""}};
    EXPECT_EQ(0, differencesBesideTab(overlay(5), dialogAs(answered,
                                                          "Do you want texture repeat? Press 'y' for yes or 'n' for no.")));
    press(ESCAPE);

    // An open box: translucent black, its picture just under it.
    click(width - 10, 10);
    clickButton(0);
    ASSERT_EQ("Help", editor->getEditorBoxes().back()->getTitle());
    // A title drag from (155, 105) to (25, 25) moves the box by (-130, -80), from (150, 100) to
    // (20, 20).
    editor->injectMouseEvent(mouse(155, 105, 0, GLManager::MOUSE_BUTTON_DOWN), 5);
    editor->injectMouseEvent(mouse(25, 25, 0, GLManager::MOUSE_DRAG), 5);
    editor->injectMouseEvent(mouse(25, 25, 0, GLManager::MOUSE_BUTTON_UP), 5);
    ASSERT_EQ(I2(20, 20), editor->getEditorBoxes().back()->getPosition());
    testsupport::Pixels const help = overlay(5, colorWhite);
    int const boxWidth = editor->getEditorBoxes().back()->getWidth();
    // With no buttons, the box is as wide as its title text plus 40.
    EXPECT_EQ(font->getWidth("Help", -1, 1.0f) + 40, boxWidth);
    // The picture starts just below the title bar, at y 51 for a box at y 20.
    EXPECT_TRUE(testsupport::rgbNear(HELP_PICTURE, help.rgb(21, 51), 8));
    // Inside the box, above the picture, white shows through the half-transparent black as about
    // 127. Above the box, at y 18, it stays white.
    EXPECT_TRUE(testsupport::rgbNear(Rgb(127, 127, 127), help.rgb(22, 48), 2));
    EXPECT_TRUE(testsupport::rgbNear(Rgb(255, 255, 255), help.rgb(22, 18), 2));
    EXPECT_TRUE(testsupport::rgbNear(Rgb(255, 255, 255), help.rgb(20 + boxWidth - 10, 30), 2)) << "the cross";
}

// A picture twice as wide as high, of one colour, as a face texture.
void writeWideFacePicture(std::string const& name, Rgb const& colour)
{
    // 8 x 4 pixels of 3 bytes each: 32 pixels, 96 bytes, all one colour.
    fixtures::Bytes rows;
    for (int i = 0; i < 8 * 4; ++i)
        for (int k = 0; k < 3; ++k)
            rows.push_back(static_cast<unsigned char>(colour[k]));
    // The same picture goes in both texture folders, since the dialog and the drawing read each
    // face from both.
    for (char const* folder : {"cube_textures/", "cube_shadowed_textures/"})
        fixtures::writePng(folder + name, {8, 4, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}});
}

TEST_F(EditorTest, OverlayPicturesAreFittedAndPlacedAndThePressedButtonShifts)
{
    // A view large enough for the six face pictures and the boxes.
    Scene2D* const view = deviceManager->getScene2D();
    // The 2D view follows the window, which is enlarged to 480 x 420 and waited for until frames
    // show the new size.
    view->setOrtho2DSizeFollowsWindow(true);
    glutReshapeWindow(480, 420);
    ASSERT_TRUE(testsupport::runFramesUntilWindowSize(I2(480, 420)));
    ASSERT_EQ(I2(480, 420), view->getOrtho2DSize());

    Rgb const faces[6] = {Rgb(250, 0, 0),   Rgb(0, 250, 0),   Rgb(0, 0, 250),
                          Rgb(250, 250, 0), Rgb(0, 250, 250), Rgb(250, 0, 250)};
    std::string names[6];
    for (int face = 0; face < 6; ++face) {
        names[face] = "f" + std::to_string(face) + ".png";
        writeWideFacePicture(names[face], faces[face]);
    }
    openWorldWithTypes(1);
    // A second type using the six wide pictures, with no repeat and collidable, is added and made
    // current.
    bool const noRepeat[3] = {false, false, false};
    world->addCubeType(names[0], names[1], names[2], names[3], names[4], names[5], noRepeat, true);
    pressHolding(KEY_F3, PAGE_UP);
    ASSERT_EQ(1, editor->getCurrentCubeType());
    auto overlay = [&](BasicVector<4u, unsigned char> const& background) {
        testsupport::begin2DFrame(background);
        editor->drawEditor2D(*font, 0);
        return testsupport::readBackBuffer();
    };

    // Each face within 50 x 50, proportions kept: 50 wide, 25 high, from
    // (10, 60 + 60 x face) in face order.
    testsupport::Pixels shown = overlay(colorBlack);
    for (int face = 0; face < 6; ++face) {
        int const top = 60 + 60 * face;
        EXPECT_TRUE(testsupport::rgbNear(faces[face], shown.rgb(12, top + 2), 8)) << face;
        EXPECT_TRUE(testsupport::rgbNear(faces[face], shown.rgb(57, top + 22), 8)) << face;
        EXPECT_EQ(Rgb(0, 0, 0), shown.rgb(62, top + 12)) << face;
        EXPECT_EQ(Rgb(0, 0, 0), shown.rgb(35, top + 28)) << face;
        EXPECT_EQ(Rgb(0, 0, 0), shown.rgb(8, top + 12)) << face;
    }

    // "Select a cube type" opens at (200, 150): each button shows its type's
    // top face within 30 x 30, right after the button's label.
    click(view->getOrtho2DSize().x() - 10, 10);
    clickButton(1);
    clickButton(0);
    EditorBox const* select = editor->getEditorBoxes().back();
    ASSERT_EQ("Select a cube type", select->getTitle());
    ASSERT_EQ(I2(200, 150), select->getPosition());
    shown = overlay(colorBlack);
    struct Picture {
        Rgb colour;
        // Type 0's a.png is square and fills 30 x 30. Type 1's top is 8 x 4 and fits as 30 x 15.
        int height;
    } const pictures[2] = {{FACE_A, 30}, {faces[0], 15}};
    for (int j = 0; j < 2; ++j) {
        std::string const label = std::to_string(j + 1);
        // Each picture starts 15 pixels plus the label's width right of the box's left edge, and
        // 35 + 50 j below its top.
        int const x = 200 + 15 + font->getWidth(label.c_str(), -1, 1.0f);
        int const y = 150 + 35 + 50 * j;
        Picture const& picture = pictures[j];
        EXPECT_TRUE(testsupport::rgbNear(picture.colour, shown.rgb(x + 2, y + 2), 8)) << j;
        EXPECT_TRUE(testsupport::rgbNear(picture.colour, shown.rgb(x + 27, y + picture.height - 3), 8)) << j;
        EXPECT_FALSE(testsupport::rgbNear(picture.colour, shown.rgb(x + 33, y + 5), 40)) << j;
        EXPECT_FALSE(testsupport::rgbNear(picture.colour, shown.rgb(x - 2, y + 5), 40)) << j;
        // Only the wide picture leaves room under it inside the 30-pixel square, so only then is a
        // pixel below it checked.
        if (picture.height < 30) {
            EXPECT_FALSE(testsupport::rgbNear(picture.colour, shown.rgb(x + 15, y + picture.height + 3), 40)) << j;
        }
    }

    // Held down, a button is drawn 5 pixels to the right: over white, the
    // button's layer doubles the box's.
    int const left = 200, right = 200 + select->getWidth(), row = 150 + 30 + 20;
    // Over white, one half-transparent layer gives about 127 (more than 100), and two give about
    // 63 (more than 40).
    auto layers = [&](testsupport::Pixels const& pixels, int x) {
        int const grey = pixels.rgb(x, row).x();
        return grey > 100 ? 1 : grey > 40 ? 2 : 0;
    };
    shown = overlay(colorWhite);
    EXPECT_EQ(2, layers(shown, left + 12));
    EXPECT_EQ(1, layers(shown, right - 7));
    // Held down, button 0 shifts 5 pixels right: left + 12 now shows only the box's layer, while
    // right - 7 is covered twice.
    editor->injectMouseEvent(mouse(left + 20, 150 + 55, GLManager::MOUSE_LEFT_BUTTON, GLManager::MOUSE_BUTTON_DOWN),
                             0);
    shown = overlay(colorWhite);
    EXPECT_EQ(1, layers(shown, left + 12));
    EXPECT_EQ(2, layers(shown, right - 7));
    // The button stays drawn pressed across frames until the up event.
    EXPECT_EQ(2, layers(overlay(colorWhite), right - 7)) << "pressed until the button comes up";
    editor->injectMouseEvent(mouse(left + 20, 150 + 55, GLManager::MOUSE_LEFT_BUTTON, GLManager::MOUSE_BUTTON_UP), 0);
    EXPECT_EQ(2, layers(overlay(colorWhite), left + 12));

    // The window goes back to the test size, and the view stops following it, so later tests in
    // the process see the usual size.
    glutReshapeWindow(testsupport::TEST_WINDOW_WIDTH, testsupport::TEST_WINDOW_HEIGHT);
    EXPECT_TRUE(testsupport::runFramesUntilWindowSize(I2(testsupport::TEST_WINDOW_WIDTH,
                                                          testsupport::TEST_WINDOW_HEIGHT)));
    view->setOrtho2DSizeFollowsWindow(false);
}

TEST_F(EditorTest, ACurrentTypeOutOfRangeEndsTheProgramAtTheNextDraw)
{
    openWorld({"a.png", "a.png"});
    hold(KEY_F3);
    // F3 is still held, so page up makes type 1 current. Removing the last type behind the
    // editor's back leaves type 1 out of range, and the next 2D draw ends the program with exit
    // code 1.
    press(PAGE_UP);
    world->removeLastCubeType();
    EXPECT_EXIT(
        {
            testsupport::begin2DFrame(colorBlack);
            editor->drawEditor2D(*font, 0);
        },
        testing::ExitedWithCode(1),
        scriptfixtures::literally("Condition: currentCubeType >= 0 && currentCubeType < indexedWorld->getNbCubeType()"));
}

// ============================================================================
// Real input
// ============================================================================

// Keys and clicks through the X server reach the editor with the codes and
// held flags that the device's callbacks give them.
TEST_F(EditorTest, RealKeysAndClicksReachTheEditorThroughTheDevice)
{
    openWorldWithTypes(1);
    std::string windowId;
    // Frames are run until the window with this test's title can be found, up to 100 frames.
    ASSERT_TRUE(testsupport::runFramesUntil([&] {
        windowId = testsupport::findWindowId("editor RealKeysAndClicksReachTheEditorThroughTheDevice");
        return !windowId.empty();
    }, 100));
    // Aside from the other tests' windows, which open at (0, 0).
    ASSERT_TRUE(testsupport::runXdotool({"windowmove", "--sync", windowId, "650", "450"}));
    // The window is raised so that the keys and clicks sent to it arrive.
    ASSERT_TRUE(testsupport::runXdotool({"windowraise", windowId}));
    KeyboardManager* const keys = deviceManager->getKeyboardManager();
    // One frame step, its input handed over as the world facade does.
    auto frame = [&] {
        // Input is taken from the device after each frame: first the key codes it collected, then
        // its mouse events, the same order for every frame.
        testsupport::runFrames(1);
        for (int code : keys->keyEvents)
            editor->injectKeyEvent(static_cast<unsigned char>(code), 0);
        for (MouseEvent const& event : deviceManager->getMouseEvents())
            editor->injectMouseEvent(event, 0);
    };
    // Runs up to 500 frames until the predicate holds, since X events arrive only after some
    // frames.
    auto frameUntil = [&](auto predicate) {
        for (int i = 0; i < 500; ++i) {
            frame();
            if (predicate())
                return true;
        }
        return false;
    };

    // Prior is page up, which raises the cursor's y to 1.
    ASSERT_TRUE(testsupport::runXdotool({"key", "--window", windowId, "Prior"}));
    EXPECT_TRUE(frameUntil([&] { return editor->getCursorPosition() == I3(0, 1, 0); }));

    // F2 is pressed and held; frames run until the device's held flag is set, so the next key sees
    // it.
    ASSERT_TRUE(testsupport::runXdotool({"keydown", "--window", windowId, "F2"}));
    ASSERT_TRUE(frameUntil([&] { return keys->keyStates[KEY_F2]; }));
    ASSERT_TRUE(testsupport::runXdotool({"key", "--window", windowId, "Left"}));
    // Left with F2 held moves x by 16 in the starting quadrant 0, from 0 to 16.
    EXPECT_TRUE(frameUntil([&] { return editor->getCursorPosition() == I3(16, 1, 0); }));
    ASSERT_TRUE(testsupport::runXdotool({"keyup", "--window", windowId, "F2"}));
    // F2 is released, and frames run until its flag clears, so no later key is read as an F2
    // command.
    ASSERT_TRUE(frameUntil([&] { return !keys->keyStates[KEY_F2]; }));

    // The test runs on an X server of its own, so the pointer stays where it is put.
    int const width = deviceManager->getScene2D()->getOrtho2DSize().x();
    // width - 40 and 12 lie inside the tab: within its last 100 pixels and above row 30.
    ASSERT_TRUE(testsupport::runXdotool(
        {"mousemove", "--window", windowId, "--sync", std::to_string(width - 40), "12"}));
    ASSERT_TRUE(testsupport::runXdotool({"click", "--window", windowId, "1"}));
    // The loop's result is not asserted; the next line checks that a box opened, so a timeout
    // shows up there.
    frameUntil([&] { return !editor->getEditorBoxes().empty(); });
    ASSERT_FALSE(editor->getEditorBoxes().empty());
    EXPECT_EQ("Menu", editor->getEditorBoxes().back()->getTitle());
}
