// Script and output helpers for the region-table benchmarks: a game script
// written into the benchmark's folder and loaded into a bridge, and standard
// output silenced while frames print their progress lines.
#ifndef KELVANE_BENCH_BENCHWORLD_H
#define KELVANE_BENCH_BENCHWORLD_H

#include "CustomObject.h"
#include "LuaFuncs.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace benchworld {

// A bridge running script, made the one script objects call.
inline std::unique_ptr<LuaFuncs> loadScript(std::string const& script)
{
    std::ofstream("bench.lua") << script;
    std::unique_ptr<LuaFuncs> bridge = std::make_unique<LuaFuncs>("bench.lua", nullptr, nullptr);
    CustomObject_injectLuaFuncs(bridge.get());
    return bridge;
}

// Standard output goes nowhere while it lives.
class SilentOutput {
public:
    SilentOutput() : previous(std::cout.rdbuf(sink.rdbuf())) {}
    ~SilentOutput() { std::cout.rdbuf(previous); }
    SilentOutput(SilentOutput const&) = delete;
    SilentOutput& operator=(SilentOutput const&) = delete;

private:
    std::ofstream sink{"/dev/null"};
    std::streambuf* previous;
};

}

#endif
