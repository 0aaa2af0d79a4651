#!/usr/bin/env bash
# A bounded fuzz run from the generated seeds: fails on any crash.
set -uo pipefail
fuzzer=$1
work=$2
seconds=${BAUDLIFT_FUZZ_SECONDS:-60}
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
"$fuzzer" -seeds="$work/seeds" || exit 1
cd "$work" || exit 1
"$fuzzer" -max_total_time="$seconds" -max_len=20001 -print_final_stats=1 corpus seeds >fuzz.log 2>&1
status=$?
grep -E '^(stat::number_of_executed_units|stat::new_units_added|==[0-9]+==ERROR)' fuzz.log
[ "$status" = 0 ] || tail -n 40 fuzz.log
exit "$status"
