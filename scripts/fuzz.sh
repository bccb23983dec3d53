#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded,
# seeded number of inputs, starting from its seed corpus in fuzz/corpus/NAME.
set -e
cd "$(dirname "$0")/.."
ls fuzz/*.cpp >/dev/null 2>&1 || exit 0
JOBS=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVO_FUZZ=ON -DTARVO_GUI=OFF -DTARVO_BENCH=OFF >/dev/null
TARGETS=""
for src in fuzz/*.cpp; do TARGETS="$TARGETS $(basename "$src" .cpp)"; done
cmake --build build-fuzz -j "$JOBS" --target $TARGETS
RUNS=${TARVO_FUZZ_RUNS:-200000}
SECONDS_EACH=${TARVO_FUZZ_SECONDS:-20}
for src in fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  work="build-fuzz/corpus-$name"
  rm -rf "$work"; mkdir -p "$work"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  echo "fuzzing $name ($RUNS inputs)"
  "build-fuzz/$name" -seed=1 -runs="$RUNS" -max_len=65536 -max_total_time=$SECONDS_EACH "$work" 2>"build-fuzz/$name.log" || {
    tail -40 "build-fuzz/$name.log"; exit 1; }
done
