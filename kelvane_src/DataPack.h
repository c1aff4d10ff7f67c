// A pack of named files in one file: the index of entry names to their
// offsets, and the open pack file that lookups position at an entry's bytes.
// Layout of each entry: the name and a zero byte, the content length as a
// native unsigned long, then the content.
#ifndef KELVANE_DATAPACK_H
#define KELVANE_DATAPACK_H

#include "Utils.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class DataPack {
public:
    typedef Utils::Ltstr ltstr;

    // Ends the program with the fatal report when the pack is missing or
    // malformed.
    DataPack(char const* path, bool verbose);
    ~DataPack();
    DataPack(DataPack const&) = delete;
    DataPack& operator=(DataPack const&) = delete;

    // The pack's own file positioned at the entry's content, with size set to
    // its length; null (size untouched) when there is no such entry. The file
    // stays the pack's: read at most size bytes, never close it, and finish
    // reading before the next lookup.
    FILE* getFileDescriptor(char const* filename, unsigned long& size, bool verbose);

    // Writes the named files, in order, into a pack at packPath. The pack is
    // built beside packPath and renamed over it only once complete.
    static void saveFilesInDataPack(std::vector<std::string> const& files, char const* packPath,
                                    bool verbose);

    // Null unless the program sets it; picture and sound loading then read
    // from this pack instead of the disk.
    static DataPack* defaultDataPack;

private:
    void readIndex(bool verbose);

    FILE* fd;
    std::map<std::string, long, ltstr> fileOffsets;
};

#endif
