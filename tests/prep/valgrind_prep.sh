#!/usr/bin/env bash
# miralux-prep, built without the sanitizers, run under valgrind on every
# test picture and on pictures its decoders only warn about (a grey PNG with
# an sRGB colour profile, as Pillow writes it, and a TIFF with a private
# tag): any use of uninitialised memory, or any other error valgrind finds,
# fails the test.
#
#   valgrind_prep.sh MIRALUX-PREP SOURCE-DIRECTORY
set -euo pipefail

prep=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$source/tests/prep/data" "$work" <<'PYTHON'
import sys
from PIL import Image, ImageCms, TiffImagePlugin
data, work = sys.argv[1], sys.argv[2]
profile = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()
Image.open(data + '/chelsea.png').convert('RGB').save(work + '/profile.png', icc_profile=profile)
Image.open(work + '/profile.png').convert('L').save(work + '/grey-profile.png')
tags = TiffImagePlugin.ImageFileDirectory_v2()
tags[65000] = 'private'
tags.tagtype[65000] = 2
Image.open(data + '/clock.tif').save(work + '/private-tag.tif', tiffinfo=tags)
PYTHON
/usr/bin/convert "$source/tests/prep/data/coffee.jpg" -colorspace CMYK "$work/cmyk.jpg"

failed=0
for picture in "$source"/tests/prep/data/*.{png,jpg,tif,bmp,gif,pgm} "$source/samples/coffee.pcx" \
               "$work/grey-profile.png" "$work/private-tag.tif" "$work/cmyk.jpg"; do
  if ! valgrind -q --error-exitcode=99 --leak-check=no "$prep" "$picture" "$work/OUT.PCX" --print-size \
      >"$work/size" 2>"$work/log"; then
    echo "== $picture"
    cat "$work/log"
    failed=1
  fi
  # A picture read whole has a size.
  if ! grep -qE '^[1-9][0-9]*x[1-9][0-9]*$' "$work/size"; then
    echo "== $picture: size $(cat "$work/size")"
    failed=1
  fi
done
exit $failed
