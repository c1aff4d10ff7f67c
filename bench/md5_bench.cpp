// MD5 throughput: long runs through md5_append, and the short texts that
// Cryptography::md5 is meant for.
#include "Cryptography.h"
#include "Md5.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each iteration hashes the whole buffer from a fresh state, finish included. Bytes processed is
// iterations times length: for example, 1,000 iterations at 4096 give 4,096,000 bytes.
void appendInBlocks(benchmark::State& state)
{
    std::string const data(static_cast<size_t>(state.range(0)), 'k');
    for (auto _ : state) {
        md5_state_s md5;
        md5_init(&md5);
        md5_append(&md5, data.data(), static_cast<int>(data.size()));
        unsigned char digest[16];
        md5_finish(&md5, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(appendInBlocks)->Arg(64)->Arg(4096)->Arg(1 << 20);

void hexOfShortText(benchmark::State& state)
{
    std::string const text(static_cast<size_t>(state.range(0)), 'k');
    for (auto _ : state) {
        // The loop releases each returned string with delete[], so every timed iteration pays for
        // that release as well as the hash.
        char* const hex = Cryptography::md5(text.c_str());
        benchmark::DoNotOptimize(hex);
        delete[] hex;
    }
}
BENCHMARK(hexOfShortText)->Arg(16);

}

BENCHMARK_MAIN();
