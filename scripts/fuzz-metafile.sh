#!/usr/bin/env bash
# Builds the metafile player's fuzz target with clang's libFuzzer into
# build/fuzz-metafile and, with "run", runs it.
#   scripts/fuzz-metafile.sh                 build only
#   scripts/fuzz-metafile.sh run [SECONDS]   build, then run (default 600 s);
#       log in build/fuzz-metafile/metafile.log, corpus in
#       build/fuzz-metafile/corpus, crashes in build/fuzz-metafile/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/fuzz-metafile
mkdir -p "$out/artifacts" "$out/corpus" "$out/seeds"
cxx=${CXX_FUZZ:-clang++}
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -Ieditor -Ieditor/pictures/tests/support)
player=(editor/pictures/Metafile*.cpp editor/platform/AnsiString.cpp)

"$cxx" "${flags[@]}" editor/pictures/fuzz/fuzz_metafile.cpp "${player[@]}" -o "$out/fuzz_metafile" -luemf
"$cxx" -std=c++20 -O1 -Ieditor/pictures/tests/support editor/pictures/fuzz/make_seeds.cpp \
  editor/pictures/tests/support/MetafileFixtures.cpp -o "$out/make_seeds" -luemf
"$out/make_seeds" "$out/seeds"

[ "${1:-}" = "run" ] || exit 0
seconds=${2:-600}
status=0
"$out/fuzz_metafile" "$out/corpus" "$out/seeds" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -timeout=30 -print_final_stats=1 -artifact_prefix="$out/artifacts/metafile-" >"$out/metafile.log" 2>&1 || status=1
grep -E "stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY" "$out/metafile.log" || true
exit $status
