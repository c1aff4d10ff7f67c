/*
 * Builds the Lua text of the demo's game script. A header comment comes first, then globals naming
 * the save file, the counter icon and the lantern model, and a crystalFrames function listing the
 * crystal's frame files. The fixed body follows, holding the game loop, the HUD and the per-type
 * functions for crystals, lanterns and the follower. The body reads those globals, so they are
 * written first.
 */
#include "DemoScript.h"

#include "DemoFile.h"
#include "DemoObjectModels.h"
#include "DemoWorld.h"

// Passed to the script's saveGame and loadGame when G or L is pressed in play.
char const* const DemoScript::SAVE_FILE = "demo_save.sav";
// Loaded by the script as a 2D sprite and drawn at the HUD's top left beside the crystal count.
char const* const DemoScript::COUNTER_ICON = "hud_crystal.png";

namespace {

// The script has no standard library: only the engine's functions and what
// the language itself offers (arithmetic with %, tables, .. on numbers).
char const* const body = R"LUA(
-- ---- the game ----

function lua_getNbObjects()
    return 3
end

function lua_onInitGame()
    counterIcon = load2DSprite(COUNTER_ICON)
    pickupSound = loadSound("sound/jump.wav")
    setFogColor(170, 200, 235)
    setWaterEnable(1)
    setPlayerPosition(0, 10, 0)
    setGlobalVar("crystals", 0)
    saveKeyHeld = 0
    loadKeyHeld = 0
    message = ""
    messageUntil = 0
end

function lua_onUninitGame()
    unload2DSprite(counterIcon)
end

function showMessage(text)
    message = text
    messageUntil = getTime() + 1500
end

-- A key counts once per press, not for as long as it is held.
function keyPressed(lower, upper, wasHeld)
    local held = getKey(lower) + getKey(upper)
    if held > 1 then held = 1 end
    return held, held == 1 and wasHeld == 0
end

function lua_loop()
    -- In the editor its own keys and overlay hold the screen: the game's
    -- keys only follow their held state there, and no HUD is drawn.
    local playing = isEditorMode() == 0
    local pressed
    saveKeyHeld, pressed = keyPressed("g", "G", saveKeyHeld)
    if pressed and playing then
        saveGame(SAVE_FILE)
        showMessage("Game saved")
    end
    loadKeyHeld, pressed = keyPressed("l", "L", loadKeyHeld)
    if pressed and playing then
        loadGame(SAVE_FILE)
        showMessage("Game loaded")
    end

