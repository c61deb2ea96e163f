#!/usr/bin/env bash
# The reading at the floor and the one-step path, against `cat`, `djpeg` and
# another build of the programs, each run as its own process from the shell,
# pair by pair in every round (wall time, medians of the times and of the
# ratios within the rounds):
#
# - an 8-bit PCX photograph of 1, 12 and 48 megapixels converted (`/T+`)
#   against `cat` reading it into /dev/null, and the peak resident size;
# - the one-step path on a 12-megapixel JPEG (`miralux PHOTO.JPG /T+`, the
#   companion included) against `djpeg -scale 1/8` on the same file;
# - `/D+ /OPP+` on a 320 x 240 picture and on samples/coffee.pcx against
#   the other build (BASE), and against the build before the run-time
#   population count (commit 31384d6) when OLD names it;
# - then the pages of this build and BASE compared byte for byte (and their
#   console lines), for every picture above in several modes, and the
#   companion's prepared files.
#
#   BASE=../other/build benchmarks/floor_speed.sh   (ROUNDS=21 for more rounds,
#                                                    BUILD=dir for this build,
#                                                    OLD=dir for the 31384d6 build)
#
# Needs built programs (make) in BUILD and BASE, ImageMagick's convert and
# djpeg (libjpeg-turbo-progs).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${ROUNDS:-21}
build=$(cd "${BUILD:-$root/build}" && pwd)
base=${BASE:?BASE must name the build directory of the programs to compare with}
base=$(cd "$base" && pwd)
for program in "$build/miralux" "$build/miralux-prep" "$base/miralux" "$base/miralux-prep"; do
  [ -x "$program" ] || { echo "$program is missing" >&2; exit 1; }
done

cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DMIRALUX_BENCHMARKS=ON >/dev/null
cmake --build "$root/build-bench" --target make_bench_picture >/dev/null
generate=$root/build-bench/benchmarks/make_bench_picture

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

. "$root/benchmarks/timing.sh"

# Times `first` and `second` (two shell functions) in every round; prints
# the medians and the median of the ratios first / second.
pair() {
  local label=$1 first=$2 second=$3
  "$first"; "$second"  # the page cache warm
  : >a; : >b; : >r
  for ((i = 0; i < rounds; i++)); do
    ta=$(elapsed "$first"); tb=$(elapsed "$second")
    echo "$ta" >>a; echo "$tb" >>b
    awk -v x="$ta" -v y="$tb" 'BEGIN { printf "%.4f\n", x / y }' >>r
  done
  printf '%-34s %9.2fms %9.2fms %8.3f\n' "$label" "$(median <a | awk '{ print $1 / 1000 }')" \
    "$(median <b | awk '{ print $1 / 1000 }')" "$(median <r)"
}

"$generate" photo 1000 1000 P1.PCX
"$generate" photo 4000 3000 P12.PCX
"$generate" photo 8000 6000 P48.PCX
"$generate" photo 320 240 SMALL.PCX
"$generate" planes 4000 3000 PLANES.PCX
"$generate" mono 4000 3000 MONO.PCX
cp "$root/samples/coffee.pcx" COFFEE.PCX
/usr/bin/convert "$root/tests/prep/data/coffee.jpg" -resize '4000x3000!' -attenuate 0.4 +noise Gaussian \
  -quality 90 PHOTO.JPG

printf '%-34s %11s %11s %8s\n' "" this other ratio
for name in P1 P12 P48; do
  convert_it() { "$build/miralux" "$name" /T+ </dev/null >/dev/null; }
  cat_it() { cat "$name.PCX" >/dev/null; }
  pair "$name /T+ against cat" convert_it cat_it
done
one_step() { "$build/miralux" PHOTO.JPG /T+ </dev/null >/dev/null; }
djpeg_it() { djpeg -scale 1/8 PHOTO.JPG >/dev/null; }
pair "PHOTO.JPG one step against djpeg" one_step djpeg_it
for name in SMALL COFFEE; do
  this_opp() { "$build/miralux" "$name" /D+ /OPP+ /T+ </dev/null >/dev/null; }
  base_opp() { "$base/miralux" "$name" /D+ /OPP+ /T+ </dev/null >/dev/null; }
  old_opp() { "$OLD/miralux" "$name" /D+ /OPP+ /T+ </dev/null >/dev/null; }
  pair "$name /D+ /OPP+ against BASE" this_opp base_opp
  [ -z "${OLD:-}" ] || pair "$name /D+ /OPP+ against OLD" this_opp old_opp
done
for name in P12 P48; do
  kib=$( { /usr/bin/time -f %M "$build/miralux" "$name" /T+ </dev/null >/dev/null; } 2>&1 | tail -1)
  echo "peak resident size, $name: $kib KiB"
done
echo "(median of $rounds rounds; targets: 3.5 at 12 MP and 4 at 48 MP against cat, 1.5 against djpeg,"
echo " 0.6 against the build before the run-time popcount)"

# The same pages from both builds.
same=0; differing=0
mkdir this other
for name in P1 P12 P48 SMALL PLANES MONO COFFEE PHOTO; do
  picture=$name.PCX
  [ "$name" = PHOTO ] && picture=PHOTO.JPG
  ln -s "../$picture" "this/$picture"; ln -s "../$picture" "other/$picture"
  for options in "" "/D+" "/D+ /OPP+" "/D+ /DG+ /OPP+" "/D+ /OPR+"; do
    (cd this && "$build/miralux" "$picture" PAGE $options </dev/null >LINES 2>&1 || true)
    (cd other && "$base/miralux" "$picture" PAGE $options </dev/null >LINES 2>&1 || true)
    if cmp -s this/PAGE.VDT other/PAGE.VDT && cmp -s this/LINES other/LINES; then
      same=$((same + 1))
    else
      differing=$((differing + 1)); echo "DIFFERENT: $picture $options"
    fi
    rm -f this/PAGE.VDT other/PAGE.VDT
  done
done
for mode in semigraphic drcs; do
  "$build/miralux-prep" PHOTO.JPG this.pcx --for "$mode"
  "$base/miralux-prep" PHOTO.JPG other.pcx --for "$mode"
  if cmp -s this.pcx other.pcx; then same=$((same + 1)); else differing=$((differing + 1)); echo "DIFFERENT: prep $mode"; fi
done
echo "pages and prepared files the same byte for byte: $same, different: $differing"
[ "$differing" = 0 ]
