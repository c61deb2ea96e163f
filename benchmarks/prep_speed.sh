#!/usr/bin/env bash
# Times miralux-prep on a 12-megapixel JPEG photograph against ImageMagick
# turning the same file grey and shrinking it to the window
# (convert IN -colorspace Gray -resize 320x240 OUT), pair by pair in one run,
# and prints the medians, their ratio and the peak memory of each; then the
# one-step conversion (miralux PHOTO.JPG) as a whole.
#
#   benchmarks/prep_speed.sh         (ROUNDS=21 for more rounds, BUILD=dir for
#                                     another build of the programs)
#
# Needs built programs (make) and the real ImageMagick /usr/bin/convert.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-11}
convert=/usr/bin/convert
build=${BUILD:-$root/build}
prep=$build/miralux-prep
miralux=$build/miralux

[ -x "$prep" ] && [ -x "$miralux" ] || { echo "$build has no miralux and miralux-prep: run make first" >&2; exit 1; }
[ -x "$convert" ] || { echo "$convert (ImageMagick) is missing" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time (Debian's time) is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A camera's photograph: 4000 x 3000, the fine grain of a sensor, quality 90.
"$convert" "$root/tests/prep/data/coffee.jpg" -resize '4000x3000!' -attenuate 0.4 +noise Gaussian \
  -quality 90 PHOTO.JPG

. "$root/benchmarks/timing.sh"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }  # KiB

run_convert() { "$convert" PHOTO.JPG -colorspace Gray -resize 320x240 OUT.PGM; }
run_prep() { "$prep" PHOTO.JPG PREP.PCX "$@"; }
run_one_step() { "$miralux" PHOTO.JPG /T+ </dev/null >/dev/null; }

run_convert; run_prep  # warm the page cache
printf '%-32s %9s %9s %7s %10s\n' "" median ratio "" "peak"
for mode in semigraphic drcs; do
  : >p; : >c; : >r
  for ((i = 0; i < rounds; i++)); do
    tp=$(elapsed run_prep --for "$mode")
    tc=$(elapsed run_convert)
    echo "$tp" >>p; echo "$tc" >>c
    awk -v a="$tp" -v b="$tc" 'BEGIN { printf "%.4f\n", a / b }' >>r
  done
  printf '%-32s %7.1fms %9.3f %7s %6.1f MiB\n' "miralux-prep --for $mode" "$(median <p | awk '{ print $1 / 1000 }')" \
    "$(median <r)" "" "$(peak "$prep" PHOTO.JPG PREP.PCX --for "$mode" | awk '{ print $1 / 1024 }')"
done
printf '%-32s %7.1fms %9s %7s %6.1f MiB\n' "convert -colorspace Gray -resize" "$(median <c | awk '{ print $1 / 1000 }')" \
  "1" "" "$(peak "$convert" PHOTO.JPG -colorspace Gray -resize 320x240 OUT.PGM | awk '{ print $1 / 1024 }')"
: >o
for ((i = 0; i < rounds; i++)); do elapsed run_one_step >>o; done
printf '%-32s %7.1fms %9s %7s %6.1f MiB\n' "miralux PHOTO.JPG (one step)" "$(median <o | awk '{ print $1 / 1000 }')" "" "" \
  "$(peak "$miralux" PHOTO.JPG /T+ </dev/null | awk '{ print $1 / 1024 }')"
