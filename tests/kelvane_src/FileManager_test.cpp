#include "FileManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileManager, DirectoryFromFilePath)
{
    struct Case { char const* path; char const* directory; } const cases[] = {
        {"models/car.obj", "models/"}, {"a\\b/c.obj", "a\\b/"}, {"a/b\\c.obj", "a/b\\"},
        {"car.obj", ""}, {"", ""}, {"dir/", "dir/"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.directory, FileManager::getDirectoryFromFilePath(c.path)) << c.path;
}

TEST(FileManager, ExistsAndSize)
{
    testsupport::TempDir dir;
    testsupport::writeFile("five", "12345");
    EXPECT_TRUE(FileManager::fileExists("five"));
    EXPECT_FALSE(FileManager::fileExists("missing"));
    EXPECT_EQ(5u, FileManager::getFileSize("five"));
    EXPECT_EQ(4294967295u, FileManager::getFileSize("missing"));
}

TEST(FileManager, AFolderIsNoFile)
{
    testsupport::TempDir dir;
    mkdir("cube_textures", 0755);
    testsupport::writeFile("cube_textures/grass.png", "x");
    mkdir("world_heightmap.png", 0755);
    for (char const* folder : {"cube_textures", "cube_textures/", "world_heightmap.png", ".", ""})
        EXPECT_FALSE(FileManager::fileExists(folder)) << folder;
    EXPECT_TRUE(FileManager::fileExists("cube_textures/grass.png"));
}

TEST(FileManager, APipeIsNoFileAndIsNotWaitedOn)
{
    testsupport::TempDir dir;
    ASSERT_EQ(0, mkfifo("pipe", 0644));
    // Opening a pipe for reading waits for a writer: with none, a check that
    // opened it would never return. The alarm only ends such a hang; the
    // check itself takes no time.
    EXPECT_EXIT(
        {
            alarm(60);
            std::exit(FileManager::fileExists("pipe") ? 2 : 0);
        },
        testing::ExitedWithCode(0), "");
    // With a writer the opening would succeed: still no file.
    int const writer = open("pipe", O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_FALSE(FileManager::fileExists("pipe"));
    close(writer);
}

TEST(FileManager, ListingHoldsEveryEntryButTheDotsSubfoldersIncluded)
{
    testsupport::TempDir dir;
    testsupport::writeFile("b", "");
    testsupport::writeFile("a", "");
    mkdir("sub", 0755);
    std::unique_ptr<std::vector<std::string>> files(FileManager::getDirectoryFiles("."));
    ASSERT_TRUE(files);
    // The listing comes in the folder's own order: compare as a set.
    std::vector<std::string> names = *files;
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "sub"}), names);
    std::unique_ptr<std::vector<std::string>> prefix(FileManager::getDirectoryFiles("subXYZ", 3));
    ASSERT_TRUE(prefix);
    EXPECT_TRUE(prefix->empty());
    EXPECT_EQ(nullptr, FileManager::getDirectoryFiles("no-such-folder"));
}

}
