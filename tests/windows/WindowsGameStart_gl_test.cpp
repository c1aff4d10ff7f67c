// The game's real start-up on Windows when a data file is missing: the fatal
// report reaches the "Problem" box and standard error with the same text.
// The demo folder is the one the Windows build script writes beside the test
// programs ("demo-game", made by the native make_demo).
#include "Application.h"
#include "ProblemBoxReport.h"
#include "Utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path programFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(NULL, path, MAX_PATH);
    return fs::path(path).parent_path();
}

// The demo folder less "world.dat", beside the test program. A death test's
// child runs the test again up to its statement, so the copy has a fixed
// name: the child's copy replaces the parent's, and the parent removes it
// once the child has ended.
fs::path demoWithoutWorld()
{
    fs::path const folder = programFolder() / "demo-game-without-world";
    fs::remove_all(folder);
    fs::copy(programFolder() / "demo-game", folder, fs::copy_options::recursive);
    fs::remove(folder / "world.dat");
    return folder;
}

TEST(WindowsGameStart, AMissingWorldFileEndsInTheSameReportInTheBoxAndOnStandardError)
{
    ASSERT_TRUE(fs::exists(programFolder() / "demo-game" / "world.dat"))
        << "the Windows build script writes the demo folder beside the tests";
    fs::path const folder = demoWithoutWorld();
    EXPECT_EXIT(
        {
            fs::current_path(folder);
            Utils::setMessageBoxFunction(problembox::printBox);
            Application application;
            application.run("Application.exe");
        },
        ::testing::ExitedWithCode(1),
        ::testing::Truly([](std::string const& err) {
            return problembox::reportMatchesBox(err, "fd != NULL") &&
                   err.find("\n__FILE__ src/IndexedWorld.cpp\n") != std::string::npos;
        }));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}
