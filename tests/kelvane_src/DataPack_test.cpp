/*
 * Checks a pack format in which each entry is a name, a NUL byte, the content length as the raw
 * bytes of a native unsigned long, and then the content, with entries simply placed one after
 * another. The helpers build expected pack bytes by hand, so tests can compare a written pack byte
 * for byte or feed malformed packs to the reader. A DataPack parses its whole file when it is
 * constructed. getFileDescriptor hands back one shared FILE positioned at an entry's content, so
 * each read has to directly follow its own lookup. Bad or missing packs and failed saves end the
 * process with exit code 1 and a printed report.
 */
#include "DataPack.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

std::string sizeField(unsigned long size)
{
    // Copies the value's in-memory bytes, so the expected layout follows the host's size and byte
    // order for unsigned long; sizeField(3) is 8 bytes where longs have 8 bytes.
    return std::string(reinterpret_cast<char const*>(&size), sizeof(size));
}

std::string entry(std::string const& name, std::string const& content)
{
    // entry("a", "1") is "a", a NUL, the size field for 1, then "1".
    return name + std::string(1, '\0') + sizeField(content.size()) + content;
}

std::string readEntry(DataPack& pack, char const* name)
{
    unsigned long size = 0;
    // The returned FILE belongs to the pack, so reading from it here consumes from wherever the
    // lookup left the position.
    FILE* file = pack.getFileDescriptor(name, size, false);
    if (file == NULL)
        return "<none>";
    std::string content(size, '\0');
    // Distinct marker strings make a missing entry or a short read show up as a mismatching value;
    // an empty entry skips fread and yields "".
    if (size > 0 && std::fread(&content[0], 1, size, file) != size)
        return "<short>";
    return content;
}

TEST(DataPack, WrittenPackHasTheExactLayoutAndReadsBack)
{
    TempDir dir;
    writeFile("a.png", "abc");
    writeFile("b.wav", "12345");
    DataPack::saveFilesInDataPack({"a.png", "b.wav"}, "game.pack", false);

    std::string const pack = readFile("game.pack");
    EXPECT_EQ(entry("a.png", "abc") + entry("b.wav", "12345"), pack);
    // The a.png entry takes 5+1+8+3 bytes and the b.wav entry 5+1+8+5, 36 in all; this only holds
    // where unsigned long has 8 bytes.
    if (sizeof(unsigned long) == 8) {
        EXPECT_EQ(36u, pack.size());
    }

    DataPack reader("game.pack", false);
    unsigned long size = 0;
    FILE* file = reader.getFileDescriptor("b.wav", size, false);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(5u, size);
    // The lookup leaves the file at the start of b.wav's content: the whole a.png entry plus
    // b.wav's name, NUL and size field, which is 31 bytes with 8-byte longs.
    EXPECT_EQ(static_cast<long>(6 + sizeof(unsigned long) + 3 + 6 + sizeof(unsigned long)),
              std::ftell(file));
    EXPECT_EQ("abc", readEntry(reader, "a.png"));
    EXPECT_EQ("12345", readEntry(reader, "b.wav"));
}

TEST(DataPack, LaterEntryWinsAndLookupsShareOneRepositionedFile)
{
    TempDir dir;
    writeFile("two.pack", entry("x", "first") + entry("", "") + entry("x", "second!"));
    DataPack pack("two.pack", false);

    unsigned long size = 0;
    // Reading 3 bytes moves the shared position, so the second lookup has to seek again; it
    // returns the same FILE with the later entry's size, 7.
    FILE* first = pack.getFileDescriptor("x", size, false);
    char buffer[3];
    ASSERT_EQ(3u, std::fread(buffer, 1, 3, first));
    FILE* again = pack.getFileDescriptor("x", size, false);
    EXPECT_EQ(first, again);
    EXPECT_EQ(7u, size);
    EXPECT_EQ("second!", readEntry(pack, "x"));
    EXPECT_EQ("", readEntry(pack, ""));
}

