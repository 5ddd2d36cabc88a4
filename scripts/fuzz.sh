#!/usr/bin/env bash
# Builds the libFuzzer targets (every fuzz/*_fuzz.cpp) with clang in
# build-fuzz/ and runs each for a bounded time over its seed corpus in
# fuzz/corpus/<target>/. Every target runs even when an earlier one failed;
# a failing input is left in build-fuzz/ and the script exits non-zero.
# Usage: fuzz.sh [seconds per target] [target...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
shift || true
build="$root/build-fuzz"

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is needed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd "$root/fuzz" && ls -1 *_fuzz.cpp | sed 's/\.cpp$//')
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for target in "${targets[@]}"; do
  seeds="$root/fuzz/corpus/$target"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  echo "== $target: ${seconds}s"
  # New inputs go to a scratch folder so the checked-in seeds stay as they are.
  log="$build/$target.log"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/$target-" "$work" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $target failed; the input is in $build/$target-*" >&2
    failed+=("$target")
  else
    grep -E "^(Done|stat::number_of_executed_units)" "$log" || tail -n 3 "$log"
  fi
  rm -rf "$work"
  trap - EXIT
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all targets ran clean"
