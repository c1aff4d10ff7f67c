#include "FileManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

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

TEST(FileManager, ListingKeepsTheSystemOrderAndSubfolders)
{
    testsupport::TempDir dir;
    testsupport::writeFile("b", "");
    testsupport::writeFile("a", "");
    mkdir("sub", 0755);
    std::unique_ptr<std::vector<std::string>> files(FileManager::getDirectoryFiles("."));
    ASSERT_TRUE(files);
    std::vector<std::string> expected;
    DIR* d = opendir(".");
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            expected.push_back(e->d_name);
    closedir(d);
    EXPECT_EQ(expected, *files);
    EXPECT_EQ(3u, files->size());
    std::unique_ptr<std::vector<std::string>> prefix(FileManager::getDirectoryFiles("subXYZ", 3));
    ASSERT_TRUE(prefix);
    EXPECT_TRUE(prefix->empty());
    EXPECT_EQ(nullptr, FileManager::getDirectoryFiles("no-such-folder"));
}

}