TEST(DataPack, MissingNamesReturnNullAndLeaveTheSize)
{
    TempDir dir;
    writeFile("empty.pack", "");
    writeFile("one.pack", entry("a", "1"));
    for (char const* path : {"empty.pack", "one.pack"}) {
        DataPack pack(path, false);
        // 77 is a sentinel: a failed lookup must leave the size untouched.
        unsigned long size = 77;
        EXPECT_EQ(nullptr, pack.getFileDescriptor("b", size, false)) << path;
        EXPECT_EQ(77u, size);
    }
}

TEST(DataPack, VerboseIndexAndLookupLines)
{
    TempDir dir;
    writeFile("p.pack", entry("a.png", "abc"));
    testing::internal::CaptureStdout();
    {
        DataPack pack("p.pack", true);
        unsigned long size = 0;
        pack.getFileDescriptor("a.png", size, true);
        pack.getFileDescriptor("zz", size, true);
    }
    // The index line's offset 6 lies just past "a.png" and its NUL, where the size field begins,
    // and the lookup line reports the same 6.
    EXPECT_EQ("Parsing dataPack p.pack ... \n"
              "  Found file a.png (3 bytes; offset 6).\n"
              "... end parsing dataPack.\n"
              "DataPack::getFileDescriptor: Found file a.png with size 3 at offset 6\n"
              "DataPack::getFileDescriptor: Didn't found file zz, returning null.\n",
              testing::internal::GetCapturedStdout());
}

TEST(DataPack, MalformedPacksEndInTheFatalReport)
{
    std::string const good = entry("a", "xyz");
    struct Case {
        char const* name;
        std::string bytes;
    } const cases[] = {
        {"content cut short", good.substr(0, good.size() - 1)},
        {"end inside a name", good + "abc"},
        {"end inside a size field", good + std::string("b\0", 2) + sizeField(1).substr(0, 3)},
        {"size past the end", entry("a", "") + std::string("b\0", 2) + sizeField(1000)},
        // Sizes that would wrap to a backward seek, e.g. back onto the first entry.
        {"size wrapping backwards", good + std::string("b\0", 2) + sizeField(0UL - 12)},
        {"largest size", good + std::string("b\0", 2) + sizeField(~0UL)},
    };
    // Every case, including sizes that would seek backward or past the end, has to fail the final
    // check that parsing stopped exactly at the file's length.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile("bad.pack", c.bytes);
        EXPECT_EXIT(DataPack("bad.pack", false), testing::ExitedWithCode(1),
                    "Condition: ftell\\(fd\\) == sizeDataPack\n");
    }
}

TEST(DataPack, MissingPackEndsInTheFatalReport)
{
    TempDir dir;
    EXPECT_EXIT(DataPack("nowhere.pack", false), testing::ExitedWithCode(1),
                "Message: Datapack file missing: nowhere.pack\n");
}

TEST(DataPack, MissingInputLeavesTheExistingPackWhole)
{
    TempDir dir;
    writeFile("a.png", "abc");
    writeFile("game.pack", "previous pack");
    EXPECT_EXIT(DataPack::saveFilesInDataPack({"a.png", "gone.wav"}, "game.pack", false),
                testing::ExitedWithCode(1),
                "Condition: tmpFd != NULL\nMessage: saveFilesInDataPack problem\n");
    // The save fails on the missing second input, yet the old pack keeps its bytes and no
    // game.pack.part file is left behind.
    EXPECT_EQ("previous pack", readFile("game.pack"));
    EXPECT_FALSE(std::ifstream("game.pack.part").good());
}

TEST(DataPack, PackThatCannotBeCreatedEndsInTheFatalReport)
{
    TempDir dir;
    writeFile("a.png", "abc");
    EXPECT_EXIT(DataPack::saveFilesInDataPack({"a.png"}, "no/such/dir/game.pack", false),
                testing::ExitedWithCode(1), "Message: saveFilesInDataPack: can't create ");
}

}
