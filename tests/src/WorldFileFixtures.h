// World files written byte by byte for the tests: little-endian fields and
// the file's records, so that a test states exactly what a file holds.
#ifndef KELVANE_TESTS_WORLDFILEFIXTURES_H
#define KELVANE_TESTS_WORLDFILEFIXTURES_H

#include "BasicVector.h"

#include <cstring>
#include <string>

namespace worldbytes {

inline std::string int32(int value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((unsigned(value) >> (8 * i)) & 0xff);
    return bytes;
}

inline std::string float32(float value)
{
    int raw;
    std::memcpy(&raw, &value, 4);
    return int32(raw);
}

inline std::string floats(Float3 const& v)
{
    return float32(v[0]) + float32(v[1]) + float32(v[2]);
}

inline std::string ints(Int3 const& v)
{
    return int32(v[0]) + int32(v[1]) + int32(v[2]);
}

// Magic, version and type count.
inline std::string header(int nbTypes, int version = 1)
{
    return "WORLD" + int32(version) + int32(nbTypes);
}

// A cube type naming one picture on all six faces, repeat flags clear.
inline std::string cubeType(std::string const& picture, bool collidable)
{
    std::string bytes;
    for (int i = 0; i < 6; ++i)
        bytes += int32(int(picture.size())) + picture;
    return bytes + std::string("\0\0\0", 3) + std::string(1, collidable ? '\1' : '\0');
}

inline std::string table(Int3 const& start, Int3 const& size)
{
    return ints(start) + ints(size);
}

// A box record without shadow data: 56 bytes.
inline std::string box(Float3 const& centre, Float3 const& size, int type)
{
    std::string bytes = floats(centre) + floats(size) + int32(type) + int32(0);
    for (int face = 0; face < 6; ++face)
        bytes += int32(0);
    return bytes;
}

inline std::string object(Float3 const& position, int type)
{
    return floats(position) + int32(type);
}

// One half of a region entry: count, extra-byte count, records, extra bytes.
inline std::string half(int count, std::string const& records, std::string const& extra = "")
{
    return int32(count) + int32(int(extra.size())) + records + extra;
}

inline std::string emptyEntry()
{
    return half(0, "") + half(0, "");
}

}

#endif
