// Little-endian reading and writing of the world file's fields (int32,
// float32, length-prefixed names). Reads are tolerant: a field that can no
// longer be read comes back as 0 and the call reports it.
#ifndef KELVANE_WORLDFILEIO_H
#define KELVANE_WORLDFILEIO_H

#include <cstdio>
#include <string>

class WorldFileIO {
public:
    // False, with value 0, when the four bytes cannot all be read.
    static bool readInt(FILE* file, int& value);
    static bool readFloat(FILE* file, float& value);
    // False, with value 0, at the end of the file.
    static bool readByte(FILE* file, unsigned char& value);
    // Reads at most length bytes (none when length <= 0), stopping at the end
    // of the file; the name is cut at its first zero byte.
    static std::string readString(FILE* file, int length);
    // Bytes between the file's position and its end; -1 when the file can't
    // tell (not seekable).
    static long bytesLeft(FILE* file);
    // True when no byte is left to read. Leaves the position unchanged.
    static bool isAtEnd(FILE* file);
    // Moves count bytes on, or to the end when fewer are left.
    static void skipBytes(FILE* file, long count);

    static void writeInt(FILE* file, int value);
    static void writeFloat(FILE* file, float value);
    static void writeByte(FILE* file, unsigned char value);
    // int32 length, then the bytes, no terminator.
    static void writeString(FILE* file, std::string const& text);
};

#endif
