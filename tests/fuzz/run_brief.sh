#!/bin/sh
# Builds the FAT fuzz target with clang and runs it briefly (default 45 s)
# on a seed corpus of small mkfs.fat/mtools images.
# Usage: tests/fuzz/run_brief.sh [SECONDS] [BUILD_DIR]
set -eu
seconds=${1:-45}
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${2:-"$src/build-fuzz"}

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DHV_TESTS=ON -DHV_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_fat

corpus="$build/fuzz/corpus"
mkdir -p "$corpus"
export MTOOLS_SKIP_CHECK=1
seed() {  # seed NAME KILOBYTES [mkfs options...]
  name=$1 kb=$2
  shift 2
  img="$corpus/$name"
  [ -f "$img" ] && return 0
  mkfs.fat -C --invariant "$@" "$img" "$kb" >/dev/null
  printf 'hello\r\n' >"$build/fuzz/h.txt"
  mcopy -i "$img" "$build/fuzz/h.txt" ::/HELLO.TXT
  mmd -i "$img" ::/SUB
  mcopy -i "$img" "$build/fuzz/h.txt" "::/SUB/a long name.txt"
}
seed fat12-100k 100 -n SEED
seed fat12-64k-2spc 64 -s 2 -r 32
seed fat12-160k 160 -M 0xFE -g 1/8 -s 1 -r 64

exec "$build/fuzz/fuzz_fat" -max_total_time="$seconds" -max_len=200000 -timeout=10 \
  -rss_limit_mb=2048 "$corpus"
