/*
 * Encodes and decodes the world file's fields as little-endian four-byte values, built and split
 * by two local helpers so the byte order does not depend on the machine. Signed ints and floats
 * pass through memcpy to and from a uint32, which keeps their bit pattern unchanged. Each read
 * reports whether the whole field was there. bytesLeft, isAtEnd and skipBytes let callers bound
 * counts by what the file really holds and step over extra bytes.
 */
#include "WorldFileIO.h"

#include <cstdint>
#include <cstring>

namespace {

// bytes[0] is the lowest byte: the bytes 01 02 00 00 give 0x0201 = 513. The value is zeroed before
// the read, so a short read leaves 0 and callers may use it either way.
bool readUint32(FILE* file, std::uint32_t& value)
{
    unsigned char bytes[4];
    value = 0;
    if (std::fread(bytes, 1, 4, file) != 4)
        return false;
    value = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
            (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    return true;
}

void writeUint32(FILE* file, std::uint32_t value)
{
    unsigned char const bytes[4] = {static_cast<unsigned char>(value & 0xff),
                                    static_cast<unsigned char>((value >> 8) & 0xff),
                                    static_cast<unsigned char>((value >> 16) & 0xff),
                                    static_cast<unsigned char>((value >> 24) & 0xff)};
    std::fwrite(bytes, 1, 4, file);
}

}

bool WorldFileIO::readInt(FILE* file, int& value)
{
    // readUint32 leaves raw at 0 on a short read, so value is 0 then too; memcpy keeps the bits,
    // so raw 0xFFFFFFFF becomes -1.
    std::uint32_t raw;
    bool const complete = readUint32(file, raw);
    std::int32_t signedValue;
    std::memcpy(&signedValue, &raw, 4);
    value = signedValue;
    return complete;
}

bool WorldFileIO::readFloat(FILE* file, float& value)
{
    std::uint32_t raw;
    bool const complete = readUint32(file, raw);
    // Same bit copy as readInt: the raw pattern becomes the float, and a short read gives 0.0f.
    std::memcpy(&value, &raw, 4);
    return complete;
}

bool WorldFileIO::readByte(FILE* file, unsigned char& value)
{
    int const c = std::fgetc(file);
    value = c == EOF ? 0 : static_cast<unsigned char>(c);
    return c != EOF;
}

std::string WorldFileIO::readString(FILE* file, int length)
{
    // Read in pieces so that a length larger than the file costs no more
    // memory than the file holds.
    std::string text;
    char buffer[4096];
    // A negative length reads nothing. Pieces are at most 4096 bytes, so a length of 10000 asks
    // for 4096, 4096, then 1808.
    long remaining = length > 0 ? length : 0;
    while (remaining > 0) {
        std::size_t const wanted = remaining < long(sizeof buffer) ? std::size_t(remaining) : sizeof buffer;
        std::size_t const got = std::fread(buffer, 1, wanted, file);
        text.append(buffer, got);
        // A short piece means the end of the file or an error; the bytes that did arrive are kept.
        if (got < wanted)
            break;
        remaining -= long(got);
    }
    std::size_t const end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

long WorldFileIO::bytesLeft(FILE* file)
{
    // Measures by seeking to the end and back. A negative ftell or a failed seek means the stream
    // cannot tell, hence -1.
    long const here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long const end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    // The result is never negative.
    return end < here ? 0 : end - here;
}

bool WorldFileIO::isAtEnd(FILE* file)
{
    int const c = std::fgetc(file);
    if (c == EOF)
        return true;
    // Puts the peeked byte back so the next read sees it.
    std::ungetc(c, file);
    return false;
}

void WorldFileIO::skipBytes(FILE* file, long count)
{
    if (count <= 0)
        return;
    long const left = bytesLeft(file);
    if (left >= 0) {
        // Seeks at most to the end, never past it. Without a known size, bytes are read one at a
        // time until count runs out or the file ends.
        std::fseek(file, count < left ? count : left, SEEK_CUR);
        return;
    }
    while (count-- > 0 && std::fgetc(file) != EOF) {
    }
}

void WorldFileIO::writeInt(FILE* file, int value)
{
    std::int32_t const signedValue = value;
    std::uint32_t raw;
    std::memcpy(&raw, &signedValue, 4);
    writeUint32(file, raw);
}

void WorldFileIO::writeFloat(FILE* file, float value)
{
    std::uint32_t raw;
    std::memcpy(&raw, &value, 4);
    writeUint32(file, raw);
}

void WorldFileIO::writeByte(FILE* file, unsigned char value)
{
    std::fputc(value, file);
}

void WorldFileIO::writeString(FILE* file, std::string const& text)
{
    // The length goes out as int32, the form a reader takes with readInt before calling
    // readString.
    writeInt(file, static_cast<int>(text.size()));
    std::fwrite(text.data(), 1, text.size(), file);
}