    clearBackground()
    draw3DWorld()
    draw2DWorld()
    if playing then
        drawHud()
    end
end

function drawHud()
    local width, height = getWindowSize()
    setColor(255, 255, 255, 255)
    draw2DSprite(counterIcon, 16, 16)
    drawText("Crystals: " .. getGlobalVar("crystals"), 56, 24)
    drawText("Walk: E D S F  Jump: space  Save: G  Load: L  Menu: Esc", 16, height - 30)
    if getTime() < messageUntil then
        drawTextCenter(message)
    end
end

-- ---- type 0: crystals that turn; walking into one collects it ----

crystalSpots = { {100, 60}, {-100, 100}, {260, -150}, {-60, -200}, {260, 120},
                 {-220, -40}, {40, 260}, {-300, 240} }

function lua_load_0()
    crystalModel = load3DModelAnimated(90, crystalFrames())
end

-- In the editor no object moves: the world saved there is the world placed.
function lua_manage_0()
    if isEditorMode() == 0 and getDistanceToPlayer() < 30 then
        local count = addToGlobalVar("crystals", 1)
        playSound(pickupSound)
        showMessage("Crystal collected!")
        local spot = crystalSpots[count % #crystalSpots + 1]
        setCurrentObjectPosition(spot[1], 0, spot[2])
    end
end

function lua_draw_0()
    draw3DModel(crystalModel)
end

function lua_unload_0()
    unload3DModel(crystalModel)
end

-- ---- type 1: lanterns that bob up and down around where they stand ----

function lua_load_1()
    lanternModel = load3DModel(LANTERN_FILE)
end

function lua_manage_1()
end

-- The bob is only drawn: the lantern itself stays where it was placed. A
-- triangle wave of 2 seconds, 7.5 below to 7.5 above.
function lua_draw_1()
    local phase = (getTime() % 2000) / 1000
    if phase > 1 then phase = 2 - phase end
    move3DPosition(0, 15 * phase - 7.5, 0)
    draw3DModel(lanternModel)
end

function lua_unload_1()
    unload3DModel(lanternModel)
end

-- ---- type 2: a figure that follows the player ----

function lua_load_2()
    followerModel = load3DModelAnimated(150, "obj_player/player_frame1.obj",
                                        "obj_player/player_frame2.obj", "obj_player/player_frame3.obj")
end

function lua_manage_2()
    if isEditorMode() == 1 then
        stopModelAnimation(followerModel)
        return
    end
    local px, py, pz = getPlayerPosition()
    local x, y, z = getCurrentObjectPosition()
    local distance = getDistanceToPlayer()
    if distance > 40 then
        local step = 60 * getPeriodDuration() / 1000000
        if step > distance - 40 then step = distance - 40 end
        x = x + (px - x) * step / distance
        z = z + (pz - z) * step / distance
        startModelAnimation(followerModel)
    else
        stopModelAnimation(followerModel)
    end
    setCurrentObjectPosition(x, py, z)
end

function lua_draw_2()
    draw3DModel(followerModel)
end

function lua_unload_2()
    unload3DModel(followerModel)
end
)LUA";

// Wraps text in double quotes with no escaping. The names passed in must therefore hold no quote
// or backslash.
std::string quoted(std::string const& text)
{
    return "\"" + text + "\"";
}

}

std::string DemoScript::makeScript()
{
    std::string script = "-- Kelvane demo game, written by make_demo.\n"
                         "-- Walk the plain (arrows or E D S F, space to jump), collect the turning\n"
                         "-- crystals, watch the lanterns bob and the figure that follows you.\n"
                         "-- G saves the game, L loads it, Escape opens the menu.\n\n";
    // Each constant becomes a Lua global, so the body's functions can read it whenever the engine
    // calls them.
    script += "SAVE_FILE = " + quoted(SAVE_FILE) + "\n";
    script += "COUNTER_ICON = " + quoted(COUNTER_ICON) + "\n";
    script += std::string("LANTERN_FILE = ") + quoted(std::string("obj_objects/") + DemoObjectModels::LANTERN_FILE) + "\n";
    // The crystal's frames are passed as the animated-model function's
    // trailing arguments: a Lua function that returns them all.
    std::string frames;
    // Frame 0 gives "obj_objects/crystal1.obj", and each later frame follows it after ", ". A Lua
    // call whose last argument is crystalFrames() receives every name as a separate argument, so
    // the body needs no edit when CRYSTAL_FRAMES changes.
    for (int frame = 0; frame < DemoObjectModels::CRYSTAL_FRAMES; ++frame)
        frames += (frame > 0 ? ", " : "") + quoted("obj_objects/" + DemoObjectModels::getCrystalFrameName(frame));
    script += "function crystalFrames() return " + frames + " end\n";
    // This line is only a Lua comment reporting DemoWorld's numbers. The body's lua_load_0 to
    // lua_load_2 and related functions fix which code handles each type, and the body's
    // lua_getNbObjects returns 3.
    script += "-- Object types: " + std::to_string(DemoWorld::CRYSTAL) + " crystal, " +
              std::to_string(DemoWorld::LANTERN) + " lantern, " + std::to_string(DemoWorld::FOLLOWER) +
              " follower.\n";
    // The body's crystals move to crystalSpots[count % 8 + 1] once collected, so the first pick-up
    // sends the crystal to the second spot. The lanterns bob in a 2-second triangle wave between
    // 7.5 below and 7.5 above. The follower closes in at 60 units per second but never comes
    // nearer than 40.
    return script + body;
}

// Returns false when DemoFile::write fails.
bool DemoScript::writeScript(std::string const& path)
{
    return DemoFile::write(path, makeScript());
}
