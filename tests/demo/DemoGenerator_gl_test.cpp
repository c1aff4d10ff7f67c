/*
 * Runs the demo generator as its own process and checks its results. These are the files it
 * writes, with identical plain and shadowed texture folders and the same bytes when run again. The
 * tests also check its exit codes and messages for a missing argument, a folder it cannot create,
 * a file blocked by a folder in the way, and a missing display.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>

namespace {

std::string const makeDemo = testsupport::binaryPath("demo/make_demo");

// Names starting with '.' are skipped, which also drops "." and ".."; a folder that cannot be
// opened gives an empty set.
std::set<std::string> listFolder(std::string const& folder)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

TEST(MakeDemo, WritesEveryFileTheGameReads)
{
    testsupport::TempDir dir;
    // Neither folder exists yet, so the tool must create both levels.
    std::string const folder = dir.path() + "/new/game";
    testsupport::ProcessResult const run = testsupport::runProcess({makeDemo, folder});
    ASSERT_EQ(0, run.exitCode) << run.err;
    // A successful run writes nothing to the error stream.
    EXPECT_EQ("", run.err);

    // Everything the start-up, the world, the player and the editor open by name.
    char const* const required[] = {
        "default_font.png", "loading.png", "menus/main_menu.png", "menus/options_menu.png",
        "menus/menu_mouse.png", "menus/editor_box.png", "whiteTexture.png",
        "black_semi_transparent.png", "water.png", "world_heightmap.png", "skybox/top.png",
        "skybox/bottom.png", "skybox/left.png", "skybox/right.png", "skybox/front.png",
        "skybox/back.png", "obj_player/player_frame1.obj", "obj_player/player_frame2.obj",
        "obj_player/player_frame3.obj", "obj_player/player_frame4.obj",
        "obj_player/player_frame5.obj", "sound/walk.wav", "sound/jump.wav", "world.dat",
        "world.lua",
    };
    for (char const* name : required) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(testsupport::readFile(folder + "/" + name).empty());
    }

    // Cube types name one file for both folders.
    std::set<std::string> const plain = listFolder(folder + "/cube_textures");
    EXPECT_FALSE(plain.empty());
    // Both folders must hold the same file names.
    EXPECT_EQ(plain, listFolder(folder + "/cube_shadowed_textures"));

    // Writing again over an existing folder gives the same files.
    std::string const font = testsupport::readFile(folder + "/default_font.png");
    // Running again over the filled folder must succeed and leave the font file byte for byte the
    // same.
    ASSERT_EQ(0, testsupport::runProcess({makeDemo, folder}).exitCode);
    EXPECT_EQ(font, testsupport::readFile(folder + "/default_font.png"));
}

TEST(MakeDemo, RefusesAMissingOrUnwritableFolder)
{
    testsupport::TempDir dir;
    testsupport::ProcessResult const usage = testsupport::runProcess({makeDemo});
    // Without a folder argument it exits with 2 and prints only the usage line.
    EXPECT_EQ(2, usage.exitCode);
    EXPECT_EQ("usage: make_demo FOLDER\n", usage.err);

    // A regular file blocks the folder path, so creating "file/game" must fail with exit 1 and
    // nothing on stdout.
    testsupport::writeFile("file", "not a folder");
    testsupport::ProcessResult const blocked = testsupport::runProcess({makeDemo, "file/game"});
    EXPECT_EQ(1, blocked.exitCode);
    EXPECT_NE(std::string::npos, blocked.err.find("make_demo: can't create")) << blocked.err;
    EXPECT_EQ("", blocked.out);

    // A file in the way of a picture: the writing stops there.
    ASSERT_EQ(0, mkdir("game", 0700));
    // A folder with a picture's name makes that picture unwritable; the run stops with exit 1 and
    // names that file.
    ASSERT_EQ(0, mkdir("game/default_font.png", 0700));
    testsupport::ProcessResult const inTheWay = testsupport::runProcess({makeDemo, "game"});
    EXPECT_EQ(1, inTheWay.exitCode);
    EXPECT_EQ("make_demo: can't create 'game/default_font.png'\n", inTheWay.err);
}

TEST(MakeDemo, SaysThatTheWorldNeedsADisplay)
{
    testsupport::TempDir dir;
    // Started directly (not through env), so that an emulated build can start
    // it through its emulator.
    char const* const display = std::getenv("DISPLAY");
    // The old DISPLAY value is kept so that it can be restored after the run, and only when it was
    // set before.
    std::string const kept = display ? display : "";
    unsetenv("DISPLAY");
    testsupport::ProcessResult const run = testsupport::runProcess({makeDemo, "game"});
    if (display)
        setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(1, run.exitCode);
    // Without a display the world file fails with exit 1, yet world.lua is already written by
    // then.
    EXPECT_EQ("make_demo: 'game/world.dat' needs a display (set DISPLAY)\n", run.err);
    // Everything before the world is written.
    EXPECT_FALSE(testsupport::readFile("game/world.lua").empty());
}

}
