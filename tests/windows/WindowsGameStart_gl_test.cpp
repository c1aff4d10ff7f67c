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

// A copy of the demo folder, the working directory while it lives.
class DemoCopy {
public:
    DemoCopy()
        : folder(fs::temp_directory_path() / ("kelvane-game-" + std::to_string(GetCurrentProcessId())))
    {
        fs::remove_all(folder);
        fs::copy(programFolder() / "demo-game", folder, fs::copy_options::recursive);
        previous = fs::current_path();
        fs::current_path(folder);
    }
    ~DemoCopy()
    {
        std::error_code ignored;
        fs::current_path(previous, ignored);
        fs::remove_all(folder, ignored);
    }
    DemoCopy(DemoCopy const&) = delete;
    DemoCopy& operator=(DemoCopy const&) = delete;

private:
    fs::path folder;
    fs::path previous;
};

TEST(WindowsGameStart, AMissingWorldFileEndsInTheSameReportInTheBoxAndOnStandardError)
{
    ASSERT_TRUE(fs::exists(programFolder() / "demo-game" / "world.dat"))
        << "the Windows build script writes the demo folder beside the tests";
    DemoCopy demo;
    ASSERT_TRUE(fs::remove("world.dat"));
    EXPECT_EXIT(
        {
            Utils::setMessageBoxFunction(problembox::printBox);
            Application application;
            application.run("Application.exe");
        },
        ::testing::ExitedWithCode(1),
        ::testing::Truly([](std::string const& err) {
            return problembox::reportMatchesBox(err, "fd != NULL") &&
                   err.find("\n__FILE__ src/IndexedWorld.cpp\n") != std::string::npos;
        }));
}

}
