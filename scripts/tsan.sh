#!/usr/bin/env bash
# Builds the networking tests with ThreadSanitizer and runs them: the server's
# and the fetcher's threads share flags, counters and hand-over pointers.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

echo "==== thread sanitizer build (networking tests)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_TSAN=ON \
  -DKELVANE_BENCH=OFF >/dev/null
mapfile -t targets < <(ninja -C build-tsan -t targets all |
  sed -n 's/^\(kelvane_src_[A-Za-z0-9]*_net_test\): .*/\1/p' | sort -u)
cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
echo "==== thread sanitizer tests"
(cd build-tsan && ctest --output-on-failure --no-tests=error -j "$jobs" -L net --timeout 600)
