#!/usr/bin/env bash
# What CI runs. Installs what is missing; checks the engine's include ladder and
# the source layout; builds the tests with AddressSanitizer and UBSan, warnings
# as errors, and runs them; runs clang-tidy over the engine; builds the fuzz
# harnesses with clang (warnings as errors too) and runs each for a fixed number
# of inputs on its committed seed corpus; runs the threaded tests under
# ThreadSanitizer; builds the Debian package from the release preset, installs
# it into this machine, uses it and removes it (tests/install/package-test.sh,
# as root). The builds are the presets of CMakePresets.json. Each stage is
# timed, and the table of times is printed at the end, also when a stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
current=""
current_start=0
print_times() {
  local status=$? i total=0
  printf '\n%-12s %9s\n' "stage" "time"
  for i in "${!stage_names[@]}"; do
    printf '%-12s %6d:%02d\n' "${stage_names[i]}" $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60))
    total=$((total + stage_seconds[i]))
  done
  if [ -n "$current" ]; then
    local spent=$((SECONDS - current_start))
    printf '%-12s %6d:%02d  (failed)\n' "$current" $((spent / 60)) $((spent % 60))
    total=$((total + spent))
  fi
  printf '%-12s %6d:%02d\n' "total" $((total / 60)) $((total % 60))
  return $status
}
trap print_times EXIT

# stage NAME COMMAND...: runs COMMAND and keeps its wall time under NAME.
stage() {
  current=$1
  shift
  current_start=$SECONDS
  echo "== stage: $current"
  "$@"
  stage_names+=("$current")
  stage_seconds+=($((SECONDS - current_start)))
  current=""
}

jobs=$(nproc)
stage deps bash scripts/install-deps.sh
stage layers bash scripts/check-layers.sh
stage format bash scripts/check-format.sh

stage "test build" bash -c "cmake --preset test && cmake --build --preset test -j $jobs"
stage ctest ctest --preset test -j "$jobs"
stage tidy bash scripts/tidy.sh build/test

stage "fuzz build" bash -c "cmake --preset fuzz && cmake --build --preset fuzz -j $jobs"
stage "fuzz run" ctest --preset fuzz -j "$jobs"

stage tsan bash scripts/tsan.sh

# Last, so that nothing else runs while the package is installed.
stage package bash tests/install/package-test.sh
