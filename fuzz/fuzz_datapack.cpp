// Indexes arbitrary bytes as a data pack, then reads back every entry the
// index holds. Malformed packs end in the fatal report, which throws in this
// build.
#include "DataPack.h"
#include "ErrorsManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (std::freopen("/dev/null", "w", stdout) == NULL)
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static std::string const path = "/tmp/fuzz_datapack_" + std::to_string(getpid()) + ".pack";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == NULL)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    // Names to look up: every run of non-zero bytes ended by a zero byte.
    std::vector<std::string> names;
    std::string current;
    for (size_t i = 0; i < size && names.size() < 16; i++) {
        if (data[i] == 0) {
            names.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }

    try {
        DataPack pack(path.c_str(), true);
        for (std::string const& name : names) {
            unsigned long entrySize = 0;
            FILE* entry = pack.getFileDescriptor(name.c_str(), entrySize, false);
            if (entry == NULL)
                continue;
            // An indexed entry lies wholly inside the pack.
            std::vector<char> content(entrySize);
            if (entrySize > 0 && std::fread(content.data(), 1, entrySize, entry) != entrySize)
                __builtin_trap();
        }
    } catch (Errors::FatalError const&) {
    }
    std::remove(path.c_str());
    return 0;
}
