// The in-game world editor: a cursor moving through the cube grid, the key
// commands and draggable menu boxes that edit the cube world, the cube-type
// dialog, box placement cut at region borders, the script's single-box
// placement, the orbiting editor camera and the 3D and 2D overlays. Owns its
// menu boxes and its text field; works on an IndexedWorld it is lent.
#ifndef KELVANE_EDITOR3D_H
#define KELVANE_EDITOR3D_H

#include "BasicVector.h"
#include "EditText.h"
#include "MouseEvent.h"

#include <list>
#include <string>

class EditorBox;
class Font;
class IndexedWorld;

// The world file the game loads at start and the editor saves and reloads.
extern std::string const WORLD_FILENAME;
// The game script.
extern std::string const WORLD_LUA_SCRIPT;
// Colour of the editor's 2D texts; every editor sets it to white.
extern BasicVector<4u, unsigned char> colorText;
// The questions of the cube-type dialog, one per step.
extern char const* const INFO_CUBE_TYPE_CREATION[10];

class Editor3D {
public:
    Editor3D(Font const& font, IndexedWorld* indexedWorld);
    ~Editor3D();
    Editor3D(Editor3D const&) = delete;
    Editor3D& operator=(Editor3D const&) = delete;

    // ---- input in editor mode ----
    // key: the key code cut to one byte (F1 to F12 arrive as 0 to 11).
    // nbObjectTypes: the number of script-object types the script reports.
    void injectKeyEvent(unsigned char key, int nbObjectTypes);
    void injectMouseEvent(MouseEvent const& event, int nbObjectTypes);

    // ---- camera and drawing in editor mode (need the device) ----
    void updateCameraEditingMode();
    void drawEditor3D() const;
    void drawEditor2D(Font const& font, int nbObjectTypes);

    // ---- cube grid ----
    BasicVector<3u, float> getRealFromCubeZoneIndex(BasicVector<3u, int> const& index) const;
    BasicVector<3u, int> getCubeZoneIndexFromReal(BasicVector<3u, float> const& p) const;

    // ---- box placement: corners in cube indices, the larger one exclusive ----
    // One box lying in one region; equal corners on an axis end the program.
    bool addCubeZone(BasicVector<3u, int> const& a, BasicVector<3u, int> const& b, int cubeType);
    // A box of any extent, cut at region borders; true when every piece was
    // accepted (the pieces before a refused one stay).
    bool addCubeZoneWithRegionLimitCaretaking(BasicVector<3u, int> const& a,
                                              BasicVector<3u, int> const& b, int cubeType);

    // ---- the script's single-box placement (game mode) ----
    // False, with nothing added, when the corners are equal on an axis.
    bool createOnlyCube(BasicVector<3u, int> const& a, BasicVector<3u, int> const& b, int cubeType);
    // False, with nothing changed, while a placement is already in progress.
    bool startOnlyCubeCreation(BasicVector<3u, float> const& position);
    // True while a placement runs: the key or event is taken from the player.
    bool injectKeyEventOnlyCube(unsigned char key);
    bool injectMouseEventOnlyCube(MouseEvent const& event);
    // Writes both corners while a placement runs; true once, when confirmed.
    bool manageOnlyCubeCreation(BasicVector<3u, int>& first, BasicVector<3u, int>& second);
    bool isManagingOnlyCube() const { return managingOnlyCube; }
    void drawOnlyCubeCreation() const;

    // ---- state, for the world facade and the tests ----
    BasicVector<3u, int> const& getCursorPosition() const { return cursorPosition; }
    bool getIsSelecting() const { return isSelecting; }
    int getCameraQuadrant() const { return cameraQuadrant; }
    BasicVector<3u, float> const& getCameraAngle() const { return cameraAngle; }
    float getCameraDistance() const { return cameraDistance; }
    int getCurrentCubeType() const { return currentCubeType; }
    int getCurrentCustomObjectType() const { return currentCustomObjectType; }
    int getCreationStep() const { return creationStep; }
    bool getIsModifyingCubeType() const { return isModifyingCubeType; }
    std::string const& getEditText() const { return editText.getText(); }
    std::list<EditorBox*> const& getEditorBoxes() const { return editorBoxes; }
    BasicVector<3u, int> const& getOnlyCubeMovingCorner() const { return onlyCubeMovingCorner; }
    BasicVector<3u, int> const& getOnlyCubeFixedCorner() const { return onlyCubeFixedCorner; }

private:
    // The one-cube step of an arrow or page key in the current quadrant.
    BasicVector<3u, int> getDirectionModifierFromDirectionKey_(int key) const;

    using KeyAction = void (Editor3D::*)(unsigned char key, int nbObjectTypes);
    struct KeyCommand {
        unsigned char key;
        KeyAction action;
    };
    static KeyCommand const KEY_COMMANDS[];

