#!/usr/bin/env bash
# A bounded fuzz run from the generated seeds: several workers at once, all
# sharing one corpus. One runs the build that traces compares, which finds
# the byte values the searches look for; the others run the faster build.
# Fails on any crash.
#   run_fuzz.sh FUZZER COMPARE_FUZZER WORK_DIR
set -uo pipefail
fuzzer=$(realpath "$1")
compare_fuzzer=$(realpath "$2")
work=$3
# The whole run's wall time; the workers fuzz for what the setup leaves of
# it, less the few seconds they take to end.
budget=${BAUDLIFT_FUZZ_SECONDS:-56}
workers=${BAUDLIFT_FUZZ_WORKERS:-4}
rm -rf "$work"
mkdir -p "$work/seeds" "$work/corpus"
"$fuzzer" -seeds="$work/seeds" || exit 1
cd "$work" || exit 1
seconds=$((budget - SECONDS - 3))
[ "$seconds" -ge 10 ] || seconds=10

# An input is the 8-byte header and a driver of up to 20002 bytes, two past
# the largest the program takes.
max_len=20010
pids=()
for ((i = 1; i <= workers; i++)); do
  binary=$fuzzer
  [ "$i" = 1 ] && binary=$compare_fuzzer
  "$binary" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="worker$i-" corpus seeds >"worker$i.log" 2>&1 &
  pids+=($!)
done

# The first worker to fail ends the others.
status=0
for ((left = workers; left > 0; left--)); do
  wait -n
  code=$?
  if [ "$code" != 0 ] && [ "$status" = 0 ]; then
    status=$code
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  fi
done

total=0
for ((i = 1; i <= workers; i++)); do
  log=worker$i.log
  kind=fast
  [ "$i" = 1 ] && kind=compare
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log")
  echo "worker $i ($kind): ${runs:-?} executions, ${rate:-?} exec/s, ${added:-?} new units"
  total=$((total + ${rate:-0}))
  grep -E '^==[0-9]+== ?ERROR|^fuzz invariant broken' "$log"
done
echo "all workers: $total exec/s, corpus $(find corpus -type f | wc -l) units"
if [ "$status" != 0 ]; then
  for ((i = 1; i <= workers; i++)); do
    grep -q -E '^==[0-9]+== ?ERROR|^fuzz invariant broken' "worker$i.log" && tail -n 60 "worker$i.log"
  done
fi
exit "$status"
