#!/usr/bin/env bash
# Builds the ini engines' fuzz target with clang's libFuzzer into build/fuzz
# and, with "run", runs it.
#   scripts/fuzz-ini.sh                  build only
#   scripts/fuzz-ini.sh run [SECONDS]    build, then run for SECONDS (default
#       600); log in build/fuzz/ini.log, corpus in build/fuzz/corpus/ini,
#       crashes in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/fuzz
mkdir -p "$out/artifacts" "$out/corpus/ini" "$out/seeds/ini"
cxx=${CXX_FUZZ:-clang++}
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -Ieditor)
"$cxx" "${flags[@]}" editor/platform/fuzz/fuzz_ini.cpp editor/platform/*.cpp -o "$out/fuzz_ini"

# A few files of the kinds the editor meets, to mutate from: the first byte
# picks the engine (even: TIniFile, odd: TMemIniFile).
seed() { printf '%b' "$2" >"$out/seeds/ini/$1"; }
seed crlf '\x00\x40[wpn_ak74]\r\nhit_power = 0.5, 0.5\r\n; comment\r\ncost=\x2210\x22\r\n\r\n[wpn_ak74]\r\nextra=1\r\n'
seed lf '\x00\x40[a]\nk=1\nbare\n[b]:a\n=x\n[A]\nK=2\n'
seed cr '\x00\x40[a]\rk=1\r\r[b]\rj=2'
seed bom '\x01\x40\xef\xbb\xbf[General]\r\nSafe=1\r\n\r\n[Param_1]\r\nName=x\r\n'
seed cyr '\x00\x40[\xd1\xe5\xea\xf6\xe8\xff]\r\n\xca\xeb\xfe\xf7=\xe4\xe0\r\n'
seed mem '\x01\x40[Param_1]\r\n Name = a \r\nIcon=\r\n[Param_2]\r\nlone\r\n'

[ "${1:-}" = "run" ] || exit 0
seconds=${2:-600}
"$out/fuzz_ini" "$out/corpus/ini" "$out/seeds/ini" -max_total_time="$seconds" -max_len=8192 \
  -rss_limit_mb=2048 -timeout=30 -print_final_stats=1 -artifact_prefix="$out/artifacts/ini-" \
  >"$out/ini.log" 2>&1 &
pid=$!
status=0
wait "$pid" || status=1
rm -rf "/dev/shm/ini-fuzz-$pid"
echo "== ini"; grep -E "stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|check failed" "$out/ini.log" || true
exit $status
