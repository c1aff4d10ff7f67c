// Fixed C allocator settings for the cube-world benchmarks. With glibc's
// defaults, large blocks are mapped and unmapped around every call and the
// heap's top is given back to the system, so memory returns as page faults
// and the kernel's time weighs on whichever side allocates most. Here freed
// memory stays with the process: no trimming of the heap's top, and no
// separate mappings for blocks below 32 MiB.
#ifndef KELVANE_BENCH_FIXEDALLOCATOR_H
#define KELVANE_BENCH_FIXEDALLOCATOR_H

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace cubebench {

inline void fixAllocator()
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// The benchmark program's main, with the allocator fixed first.
inline int runBenchmarks(int argc, char** argv)
{
    fixAllocator();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}

#endif
