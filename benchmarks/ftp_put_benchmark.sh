#!/usr/bin/env bash
# Builds the FTP put benchmark in Release, runs it, and in the same run times
# curl uploading a file of the same size to the same kind of server (pyftpdlib
# on 127.0.0.1, logging off), in active mode like ours and in passive mode.
# Each run writes a new remote file, removed untimed afterwards, as ours does.
# Usage: benchmarks/ftp_put_benchmark.sh [REPETITIONS]
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-5}
build_dir=build/ftp-put-benchmark

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_BENCHMARKS=ON \
  -DOSTREL_BUILD_GUI=OFF -DOSTREL_SANITIZE=OFF >/dev/null
cmake --build "$build_dir" --parallel 2 --target ftp_put_benchmark >/dev/null

"$build_dir/benchmarks/ftp_put_benchmark" "$repetitions"

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

size=100000000
head -c "$size" /dev/urandom >"$work/file.bin"
mkdir "$work/root"
/usr/bin/python3 tests/servers/ftp_server.py --root "$work/root" --user bench --password bench --quiet \
  >"$work/port" &
server=$!
for _ in $(seq 300); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
port=$(head -n 1 "$work/port")

for mode in active passive; do
  if [ "$mode" = active ]; then mode_option=(-P -); else mode_option=(); fi
  times=()
  for run in $(seq "$repetitions"); do
    times+=("$(curl -s -S "${mode_option[@]}" -T "$work/file.bin" -w '%{time_total}' \
      "ftp://bench:bench@127.0.0.1:$port/file-$run.bin")")
    [ "$(stat -c %s "$work/root/file-$run.bin")" -eq "$size" ] || { echo "curl left a file of the wrong size" >&2; exit 1; }
    rm "$work/root/file-$run.bin"
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v runs="$repetitions" -v mode="$mode" -v size="$size" '
    { t[NR] = $1 }
    END {
      median = t[int((NR + 1) / 2)]
      printf "curl -T, %s, 100 MB, %d runs: median %.3f s = %.0f MB/s, best %.3f s = %.0f MB/s\n",
             mode, runs, median, size / median / 1e6, t[1], size / t[1] / 1e6
    }'
done
