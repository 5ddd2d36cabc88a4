#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a
# bounded time over its seed corpus; a failing input is left in build-fuzz/.
# Usage: fuzz.sh [seconds per target]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is needed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in chip_definition_fuzz settings_fuzz step_adc_fuzz; do
  seeds="$root/fuzz/corpus/$target"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  echo "== $target: ${seconds}s"
  # New inputs go to a scratch folder so the checked-in seeds stay as they are.
  log="$build/$target.log"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/" "$work" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $target failed; the input is in $build/" >&2
    exit 1
  fi
  grep -E "^(Done|stat::number_of_executed_units)" "$log" || tail -n 3 "$log"
  rm -rf "$work"
  trap - EXIT
done
echo "fuzz: all targets ran clean"
