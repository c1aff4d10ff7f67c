#include "GameTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using gametest::Ending;
using gametest::Game;
using gametest::Synced;

// The hooks of the demo world's three object types, doing nothing.
std::string const quietObjects = R"LUA(
function lua_getNbObjects() return 3 end
function lua_load_0() end function lua_manage_0() end function lua_draw_0() end function lua_unload_0() end
function lua_load_1() end function lua_manage_1() end function lua_draw_1() end function lua_unload_1() end
function lua_load_2() end function lua_manage_2() end function lua_draw_2() end function lua_unload_2() end
function lua_onInitGame() print("init") end
function lua_onUninitGame() print("uninit") end
)LUA";

// A script that draws the world, prints "ready" in its first frame, reports
// the editor mode when it changes and "sync N" at each press of the right
// mouse button (its held state reaches the script even while a menu is open).
std::string const inputScript = quietObjects + R"LUA(
frames = 0 lastMode = 0 syncHeld = 0 syncs = 0
function lua_loop()
    frames = frames + 1
    if frames == 1 then print("ready") end
    local mode = isEditorMode()
    if mode ~= lastMode then print("editor " .. mode) lastMode = mode end
    local left, middle, right = getMouseInfos()
    if right == 1 and syncHeld == 0 then syncs = syncs + 1 print("sync " .. syncs) end
    syncHeld = right
    clearBackground() draw3DWorld() draw2DWorld()
end
)LUA";

// Positions of each expected text in out, in order; fails at the first one
// missing or out of order.
::testing::AssertionResult inOrder(std::string const& out, std::vector<std::string> const& texts)
{
    std::size_t pos = 0;
    for (std::string const& text : texts) {
        std::size_t const found = out.find(text, pos);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "'" << text << "' missing after byte " << pos << " of:\n" << out;
        pos = found + text.size();
    }
    return ::testing::AssertionSuccess();
}

int occurrences(std::string const& text, std::string const& part)
{
    int count = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++count;
    return count;
}

TEST(Application, StartsInOrderQuitsInItsFirstFrameAndEndsWithStatusZero)
{
    std::string const script = quietObjects + R"LUA(
frames = 0
function lua_loop()
    frames = frames + 1
    print("loop " .. frames)
    quitGame()
    print("after quit")
end
)LUA";
    struct Case {
        char const* name;
        std::vector<std::string> arguments;
        bool noArguments;
    } const cases[] = {
        {"program path only", {}, false},
        {"three extra arguments", {"one", "two words", ""}, false},
        {"no arguments at all", {}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Game game(script);
        game.start(c.arguments, c.noArguments);
        Ending const ending = game.wait();
        EXPECT_EQ(0, ending.exitCode) << ending.err;
        EXPECT_TRUE(inOrder(ending.out, {
            "================ Initializing ...\n", "==== Loading world from file 'world.dat'\n",
            "==== Loading world done\n", "==== Loading player\n", "==== Player loaded\n",
            "==== Loading skybox\n", "==== Skybox loaded\n", "==== Reload script file\n",
            "Loading script 'world.lua' ... done.\n", "lua print: init\n", "==== Script file reloaded\n",
            "================ Initialized, first draw ...\n", "lua print: loop 1\n", "lua print: after quit\n",
            "lua print: uninit\n"}));
        EXPECT_EQ(1, occurrences(ending.out, "lua print: loop"));
        EXPECT_EQ(1, occurrences(ending.out, "lua print: uninit"));
    }
}

