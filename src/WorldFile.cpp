/*
 * Reads and writes the parts of the world file: a five-byte tag with a version, counts, cube-type
 * records, the region table header and each region's boxes and objects. Each read function has a
 * write function with the same layout, so a file written here reads back field for field.
 * isTableHeaderLoadable checks a table's size before anything is allocated for it. Entries whose
 * coordinates are not finite are dropped on read and counted.
 */
#include "WorldFile.h"

#include "CubeZone.h"
#include "CustomObject.h"
#include "WorldFileIO.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

char const MAGIC[5] = {'W', 'O', 'R', 'L', 'D'};

bool isFinite(BasicVector<3u, float> const& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

std::string sizeText(Int3 const& size)
{
    return std::to_string(size[0]) + "x" + std::to_string(size[1]) + "x" + std::to_string(size[2]);
}

}

// ---- header and counts ----

void WorldFile::readHeader(FILE* file, Header& header)
{
    // Zeroed first, so after a short read the tag cannot match MAGIC.
    std::memset(header.magic, 0, sizeof header.magic);
    // The version is set to -1 when either read fails.
    if (std::fread(header.magic, 1, 5, file) != 5 || !WorldFileIO::readInt(file, header.version))
        header.version = -1;
}

bool WorldFile::isHeaderValid(Header const& header)
{
    return std::memcmp(header.magic, MAGIC, 5) == 0 && header.version == VERSION;
}

void WorldFile::writeHeader(FILE* file)
{
    std::fwrite(MAGIC, 1, 5, file);
    WorldFileIO::writeInt(file, VERSION);
}

int WorldFile::readCount(FILE* file)
{
    int count;
    WorldFileIO::readInt(file, count);
    // A negative count reads as 0, so no loop runs on it.
    return count < 0 ? 0 : count;
}

// ---- cube types ----

void WorldFile::readCubeType(FILE* file, CubeTypeRecord& record)
{
    // Each face name is stored as a length followed by its text.
    for (std::string& name : record.textureFaceName) {
        int length;
        WorldFileIO::readInt(file, length);
        name = WorldFileIO::readString(file, length);
    }
    unsigned char flag;
    for (bool& repeat : record.repeatTexture) {
        WorldFileIO::readByte(file, flag);
        repeat = flag != 0;
    }
    WorldFileIO::readByte(file, flag);
    record.isCollidable = flag != 0;
}

void WorldFile::writeCubeType(FILE* file, CubeTypeRecord const& record)
{
    for (std::string const& name : record.textureFaceName)
        WorldFileIO::writeString(file, name);
    for (bool repeat : record.repeatTexture)
        WorldFileIO::writeByte(file, repeat ? 1 : 0);
    WorldFileIO::writeByte(file, record.isCollidable ? 1 : 0);
}

// ---- region table ----

void WorldFile::readTableHeader(FILE* file, Int3& start, Int3& size)
{
    for (int i = 0; i < 3; ++i)
        WorldFileIO::readInt(file, start[i]);
    for (int i = 0; i < 3; ++i)
        WorldFileIO::readInt(file, size[i]);
}

void WorldFile::writeTableHeader(FILE* file, Int3 const& start, Int3 const& size)
{
    for (int i = 0; i < 3; ++i)
        WorldFileIO::writeInt(file, start[i]);
    for (int i = 0; i < 3; ++i)
        WorldFileIO::writeInt(file, size[i]);
}

bool WorldFile::isTableHeaderLoadable(Int3 const& start, Int3 const& size, long bytesLeft, long maxSlots,
                                      std::string& why)
{
    // Products stop at maxSlots + 1, so a huge size cannot overflow; that value alone is enough to
    // be refused.
    std::int64_t const overLimit = std::int64_t(maxSlots) + 1;
    std::int64_t fileSlots = 1;
    std::int64_t tableSlots = 1;
    for (int i = 0; i < 3; ++i) {
        if (size[i] < 1) {
            why = "region table size " + sizeText(size) + " is not at least 1 on every axis";
            return false;
        }
        // Computed in 64 bits: start 2147483000 with size 1000 ends past INT32_MAX and is refused.
        std::int64_t const last = std::int64_t(start[i]) + size[i] - 1;
        if (last > INT32_MAX) {
            why = "region table end lies beyond the int range";
            return false;
        }
        // The loaded table also keeps the initial region indices -1 to 0.
        std::int64_t const extent = std::max<std::int64_t>(last, 0) - std::min<std::int64_t>(start[i], -1) + 1;
        tableSlots = std::min(tableSlots * std::min(extent, overLimit), overLimit);
        fileSlots = std::min(fileSlots * std::min<std::int64_t>(size[i], overLimit), overLimit);
    }
    if (tableSlots > maxSlots) {
        why = "region table of " + sizeText(size) + " regions needs more than " + std::to_string(maxSlots) +
              " regions";
        return false;
    }
    // Every entry of the file takes at least 16 bytes.
    if (bytesLeft >= 0 && fileSlots > bytesLeft / EMPTY_REGION_ENTRY_SIZE) {
        why = "region table of " + std::to_string(fileSlots) + " regions is larger than the " +
              std::to_string(bytesLeft) + " bytes left in the file";
        return false;
    }
    return true;
}

// ---- region entries ----

template <typename Element>
void WorldFile::readElements(FILE* file, std::vector<Element>& elements, int& skipped)
{
    int const count = readCount(file);
    int extra;
    // The count of bytes after the entries, skipped once they are read; writeElements always
    // writes 0.
    WorldFileIO::readInt(file, extra);
    // Stops early at the end of the file, so a count larger than the file holds reads only what is
    // there.
    for (int i = 0; i < count && !WorldFileIO::isAtEnd(file); ++i) {
        Element element(file);
        if (isFinite(element))
            elements.push_back(std::move(element));
        else
            ++skipped;
    }
    WorldFileIO::skipBytes(file, extra);
}

template <typename Element>
void WorldFile::writeElements(FILE* file, std::vector<Element> const& elements)
{
    WorldFileIO::writeInt(file, static_cast<int>(elements.size()));
    WorldFileIO::writeInt(file, 0);
    for (Element const& element : elements)
        element.saveToFile(file);
}

void WorldFile::readBoxes(FILE* file, std::vector<CubeZone>& boxes, int& skipped)
{
    readElements(file, boxes, skipped);
}

void WorldFile::readObjects(FILE* file, std::vector<CustomObject>& objects, int& skipped)
{
    readElements(file, objects, skipped);
}

void WorldFile::writeBoxes(FILE* file, std::vector<CubeZone> const& boxes)
{
    writeElements(file, boxes);
}

void WorldFile::writeObjects(FILE* file, std::vector<CustomObject> const& objects)
{
    writeElements(file, objects);
}

bool WorldFile::isFinite(CubeZone const& box)
{
    // Qualified with :: because the member overloads hide the vector version in the anonymous
    // namespace.
    return ::isFinite(box.position) && ::isFinite(box.size);
}

bool WorldFile::isFinite(CustomObject const& object)
{
    return ::isFinite(object.position);
}
