// Reads arbitrary bytes as the variables' half of a game save, as a load does,
// then writes the store the way a save does: what was written must read back
// and write out byte for byte the same.
#include "LuaFuncs.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

FILE* fileWith(std::string const& bytes)
{
    FILE* const file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    return file;
}

std::string loadThenSave(std::string const& bytes)
{
    FILE* const in = fileWith(bytes);
    LuaFuncs::loadVariablesAndValues(in);
    std::fclose(in);
    FILE* const out = std::tmpfile();
    LuaFuncs::saveVariablesAndValues(out);
    std::string saved(std::size_t(std::ftell(out)), '\0');
    std::rewind(out);
    if (std::fread(&saved[0], 1, saved.size(), out) != saved.size())
        std::abort();
    std::fclose(out);
    return saved;
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const saved = loadThenSave(std::string(reinterpret_cast<char const*>(data), size));
    if (loadThenSave(saved) != saved)
        std::abort();
    return 0;
}