TEST(Application, EveryWayOfQuittingRunsTheOrderlyShutdown)
{
    struct Case {
        char const* name;
        bool (*quit)(Game&);
    } const cases[] = {
        {"click on the quit box", [](Game& g) { return g.key("Escape") && g.click(100, 380); }},
        {"'Q' in the main menu", [](Game& g) { return g.key("Escape") && g.key("Q"); }},
        {"wheel notch over the quit box",
         [](Game& g) {
             return g.key("Escape") && g.click(60, 400, 5);
         }},
        {"window manager's close button", [](Game& g) { return g.requestClose(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Game game(inputScript);
        game.start();
        ASSERT_TRUE(game.waitForOutput("lua print: ready\n"));
        ASSERT_TRUE(c.quit(game));
        Ending const ending = game.wait();
        EXPECT_EQ(0, ending.exitCode) << ending.err;
        EXPECT_EQ(1, occurrences(ending.out, "lua print: uninit\n"));
        // Nothing that needs the closed window ran: freeglut would have
        // said so and ended the process.
        EXPECT_EQ(std::string::npos, ending.err.find("freeglut")) << ending.err;
    }
}

TEST(Application, MainMenuHoldsInputUntilResumedAndLeadsToTheOptions)
{
    Game game(inputScript);
    game.start();
    ASSERT_TRUE(game.waitForOutput("lua print: ready\n"));
    Synced sync(game);

    // Escape opens the menu: 'a' no longer reaches the world, nor does a
    // click just outside the resume box.
    ASSERT_TRUE(game.key("Escape") && game.key("a") && game.click(150, 180) && game.key("a"));
    ASSERT_TRUE(sync());
    EXPECT_EQ(std::string::npos, game.out().find("editor 1"));
    ASSERT_TRUE(game.click(100, 180));
    ASSERT_TRUE(game.key("a"));
    EXPECT_TRUE(game.waitForOutput("lua print: editor 1\n"));
    // Back to the game: the editor's frames are slow to draw.
    ASSERT_TRUE(game.key("a"));
    EXPECT_TRUE(game.waitForOutput("lua print: editor 0\n"));

    // The options box; any key there goes back to the main menu, not out of
    // the game. The back box does the same.
    ASSERT_TRUE(game.key("Escape") && game.click(100, 280) && game.key("q"));
    ASSERT_TRUE(sync());
    ASSERT_TRUE(game.click(100, 280) && game.click(230, 30));
    ASSERT_TRUE(sync());
    EXPECT_EQ(std::string::npos, game.out().find("uninit"));

    // In the editor, 'q' with F3 held starts the cube-type dialog; Escape
    // then cancels the dialog instead of opening the menu, so the next 'q'
    // does not quit.
    std::size_t const mark = game.out().size();
    ASSERT_TRUE(game.key("Escape") && game.key("a"));
    ASSERT_TRUE(game.waitForOutput("lua print: editor 1\n", mark));
    ASSERT_TRUE(game.xdotool({"keydown", "F3"}) && game.key("q"));
    ASSERT_TRUE(sync());
    ASSERT_TRUE(game.xdotool({"keyup", "F3"}) && game.key("Escape") && game.key("q"));
    ASSERT_TRUE(sync());
    EXPECT_EQ(std::string::npos, game.out().find("uninit"));
    ASSERT_TRUE(game.key("Escape") && game.key("q"));
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
    EXPECT_EQ(1, occurrences(ending.out, "lua print: uninit\n"));
}

// The vertex count of the first "Loaded " line after from.
long loadedVertices(std::string const& out, std::size_t from)
{
    std::size_t const line = out.find("Loaded ", from);
    std::size_t const comma = out.find(", ", line);
    if (line == std::string::npos || comma == std::string::npos)
        return -1;
    return std::atol(out.c_str() + comma + 2);
}

TEST(Application, OptionsMenuEntriesShowTheirEffects)
{
    Game game(inputScript);
    game.start();
    ASSERT_TRUE(game.waitForOutput("lua print: ready\n"));
    ASSERT_TRUE(game.waitForOutput("Loaded "));
    long const withShadows = loadedVertices(game.out(), 0);
    ASSERT_TRUE(game.key("Escape") && game.click(100, 280));

    // View distance up: the next ring of regions comes into range.
    std::size_t mark = game.out().size();
    ASSERT_TRUE(game.click(200, 370));
    EXPECT_TRUE(game.waitForOutput("Loaded ", mark));
    // Down three times: from 1320 to 764, two rings fall out of range.
    mark = game.out().size();
    ASSERT_TRUE(game.click(100, 370) && game.click(100, 370) && game.click(100, 370));
    EXPECT_TRUE(game.waitForOutput("Removed ", mark));
    // Back up to the start distance for the shadow counts.
    ASSERT_TRUE(game.click(200, 370) && game.click(200, 370));

    // Shadows off and on: the regions are rebuilt without, then with, the
    // shadow triangles.
    mark = game.out().size();
    ASSERT_TRUE(game.click(100, 470));
    ASSERT_TRUE(game.waitForOutput("Loaded ", mark));
    long const withoutShadows = loadedVertices(game.out(), mark);
    mark = game.out().size();
    ASSERT_TRUE(game.click(200, 470));
    ASSERT_TRUE(game.waitForOutput("Loaded ", mark));
    EXPECT_LT(withoutShadows, withShadows);
    EXPECT_EQ(withShadows, loadedVertices(game.out(), mark));

    // A sized full-screen mode changes nothing here; the native one fills
    // the screen.
    mark = game.out().size();
    ASSERT_TRUE(game.click(300, 220) && game.click(200, 180));
    EXPECT_TRUE(game.waitForOutput("Rescaling to (1024,768)\n", mark));
    EXPECT_EQ(std::string::npos, game.out().find("Rescaling to (1280,800)"));

    // The options menu stayed open all along: a key takes it back to the
    // main menu, where 'q' quits.
    ASSERT_TRUE(game.key("z") && game.key("q"));
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
}

TEST(Application, ScriptSavesAndLoadsGamesLoadFirstInOneFrame)
{
    std::string const script = quietObjects + R"LUA(
frames = 0
function show()
    local x, y, z = getPlayerPosition()
    local ax, ay, distance = getCameraAngleAndDistance()
    print("player " .. x .. " " .. y .. " " .. z .. " yaw " .. ay .. " pitch " .. ax)
    print("a " .. getGlobalVar("a") .. " b " .. getGlobalVar("b") .. " c " .. getGlobalVar("c"))
end
function lua_loop()
    frames = frames + 1
    if frames == 1 then
        setPlayerMovementNone()
        setPlayerPosition(1, 2, 3)
        setCameraAngleAndDistance(-10, 45, 30)
        setGlobalVar("b", 2) setGlobalVar("a", 1)
        saveGame("first.sav")
    elseif frames == 3 then
        setPlayerPosition(7, 8, 9)
        setCameraAngleAndDistance(20, 90, 30)
        setGlobalVar("a", 5) setGlobalVar("c", 9)
        loadGame("first.sav")
        saveGame("second.sav")
    elseif frames == 5 then
        show()
        loadGame("missing.sav")
    elseif frames == 7 then
        show()
        quitGame()
    end
end
)LUA";
    Game game(script);
    Ending const ending = game.run();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
    EXPECT_TRUE(inOrder(ending.out, {"Saving game into file first.sav\n", "Loading game from file first.sav\n",
                                     "Saving game into file second.sav\n",
                                     "lua print: player 1 2 3 yaw 45 pitch -10\n", "lua print: a 1 b 2 c 0\n",
                                     "lua print: player 1 2 3 yaw 45 pitch -10\n", "lua print: a 1 b 2 c 0\n"}));
    EXPECT_EQ(std::string::npos, ending.out.find("missing.sav"));
    std::string const first = testsupport::readFile("first.sav");
    // 24 bytes of player, the count, then "a" and "b" with their values.
    EXPECT_EQ(28u + 2 * 9u, first.size());
    EXPECT_EQ(first, testsupport::readFile("second.sav"));
    EXPECT_EQ(std::string("\1\0\0\0a\1\0\0\0", 9), first.substr(28, 9));
}

TEST(Application, AFailedSaveKeepsThePreviousFileAndTheGameGoesOn)
{
    // A name of 250 bytes leaves no room in a folder entry for the longer
    // name of the temporary file.
    std::string const kept = std::string(246, 'k') + ".sav";
    std::string const script = quietObjects + R"LUA(
frames = 0
function lua_loop()
    frames = frames + 1
    if frames == 1 then saveGame(")LUA" + kept + R"LUA(") end
    if frames == 2 then saveGame("no/such/folder/game.sav") end
    if frames == 4 then print("still running") quitGame() end
end
)LUA";
    Game game(script);
    testsupport::writeFile(kept, "previous");
    Ending const ending = game.run();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
    EXPECT_TRUE(inOrder(ending.out, {"Saving game into file " + kept + "\n",
                                     "Saving game into file no/such/folder/game.sav\n", "lua print: still running\n"}));
    EXPECT_EQ("previous", testsupport::readFile(kept));
    EXPECT_EQ(2, occurrences(ending.err, "\n"));
    EXPECT_EQ(1, occurrences(ending.err, "Can't save the game into file " + kept + ": "));
    EXPECT_EQ(1, occurrences(ending.err, "Can't save the game into file no/such/folder/game.sav: "));
    EXPECT_FALSE(std::filesystem::exists("no"));
}

TEST(Application, FunctionKeyReachesTheWorldInGameMode)
{
    // lua_getNbObjects runs once for each key or mouse event given to the
    // world; the script reports each frame that had such events.
    std::string const script = quietObjects + R"LUA(
calls = 0 frames = 0
function lua_getNbObjects() calls = calls + 1 return 3 end
function lua_loop()
    frames = frames + 1
    if frames == 1 then print("ready") end
    if calls > 0 then print("events " .. calls) calls = 0 end
end
)LUA";
    Game game(script);
    game.start();
    ASSERT_TRUE(game.waitForOutput("lua print: ready\n"));
    std::size_t const mark = game.out().size();
    ASSERT_TRUE(game.xdotool({"key", "F5"}));
    EXPECT_TRUE(game.waitForOutput("lua print: events 1\n", mark));
    ASSERT_TRUE(game.requestClose());
    EXPECT_EQ(0, game.wait().exitCode);
}

