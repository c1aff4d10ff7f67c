/*
 * Tests CubeType records and names and the CubeTypeManager list without a graphics device or
 * working folder. It checks face names, repeat flags and the collidable flag through construction,
 * modification and a saved and re-read record. It also covers tolerant reading of damaged records,
 * the texture name check, and how the manager indexes types, marks them used and clears that mark.
 */
#include "CubeTypeManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Returns everything saveToFile wrote, read back from a temporary file whose size is the write
// position after saving.
std::string record(CubeType const& type)
{
    FILE* file = std::tmpfile();
    type.saveToFile(file);
    long const size = std::ftell(file);
    std::rewind(file);
    std::string bytes(std::size_t(size), '\0');
    EXPECT_EQ(std::fread(&bytes[0], 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return bytes;
}

// Length prefix: the name's size in the first of four bytes and zeros after, so names must stay
// under 256 bytes.
std::string lengthOf(std::string const& name)
{
    std::string bytes(4, '\0');
    bytes[0] = char(name.size());
    return bytes + name;
}

// Temporary file holding bytes, rewound to its start; the caller closes it.
FILE* fileWith(std::string const& bytes)
{
    FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

}

TEST(CubeType, FacesKeepTheirDrawOrderThroughModificationAndRecords)
{
    bool const repeat[3] = {true, false, true};
    CubeType type("T", "B", "F", "K", "L", "R", repeat, true);
    EXPECT_EQ(type.textureFaceName[0], "T");
    EXPECT_EQ(type.textureFaceName[2], "F");
    EXPECT_TRUE(type.repeatTexture[0] && !type.repeatTexture[1] && type.repeatTexture[2]);
    EXPECT_TRUE(type.getIsCollidable());
    EXPECT_FALSE(type.isUsed || type.isSelectedInEditor);

    std::string const bytes = record(type);
    EXPECT_EQ(bytes, lengthOf("T") + lengthOf("B") + lengthOf("F") + lengthOf("K") + lengthOf("L") + lengthOf("R") +
                         std::string("\1\0\1\1", 4));
    // 24 bytes of lengths, 4 flag bytes and 6 one-letter names.
    EXPECT_EQ(bytes.size(), 28u + 6u);

    std::string const names[6] = {"top.png", "bottom.png", "front.png", "back.png", "left.png", "right.png"};
    bool const noRepeat[3] = {false, false, false};
    // Set so that the re-read record shows isUsed is not saved.
    type.isUsed = true;
    type.modifyCubeType(names, noRepeat, false);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(type.textureFaceName[i], names[i]);
    EXPECT_FALSE(type.repeatTexture[0] || type.repeatTexture[2] || type.getIsCollidable());

    FILE* file = fileWith(record(type));
    CubeType const read(file);
    std::fclose(file);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(read.textureFaceName[i], names[i]);
    EXPECT_FALSE(read.repeatTexture[0] || read.getIsCollidable());
    EXPECT_FALSE(read.isUsed || read.isSelectedInEditor);
}

TEST(CubeType, DamagedRecordsReadTolerantly)
{
    // A name cut at its zero byte, flags as any non-zero byte, a negative
    // length, then the file ends in the middle of a name.
    std::string const bytes = lengthOf(std::string("ab\0cd", 5)) + std::string("\xff\xff\xff\xff", 4) +
                              std::string("\x09\0\0\0xy", 6);
    FILE* file = fileWith(bytes);
    CubeType const read(file);
    std::fclose(file);
    // Length 5 takes all of "ab\0cd" but the name ends at the zero byte; 0xFFFFFFFF is a negative
    // length giving an empty name; length 9 with two bytes left keeps "xy", and later faces read
    // as empty.
    EXPECT_EQ(read.textureFaceName[0], "ab");
    EXPECT_EQ(read.textureFaceName[1], "");
    EXPECT_EQ(read.textureFaceName[2], "xy");
    EXPECT_EQ(read.textureFaceName[5], "");
    EXPECT_FALSE(read.getIsCollidable());

    std::string const flags = lengthOf("a") + lengthOf("a") + lengthOf("a") + lengthOf("a") + lengthOf("a") +
                              lengthOf("a") + std::string("\0\x02\0\x80", 4);
    file = fileWith(flags);
    CubeType const flagged(file);
    std::fclose(file);
    // Any non-zero byte sets a flag: bytes 0, 2, 0, 0x80 set only the second repeat flag and
    // collidable.
    EXPECT_TRUE(!flagged.repeatTexture[0] && flagged.repeatTexture[1] && !flagged.repeatTexture[2]);
    EXPECT_TRUE(flagged.getIsCollidable());
}

TEST(CubeType, TextureNamesStayInsideTheTextureFolders)
{
    struct Case {
        char const* name;
        bool allowed;
    } const cases[] = {
        {"grass.png", true},      {"rock/granite.jpg", true}, {"..grass.png", true},  {"a..b.png", true},
        {"", false},              {"../world.dat", false},    {"..", false},          {"rock/../../x.png", false},
        {"rock/..", false},       {"/etc/passwd", false},     {"\\windows\\x.png", false}, {"C:x.png", false},
        {"rock\\..\\..\\x.png", false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(CubeType::isTextureNameAllowed(c.name), c.allowed) << c.name;
}

TEST(CubeTypeManager, ListIndexesTypesAndTracksUse)
{
    // The global manager pointer is null outside a manager's lifetime.
    EXPECT_EQ(cubeTypeManagerInstance, nullptr);
    {
        CubeTypeManager manager;
        EXPECT_EQ(cubeTypeManagerInstance, &manager);
        bool const repeat[3] = {false, false, false};
        EXPECT_EQ(manager.addCubeType("a", "a", "a", "a", "a", "a", repeat, true), 0);
        EXPECT_EQ(manager.addCubeType("b", "b", "b", "b", "b", "b", repeat, false), 1);

        // getCubeType marks the type it returns as used; indexes past the end, -1 cast included,
        // give null.
        CubeType* second = manager.getCubeType(1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->textureFaceName[0], "b");
        EXPECT_TRUE(second->isUsed);
        EXPECT_FALSE(manager.cubeTypes[0]->isUsed);
        EXPECT_EQ(manager.getCubeType(2), nullptr);
        EXPECT_EQ(manager.getCubeType(static_cast<unsigned long>(-1)), nullptr);

        // initUnused clears every used mark.
        manager.initUnused();
        EXPECT_FALSE(second->isUsed);

        manager.removeLastCubeType();
        ASSERT_EQ(manager.cubeTypes.size(), 1u);
        EXPECT_EQ(manager.cubeTypes[0]->textureFaceName[0], "a");
        manager.removeAllCubeTypes();
        EXPECT_TRUE(manager.cubeTypes.empty());
        // Removing from an empty list does nothing.
        manager.removeLastCubeType();
        EXPECT_TRUE(manager.cubeTypes.empty());
    }
    EXPECT_EQ(cubeTypeManagerInstance, nullptr);
}
