// The layout of the world file, read and written without a window: the
// header, cube-type records as plain values, the region table's header and
// the two halves of a region entry. Reading is bounded by the file: a count
// or a length larger than what remains reads what is there and stops.
#ifndef KELVANE_WORLDFILE_H
#define KELVANE_WORLDFILE_H

#include "BasicVector.h"

#include <cstdio>
#include <string>
#include <vector>

class CubeZone;
class CustomObject;

// What the file keeps of a cube type.
struct CubeTypeRecord {
    std::string textureFaceName[6]; // draw order
    bool repeatTexture[3] = {false, false, false};
    bool isCollidable = false;
};

class WorldFile {
public:
    static int const VERSION = 1;
    // Bytes of a region entry without boxes or objects: two counts and two
    // extra-byte counts.
    static int const EMPTY_REGION_ENTRY_SIZE = 16;

    struct Header {
        char magic[6];  // the first five bytes, zero-terminated
        int version;    // -1 when it can't be read
    };

    // Magic and version; the file is left after the version.
    static void readHeader(FILE* file, Header& header);
    static bool isHeaderValid(Header const& header);
    static void writeHeader(FILE* file);

    // A record count: negative or unreadable counts 0.
    static int readCount(FILE* file);

    static void readCubeType(FILE* file, CubeTypeRecord& record);
    static void writeCubeType(FILE* file, CubeTypeRecord const& record);

    // The region table's start and size, read as they are (short fields 0).
    static void readTableHeader(FILE* file, Int3& start, Int3& size);
    static void writeTableHeader(FILE* file, Int3 const& start, Int3 const& size);
    // Whether a table header can be loaded: every size component at least
    // 1, start + size - 1 within int, and the table grown from the initial
    // one (region indices -1 to 0) to hold start and start + size - 1 no
    // larger than maxSlots nor than bytesLeft can describe with one empty
    // entry per slot. When not, why says what is wrong.
    static bool isTableHeaderLoadable(Int3 const& start, Int3 const& size, long bytesLeft, long maxSlots,
                                      std::string& why);

    // One half of a region entry: count, extra-byte count, the elements,
    // then the extra bytes skipped. The elements are appended, except those
    // with a coordinate (or size) that is not finite, which are counted in
    // skipped instead.
    static void readBoxes(FILE* file, std::vector<CubeZone>& boxes, int& skipped);
    static void readObjects(FILE* file, std::vector<CustomObject>& objects, int& skipped);
    static void writeBoxes(FILE* file, std::vector<CubeZone> const& boxes);
    static void writeObjects(FILE* file, std::vector<CustomObject> const& objects);

    static bool isFinite(CubeZone const& box);
    static bool isFinite(CustomObject const& object);

private:
    template <typename Element>
    static void readElements(FILE* file, std::vector<Element>& elements, int& skipped);
    template <typename Element>
    static void writeElements(FILE* file, std::vector<Element> const& elements);
};

#endif
