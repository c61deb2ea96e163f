#include "viewer/decoder_parts.h"

#include <algorithm>
#include <string>

#include "viewer/photo_decoder.h"

namespace miralux::viewer::decoding {

namespace {

// JPEG markers: the prefix, start and end of image, start of scan, the
// restart markers, and the codes without a length field.
constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;
constexpr uint8_t kTem = 0x01;
constexpr uint8_t kFirstSegmentMarker = 0xC0;  // the fourth byte of a photo's start
constexpr std::size_t kLongestPhoto = 16 << 20;  // bytes of JPEG data kept


// Where the walk through the JPEG segments stands.
enum PhotoStage : uint8_t {
  kWantPrefix,      // a marker's 0xFF (other bytes are passed by)
  kWantMarker,      // the marker code
  kWantLengthHigh,  // the segment's length field
  kWantLengthLow,
  kInHeader,        // the segment's bytes
  kInScan,          // entropy-coded data
  kInScanPrefix,    // 0xFF in entropy-coded data
};

// A marker code: the segment it starts. True when it ends the picture.
bool PhotoMarker(PhotoReader& r, uint8_t code) {
  r.marker = code;
  if (code == kEndOfImage) return true;
  const bool no_length = code == kStartOfImage || code == kTem || (code >= kFirstRestart && code <= kLastRestart);
  if (code == kMarkerPrefix) {
    r.stage = kWantMarker;  // a fill byte
  } else {
    r.stage = no_length ? kWantPrefix : kWantLengthHigh;
  }
  return false;
}

}  // namespace

// Decodes the photo's data and draws it at its place, clipped to the screen.
void DrawPhoto(MinitelTerminal& t) {
  PhotoReader& reader = t.photo;
  const int x = t.photo_col * kCellWidth;
  const int y = t.photo_row * kCellHeight;
  DecodedPhoto decoded;
  std::string error;
  if (DecodePhoto(reader.data, kScreenColumns * kCellWidth - x, kScreenRows * kCellHeight - y, decoded, error)) {
    t.screen.photos.push_back(Photo{x, y, decoded.width, decoded.height, std::move(decoded.grey)});
  } else {
    t.undrawn |= kUndrawnPhoto;
    t.photo_error = error;
  }
  reader = PhotoReader{};
}


// One byte of the JPEG data. True when it ends the picture.
bool PhotoByte(PhotoReader& r, uint8_t byte) {
  if (r.data.size() < kLongestPhoto) r.data.push_back(static_cast<char>(byte));
  switch (r.stage) {
    case kWantPrefix:
      if (byte == kMarkerPrefix) r.stage = kWantMarker;
      return false;
    case kWantMarker: return PhotoMarker(r, byte);
    case kWantLengthHigh:
      r.left = static_cast<uint16_t>(byte << 8);
      r.stage = kWantLengthLow;
      return false;
    case kWantLengthLow:
      r.left = static_cast<uint16_t>(r.left | byte);
      r.left = r.left >= 2 ? static_cast<uint16_t>(r.left - 2) : 0;  // the length counts its own two bytes
      r.stage = r.left > 0 ? kInHeader : (r.marker == kStartOfScan ? kInScan : kWantPrefix);
      return false;
    case kInHeader:
      if (--r.left == 0) r.stage = r.marker == kStartOfScan ? kInScan : kWantPrefix;
      return false;
    case kInScan:
      if (byte == kMarkerPrefix) r.stage = kInScanPrefix;
      return false;
    case kInScanPrefix:
      if (byte == 0x00 || (byte >= kFirstRestart && byte <= kLastRestart)) {
        r.stage = kInScan;  // a stuffed 0xFF or a restart marker: the scan goes on
        return false;
      }
      if (byte == kMarkerPrefix) return false;
      return PhotoMarker(r, byte);
  }
  return false;
}

// The bytes that might have opened a photo and did not: played as they are,
// the first without looking for a photo again.
void ReleaseOpening(MinitelTerminal& t) {
  PhotoReader& r = t.photo;
  const uint8_t length = r.opening_length;
  uint8_t held[4] = {};
  std::copy(r.opening, r.opening + length, held);
  r.opening_length = 0;
  PlayByte(t, held[0]);
  for (uint8_t i = 1; i < length; ++i) FeedByte(t, held[i]);
}

// A byte while the start of a photo may be coming: 0xFF 0xD8 0xFF and a
// marker code 0xC0..0xFE. True when the byte is taken.
bool PhotoOpening(MinitelTerminal& t, uint8_t byte) {
  PhotoReader& r = t.photo;
  if (r.opening_length == 0) {
    if (byte != kMarkerPrefix || t.state != DecodeState::kText) return false;
    r.opening[r.opening_length++] = byte;
    return true;
  }
  static constexpr uint8_t kWanted[3] = {kMarkerPrefix, kStartOfImage, kMarkerPrefix};
  const bool fits = r.opening_length < 3 ? byte == kWanted[r.opening_length]
                                         : byte >= kFirstSegmentMarker && byte != kMarkerPrefix;
  if (!fits) {
    ReleaseOpening(t);
    FeedByte(t, byte);
    return true;
  }
  r.opening[r.opening_length++] = byte;
  if (r.opening_length == 4) {
    r.reading = true;
    // SOI; the marker is walked through.
    r.data.clear();
    r.data.push_back(static_cast<char>(kMarkerPrefix));
    r.data.push_back(static_cast<char>(kStartOfImage));
    r.opening_length = 0;
    r.stage = kWantPrefix;
    PhotoByte(r, kMarkerPrefix);
    if (PhotoByte(r, byte)) DrawPhoto(t);
  }
  return true;
}

}  // namespace miralux::viewer::decoding
