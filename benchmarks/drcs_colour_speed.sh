#!/usr/bin/env bash
# Times the DRCS page in colour against the DRCS page in greys, picture by
# picture, on the companion's test pictures (tests/prep/data): each picture
# prepared once for the DRCS grid in grey (miralux-prep --for drcs) and in
# colour (--colour --for drcs), then `miralux GREY.PCX /DG+` and
# `miralux COLOUR.PCX /DG+ /CO+` run in turn, round after round; it prints
# the medians of the wall time, their ratio (the aim: at most 1.5) and the
# median of the ratios of the pairs.
#
#   benchmarks/drcs_colour_speed.sh    (ROUNDS=21 for more rounds, BUILD=dir
#                                       for another build of the programs)
#
# Needs built programs (make).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-11}
build=${BUILD:-$root/build}
prep=$build/miralux-prep
miralux=$build/miralux

[ -x "$prep" ] && [ -x "$miralux" ] || { echo "$build has no miralux and miralux-prep: run make first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

. "$root/benchmarks/timing.sh"

run_grey() { "$miralux" GREY.PCX GREY.VDT /DG+ </dev/null >/dev/null; }
run_colour() { "$miralux" COLOUR.PCX COLOUR.VDT /DG+ /CO+ </dev/null >/dev/null; }

printf '%-16s %10s %10s %7s %7s\n' picture "/DG+" "/DG+ /CO+" ratio "pairs"
for picture in "$root"/tests/prep/data/*; do
  case $picture in *.md) continue ;; esac
  "$prep" "$picture" GREY.PCX --for drcs
  "$prep" "$picture" COLOUR.PCX --colour --for drcs
  run_grey; run_colour  # warm the page cache
  : >g; : >c; : >r
  for ((i = 0; i < rounds; i++)); do
    tg=$(elapsed run_grey)
    tc=$(elapsed run_colour)
    echo "$tg" >>g; echo "$tc" >>c
    awk -v a="$tc" -v b="$tg" 'BEGIN { printf "%.4f\n", a / b }' >>r
  done
  mg=$(median <g); mc=$(median <c)
  printf '%-16s %8.2fms %8.2fms %7.3f %7.3f\n' "$(basename "$picture")" "$(awk -v t="$mg" 'BEGIN { print t / 1000 }')" \
    "$(awk -v t="$mc" 'BEGIN { print t / 1000 }')" "$(awk -v a="$mc" -v b="$mg" 'BEGIN { print a / b }')" \
    "$(median <r)"
done
