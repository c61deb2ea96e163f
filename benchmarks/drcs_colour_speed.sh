#!/usr/bin/env bash
# Times the DRCS page in colour against the DRCS page in greys, picture by
# picture, on the companion's test pictures (tests/prep/data): each picture
# prepared once for the DRCS grid in grey (miralux-prep --for drcs) and in
# colour (--colour --for drcs), then
#   - the whole program, `miralux GREY.PCX /DG+` and
#     `miralux COLOUR.PCX /DG+ /CO+` run in turn, round after round: the
#     medians of the wall time, their ratio (the aim: at most 1.5) and the
#     median of the ratios of the pairs;
#   - when the benchmarks are built (make bench), the conversion alone, the
#     calls a run makes (conversion_bench on the same prepared pictures):
#     the medians of the CPU time of 5 repetitions and their ratio.
#
#   benchmarks/drcs_colour_speed.sh    (ROUNDS=21 for more rounds, BUILD=dir
#                                       for another build of the programs,
#                                       BENCH=dir for another benchmark build)
#
# Needs built programs (make).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-11}
build=${BUILD:-$root/build}
bench=${BENCH:-$root/build-bench}/benchmarks/conversion_bench
prep=$build/miralux-prep
miralux=$build/miralux

[ -x "$prep" ] && [ -x "$miralux" ] || { echo "$build has no miralux and miralux-prep: run make first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

. "$root/benchmarks/timing.sh"

names=()
for picture in "$root"/tests/prep/data/*; do
  case $picture in *.md) continue ;; esac
  name=$(basename "$picture")
  "$prep" "$picture" "$name.G.PCX" --for drcs
  "$prep" "$picture" "$name.C.PCX" --colour --for drcs
  names+=("$name")
done

echo "whole program (wall time)"
printf '%-16s %10s %10s %7s %7s\n' picture "/DG+" "/DG+ /CO+" ratio "pairs"
for name in "${names[@]}"; do
  run_grey() { "$miralux" "$name.G.PCX" GREY.VDT /DG+ </dev/null >/dev/null; }
  run_colour() { "$miralux" "$name.C.PCX" COLOUR.VDT /DG+ /CO+ </dev/null >/dev/null; }
  run_grey; run_colour  # warm the page cache
  : >g; : >c; : >r
  for ((i = 0; i < rounds; i++)); do
    tg=$(elapsed run_grey)
    tc=$(elapsed run_colour)
    echo "$tg" >>g; echo "$tc" >>c
    awk -v a="$tc" -v b="$tg" 'BEGIN { printf "%.4f\n", a / b }' >>r
  done
  mg=$(median <g); mc=$(median <c)
  printf '%-16s %8.2fms %8.2fms %7.3f %7.3f\n' "$name" "$(awk -v t="$mg" 'BEGIN { print t / 1000 }')" \
    "$(awk -v t="$mc" 'BEGIN { print t / 1000 }')" "$(awk -v a="$mc" -v b="$mg" 'BEGIN { print a / b }')" \
    "$(median <r)"
done

[ -x "$bench" ] || { echo "(no $bench: make bench for the conversion alone)"; exit 0; }
echo
echo "conversion alone (CPU time, median of 5)"
printf '%-16s %10s %10s %7s\n' picture "/DG+" "/DG+ /CO+" ratio
MIRALUX_BENCH_DRCS_PICTURES=$work "$bench" --benchmark_filter='^BM_Drcs(Greys|Colour)/' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /_median"$/ {
             split($1, part, "/"); kind = part[1]; name = part[2]; sub(/_median"$/, "", name)
             if (kind ~ /Greys/) grey[name] = $4; else colour[name] = $4
             if (!(name in seen)) { seen[name] = 1; order[++n] = name }
           }
           END { for (i = 1; i <= n; i++) { k = order[i]
                   printf "%-16s %8.2fms %8.2fms %7.3f\n", k, grey[k], colour[k], colour[k] / grey[k] } }'
