#!/usr/bin/env bash
# Installs what is missing, checks that folders and libraries depend one way
# only, builds and runs every test.
#   scripts/test.sh            normal build in build/
#   scripts/test.sh --sanitize AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --tsan     ThreadSanitizer on the threaded link tests in build-tsan/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

# Folders and libraries depend one way only.
python3 "$root/scripts/check_layers.py" "$root"

export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8
jobs="$(nproc)"

case "${1:-}" in
  --sanitize)
    "$root/scripts/build.sh" build-asan -DQM_SANITIZE=ON -DQM_BUILD_BENCHMARKS=OFF
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 300
    ;;
  --tsan)
    "$root/scripts/build.sh" build-tsan -DQM_TSAN=ON -DQM_BUILD_BENCHMARKS=OFF
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" --timeout 300 -L threads
    ;;
  "")
    "$root/scripts/build.sh" build
    ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 300
    ;;
  *)
    echo "usage: $0 [--sanitize|--tsan]" >&2; exit 2 ;;
esac
