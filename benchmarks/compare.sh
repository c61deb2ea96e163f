#!/usr/bin/env bash
# Times the semigraphic conversion of large generated pictures against
# ImageMagick decoding and box-resizing the same file to the same grid, and
# against cat reading it, pair by pair in one run, and prints the medians and
# their ratios. Then the peak memory of a conversion at two heights.
#
#   benchmarks/compare.sh            (ROUNDS=21 for more rounds, MIRALUX=path for
#                                     another build of the program)
#
# Needs a built build/miralux (make) and the real ImageMagick /usr/bin/convert.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-11}
convert=/usr/bin/convert
miralux=${MIRALUX:-$root/build/miralux}

[ -x "$miralux" ] || { echo "$miralux is missing: run make first" >&2; exit 1; }
[ -x "$convert" ] || { echo "$convert (ImageMagick) is missing" >&2; exit 1; }

# The picture generator, from the benchmark build.
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DMIRALUX_BENCHMARKS=ON >/dev/null
cmake --build "$root/build-bench" --target make_bench_picture >/dev/null
generate=$root/build-bench/benchmarks/make_bench_picture

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

. "$root/benchmarks/timing.sh"

run_miralux() { "$miralux" "$1" /T+ </dev/null >/dev/null; }
run_convert() { "$convert" "$1.PCX" -filter box -resize '80x72!' -colorspace gray gray:/dev/null; }
run_cat() { cat "$1.PCX" >/dev/null; }

printf '%-8s %-20s %9s %9s %9s %9s %16s %12s\n' picture layout bytes miralux convert cat miralux/convert miralux/cat
for kind in photo:PHOTO:"8 bits, 256 colours" planes:PLANES:"4 planes of 1 bit" mono:MONO:"1 bit"; do
  IFS=: read -r what name layout <<<"$kind"
  "$generate" "$what" 4000 3000 "$name.PCX"
  run_miralux "$name"; run_convert "$name"; run_cat "$name"  # warm the page cache
  : >m; : >c; : >k; : >rc; : >rk
  for ((i = 0; i < rounds; i++)); do
    tm=$(elapsed run_miralux "$name")
    tc=$(elapsed run_convert "$name")
    tk=$(elapsed run_cat "$name")
    echo "$tm" >>m; echo "$tc" >>c; echo "$tk" >>k
    awk -v a="$tm" -v b="$tc" 'BEGIN { printf "%.4f\n", a / b }' >>rc
    awk -v a="$tm" -v b="$tk" 'BEGIN { printf "%.4f\n", a / b }' >>rk
  done
  printf '%-8s %-20s %9s %7.1fms %7.1fms %7.1fms %16.3f %12.2f\n' "$name" "$layout" "$(stat -c %s "$name.PCX")" \
    "$(median <m | awk '{ print $1 / 1000 }')" "$(median <c | awk '{ print $1 / 1000 }')" \
    "$(median <k | awk '{ print $1 / 1000 }')" "$(median <rc)" "$(median <rk)"
done
echo "(median of $rounds rounds; the ratios are medians of the ratios within each round;"
echo " targets: miralux/convert at most 0.10, miralux/cat at most 4)"

# Peak resident size of a conversion, 3000 and 12000 lines high.
if [ -x /usr/bin/time ]; then
  "$generate" photo 4000 12000 TALL.PCX
  for name in PHOTO TALL; do
    kib=$( { /usr/bin/time -f %M "$miralux" "$name" /T+ </dev/null >/dev/null; } 2>&1 | tail -1)
    echo "peak resident size, $name ($(stat -c %s "$name.PCX") bytes): $kib KiB"
  done
fi
