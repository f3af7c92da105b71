#!/usr/bin/env bash
# Builds the unpacker's fuzz targets with clang's libFuzzer into build/fuzz
# and, with "run", runs them.
#   scripts/fuzz-unpacker.sh                         build only
#   scripts/fuzz-unpacker.sh run [SECONDS] [TARGET...]
#       build, then run each target (default: all) for SECONDS (default 600),
#       side by side; logs in build/fuzz/<target>.log, corpora in
#       build/fuzz/corpus/<target>, crashes in build/fuzz/artifacts/.
# Targets: lzh (the table decoder), archive (the whole walk), lzo_bound.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/fuzz
mkdir -p "$out/artifacts"
cxx=${CXX_FUZZ:-clang++}
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -Iunpacker -Iunpacker/fuzz -Iunpacker/tests/support)
lzo=$(pkg-config --cflags --libs lzo2)
# The archive target starts its threads through the tests' hook.
walk=(unpacker/lzh.cpp unpacker/FileTable.cpp unpacker/Extract.cpp unpacker/CodePage.cpp
      unpacker/tests/support/ThreadStartHook.cpp)
packer=(unpacker/tests/support/Packer.cpp unpacker/fuzz/ArchiveInputs.cpp)

# shellcheck disable=SC2086
{
  "$cxx" "${flags[@]}" unpacker/fuzz/fuzz_lzh.cpp unpacker/lzh.cpp unpacker/FileTable.cpp -o "$out/fuzz_lzh" $lzo
  "$cxx" "${flags[@]}" unpacker/fuzz/fuzz_archive.cpp "${walk[@]}" "${packer[@]}" -o "$out/fuzz_archive" $lzo
  "$cxx" "${flags[@]}" unpacker/fuzz/fuzz_lzo_bound.cpp -o "$out/fuzz_lzo_bound" $lzo
  "$cxx" -std=c++20 -O1 -Iunpacker -Iunpacker/fuzz -Iunpacker/tests/support unpacker/fuzz/make_seeds.cpp "${packer[@]}" \
    unpacker/lzh.cpp unpacker/FileTable.cpp -o "$out/make_seeds" $lzo
}
"$out/make_seeds" "$out/seeds"

[ "${1:-}" = "run" ] || exit 0
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(lzh archive lzo_bound)

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  extra=()
  # liblzo2 is not instrumented, so no input adds coverage there: keep every
  # seed to mutate from.
  [ "$t" = lzo_bound ] && extra=(-keep_seed=1)
  "$out/fuzz_$t" "$out/corpus/$t" "$out/seeds/$t" "${extra[@]}" -max_total_time="$seconds" -max_len=65536 \
    -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" \
    >"$out/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do
  wait "$p" || status=1
  rm -rf "/dev/shm/unpacker-fuzz-$p"  # the archive target's sandbox
done
for t in "${targets[@]}"; do
  echo "== $t"; grep -E "stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY" "$out/$t.log" || true
done
exit $status