TEST(Application, ASpriteKeptPastTheShutdownHookIsFatal)
{
    std::string const script = R"LUA(
function lua_getNbObjects() return 3 end
function lua_load_0() end function lua_manage_0() end function lua_draw_0() end function lua_unload_0() end
function lua_load_1() end function lua_manage_1() end function lua_draw_1() end function lua_unload_1() end
function lua_load_2() end function lua_manage_2() end function lua_draw_2() end function lua_unload_2() end
function lua_onInitGame() kept = load2DSprite("loading.png") end
function lua_loop() quitGame() end
function lua_onUninitGame() print("uninit") end
)LUA";
    Game game(script);
    Ending const ending = game.run();
    EXPECT_EQ(1, ending.exitCode);
    EXPECT_NE(std::string::npos, ending.out.find("lua print: uninit\n"));
    EXPECT_NE(std::string::npos, ending.err.find("\nCondition: sprites.size() == 0\n")) << ending.err;
}

// The demo script itself, with a few lines added after it.
std::string demoWith(std::string const& extra)
{
    return testsupport::readFile(gametest::demoFolder() + "/world.lua") + extra;
}

TEST(Application, DemoFrameShowsSkyGroundAndPlayer)
{
    Game game(demoWith(R"LUA(
demoLoop = lua_loop
shownFrames = 0
function lua_loop()
    demoLoop()
    shownFrames = shownFrames + 1
    if shownFrames == 60 then print("shown") end
end
)LUA"));
    game.start();
    ASSERT_TRUE(game.waitForOutput("lua print: shown\n"));
    Game::Screen const screen = game.screenshot();
    ASSERT_GE(screen.width, 800);
    ASSERT_GE(screen.height, 600);
    auto count = [&](int x0, int y0, int x1, int y1, bool (*match)(unsigned char const*)) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += match(screen.at(x, y)) ? 1 : 0;
        return n;
    };
    int const area = 41 * 41;
    // Sky above the horizon, blue over red.
    EXPECT_GT(count(380, 80, 420, 120, [](unsigned char const* p) { return p[2] > p[0] + 20 && p[2] > 150; }),
              area * 9 / 10);
    // Grass under the player, green over red and blue.
    EXPECT_GT(count(380, 470, 420, 510, [](unsigned char const* p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; }),
              area * 9 / 10);
    // The player in the middle: its red shirt and blue trousers, shaded.
    EXPECT_GT(count(370, 290, 430, 370,
                    [](unsigned char const* p) { return p[0] > 90 && p[0] > 3 * p[1] && p[0] > 3 * p[2]; }),
              200);
    EXPECT_GT(count(370, 340, 430, 410,
                    [](unsigned char const* p) { return p[2] > 60 && p[2] > 2 * p[0] && p[2] > p[1] + 30; }),
              100);
    ASSERT_TRUE(game.key("Escape") && game.key("q"));
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
}