    using MenuAction = void (Editor3D::*)(EditorBox* clicked, int button, int nbObjectTypes);
    struct MenuEntry {
        char const* label;
        char const* opens;  // title of the box this entry opens instead of the clicked one
        MenuAction action;  // otherwise run with the clicked box
    };
    struct MenuBox;
    static MenuBox const MENU_BOXES[];

    // ---- key commands ----
    bool isHeld_(int keyCode) const;
    BasicVector<3u, float> getCursorPoint_() const;
    void keySpace_(unsigned char key, int nbObjectTypes);
    void keyDelete_(unsigned char key, int nbObjectTypes);
    void keyRemoveAll_(unsigned char key, int nbObjectTypes);
    void keyShadows_(unsigned char key, int nbObjectTypes);
    void keyResetCursor_(unsigned char key, int nbObjectTypes);
    void keyLoad_(unsigned char key, int nbObjectTypes);
    void keySave_(unsigned char key, int nbObjectTypes);
    void keyModifyCubeType_(unsigned char key, int nbObjectTypes);
    void keyNewCubeType_(unsigned char key, int nbObjectTypes);
    void keyRemove_(unsigned char key, int nbObjectTypes);
    void keyAddCustomObject_(unsigned char key, int nbObjectTypes);
    void keyGenerate_(unsigned char key, int nbObjectTypes);
    void keyDirection_(unsigned char key, int nbObjectTypes);

    // ---- commands shared by keys and menus ----
    void selectPreviousCubeType_();
    void selectNextCubeType_();
    void selectPreviousCustomObjectType_();
    void selectNextCustomObjectType_(int nbObjectTypes);
    // The type shown once the last one is gone; never below 0.
    void selectTypeBeforeLast_();
    void removeLastCubeType_();
    void loadWorld_();
    void openCubeTypeDialog_(bool modify);
    // The landscape generators at the cursor; false when the height-map
    // picture is missing.
    void generateRegion_(int type, bool randomCubes);
    bool generateWorld_(bool randomCubes);

    // ---- cube-type dialog ----
    void injectKeyEventCubeTypeDialog_(unsigned char key);
    void commitCubeTypeDialog_();
    // Why the type could not be drawn: "missing file : " or "unreadable
    // picture : " and what, for the first of its twelve pictures, in the
    // order the type loads them, that the picture loader would fail on (a
    // name missing from the plain folder, or not allowed, is given alone).
    // Empty when every picture can be read.
    std::string findTextureProblem_() const;
    void drawCubeTypeDialog_(Font const& font);

    // ---- menu boxes ----
    void manageEditorBoxes_(MouseEvent const& event, int nbObjectTypes);
    static MenuBox const* findMenuBox_(std::string const& title);
    // The new box is put on top; the clicked box, when given, is closed.
    EditorBox* openBox_(std::string const& title, EditorBox* clicked);
    void closeBox_(EditorBox* box);
    void fillSelectCubeTypeBox_(EditorBox* box);
    void fillHelpBox_(EditorBox* box);
    void menuPreviousCubeType_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuNextCubeType_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuRemoveLastCubeType_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuModifyCubeType_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuNewCubeType_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuSelectCubeType_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuPreviousCustomObjectType_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuNextCustomObjectType_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuRemoveElement_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuRemoveNearestElement_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuClearRegion_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuClearAll_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuShadowsOneRegion_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuShadowsAll_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuSave_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuLoad_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuCloseClicked_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuGenerateRegion_(EditorBox* clicked, int button, int nbObjectTypes);
    void menuGenerateWorld_(EditorBox* clicked, int button, int nbObjectTypes);

    // ---- drawing ----
    // Red wireframe markers at both corners and the box between them.
    void drawCornerBox_(BasicVector<3u, int> const& moving, BasicVector<3u, int> const* fixed) const;

    BasicVector<3u, int> cursorPosition;
    BasicVector<3u, int> selectionStart;
    bool isSelecting;
    BasicVector<3u, float> cameraAngle;
    int cameraQuadrant;
    int currentCustomObjectType;
    int currentCubeType;
    int creationStep;
    bool isModifyingCubeType;
    std::string textureNames[6];
    bool textureRepeat[3];
    bool isCollidable;
    EditText editText;
    IndexedWorld* indexedWorld; // lent by the world facade
    float cameraDistance;
    std::list<EditorBox*> editorBoxes; // owned; the back is the top-most box
    bool managingOnlyCube;
    BasicVector<3u, int> onlyCubeMovingCorner;
    BasicVector<3u, int> onlyCubeFixedCorner;
    bool onlyCubeConfirmed;
    float cursorCubeSize;
};

#endif