TEST(Application, DemoCountsCrystalsAndSavesAndLoadsOnItsKeys)
{
    Game game(demoWith(R"LUA(
demoLoop = lua_loop
shownFrames = 0 lastCount = 0
function lua_loop()
    demoLoop()
    shownFrames = shownFrames + 1
    -- Onto the first crystal of the plain.
    if shownFrames == 10 then setPlayerPosition(100, 0, 60) end
    local count = getGlobalVar("crystals")
    if count ~= lastCount then print("crystals " .. count) lastCount = count end
end
)LUA"));
    game.start();
    ASSERT_TRUE(game.waitForOutput("lua print: crystals 1\n"));
    // The script reads held keys: each is held until the game has seen it.
    ASSERT_TRUE(game.xdotool({"keydown", "g"}));
    EXPECT_TRUE(game.waitForOutput("Saving game into file demo_save.sav\n"));
    ASSERT_TRUE(game.xdotool({"keyup", "g"}) && game.xdotool({"keydown", "l"}));
    EXPECT_TRUE(game.waitForOutput("Loading game from file demo_save.sav\n"));
    ASSERT_TRUE(game.xdotool({"keyup", "l"}));
    ASSERT_TRUE(game.requestClose());
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
    // The counter is in the save: 28 bytes, then "crystals" and its value 1.
    std::string const save = testsupport::readFile("demo_save.sav");
    EXPECT_EQ(28u + 16u, save.size());
    EXPECT_EQ(std::string("\10\0\0\0crystals\1\0\0\0", 16), save.substr(28, 16));
}


TEST(Application, DemoLeavesTheScreenAndTheKeysToTheEditor)
{
    // Counts the demo's sprite and text draws of each frame, and reports
    // every change of the mode and of whether anything was drawn.
    Game game(demoWith(R"LUA(
realSprite = draw2DSprite realText = drawText realCentred = drawTextCenter
hudDraws = 0
function draw2DSprite(s, x, y) hudDraws = hudDraws + 1 realSprite(s, x, y) end
function drawText(t, x, y) hudDraws = hudDraws + 1 realText(t, x, y) end
function drawTextCenter(t) hudDraws = hudDraws + 1 realCentred(t) end
demoLoop = lua_loop
lastState = ""
function lua_loop()
    hudDraws = 0
    demoLoop()
    local hud = 0
    if hudDraws > 0 then hud = 1 end
    local state = "mode " .. isEditorMode() .. " hud " .. hud
    if state ~= lastState then print(state) lastState = state end
end
)LUA"));
    game.start();
    ASSERT_TRUE(game.waitForOutput("lua print: mode 0 hud 1\n"));
    ASSERT_TRUE(game.key("a"));
    EXPECT_TRUE(game.waitForOutput("lua print: mode 1 hud "));
    // 'g' and 'l' are the editor's: a landscape, the world file again.
    std::size_t mark = game.out().size();
    ASSERT_TRUE(game.xdotool({"keydown", "g"}));
    EXPECT_TRUE(game.waitForOutput("Generate random at ", mark));
    ASSERT_TRUE(game.xdotool({"keyup", "g"}));
    mark = game.out().size();
    ASSERT_TRUE(game.xdotool({"keydown", "l"}));
    EXPECT_TRUE(game.waitForOutput("==== Loading world from file 'world.dat'\n", mark));
    ASSERT_TRUE(game.xdotool({"keyup", "l"}));
    mark = game.out().size();
    ASSERT_TRUE(game.key("a"));
    EXPECT_TRUE(game.waitForOutput("lua print: mode 0 hud 1\n", mark));
    ASSERT_TRUE(game.requestClose());
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
    EXPECT_EQ(1, occurrences(ending.out, "lua print: mode 1 hud 0\n")) << ending.out;
    EXPECT_EQ(0, occurrences(ending.out, "lua print: mode 1 hud 1\n")) << ending.out;
    EXPECT_EQ(std::string::npos, ending.out.find("Saving game")) << ending.out;
    EXPECT_EQ(std::string::npos, ending.out.find("Loading game")) << ending.out;
}


TEST(Application, DemoEditorHelpKeysDeleteWhatTheySay)
{
    // The crystals stand still here. In the editor each frame reports, when
    // it changes, how many were managed near the cursor's start at the
    // origin, where the demo world has none.
    Game game(demoWith(R"LUA(
near = 0 lastNear = -1
function lua_manage_0()
    local x, y, z = getCurrentObjectPosition()
    if x > -30 and x < 30 and z > -30 and z < 30 then near = near + 1 end
end
demoLoop = lua_loop
function lua_loop()
    demoLoop()
    if isEditorMode() == 1 and near ~= lastNear then print("near " .. near) lastNear = near end
    near = 0
end
)LUA"));
    game.start();
    ASSERT_TRUE(game.waitForOutput("Loaded "));
    ASSERT_TRUE(game.key("a"));
    ASSERT_TRUE(game.waitForOutput("lua print: near 0\n"));
    // The help's lines: "x: script object" puts a crystal (type 0) at the
    // cursor, "Del: delete the object put at the cursor" takes it away.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        std::size_t mark = game.out().size();
        ASSERT_TRUE(game.key("x"));
        ASSERT_TRUE(game.waitForOutput("lua print: near 1\n", mark));
        mark = game.out().size();
        ASSERT_TRUE(game.key("Delete"));
        EXPECT_TRUE(game.waitForOutput("lua print: near 0\n", mark));
    }
    ASSERT_TRUE(game.requestClose());
    Ending const ending = game.wait();
    EXPECT_EQ(0, ending.exitCode) << ending.err;
    EXPECT_EQ(std::string::npos, ending.out.find("lua print: near 2")) << ending.out;
}

}
