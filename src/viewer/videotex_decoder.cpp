#include "viewer/videotex_decoder.h"

#include "viewer/decoder_parts.h"

namespace miralux::viewer {

namespace decoding {

// A byte from 0x20 up inside a sequence.
void SequenceByte(MinitelTerminal& t, uint8_t byte) {
  switch (t.state) {
    case DecodeState::kEscape: return Escape(t, byte);
    case DecodeState::kEscIntermediate: return EscIntermediate(t, byte);
    case DecodeState::kSkip:
      if (--t.skip_left == 0) t.state = DecodeState::kText;
      return;
    case DecodeState::kSs3: t.state = DecodeState::kText; return;
    case DecodeState::kCsi: return CsiByte(t, byte);
    case DecodeState::kSs2: return Ss2Byte(t, byte);
    case DecodeState::kSs2Letter:
      t.state = DecodeState::kText;
      return WriteCode(t, byte, t.accent);
    case DecodeState::kUnitSeparator: return UnitSeparator(t, byte);
    case DecodeState::kUsColumn: return UsColumn(t, byte);
    case DecodeState::kUsDecimal: return UsDecimal(t, byte);
    case DecodeState::kDrcsHeader: return DrcsHeader(t, byte);
    default: return;
  }
}

// A byte of videotex, seven bits.
void PlayByte(MinitelTerminal& t, uint8_t byte) {
  byte &= 0x7F;  // seven data bits; the eighth is parity
  if (byte == kNul) return;  // filler, anywhere
  switch (t.state) {
    case DecodeState::kText: break;
    case DecodeState::kStopFirst:  // the byte ESC 0x25 takes, which may be the ESC of the ending
      t.state = DecodeState::kStopped;
      t.stop_matched = 0;
      return StoppedByte(t, byte);
    case DecodeState::kStopped: return StoppedByte(t, byte);
    case DecodeState::kProtocol: return ProtocolByte(t, byte);  // any byte is an argument
    case DecodeState::kTransparent:
      if (--t.skip_left == 0) t.state = DecodeState::kText;
      return;
    case DecodeState::kRep:
      if (byte == kEsc && t.firmware_1b) break;  // REP waits across ESC 0x61
      t.state = DecodeState::kText;
      if (byte >= kRepCountBase) return Repeat(t, byte - kRepCountBase);
      if (byte >= kSpace && t.firmware_1b) return;  // on a 1B a count below 0x40 repeats nothing, unseen
      break;  // a control: REP is dropped and the control acts
    case DecodeState::kDrcsPatterns:
      if (DrcsPatternsByte(t, byte)) return;
      break;  // the end of the definitions, read as it is
    default:
      // The other sequences take bytes from 0x20 up; a control breaks the
      // sequence and acts.
      if (byte >= kSpace) return SequenceByte(t, byte);
      if (byte == kEsc && t.firmware_1b && (t.state == DecodeState::kSs2 || t.state == DecodeState::kSs3)) break;
      t.state = DecodeState::kText;
      break;
  }
  if (byte == kEsc && t.state != DecodeState::kText) {
    // REP, SS2 and SS3 wait for their byte across ESC 0x61.
    t.across_escape = t.state;
    t.state = DecodeState::kEscape;
    return;
  }
  t.across_escape = DecodeState::kText;
  if (byte < kSpace) return Control(t, byte);
  WriteCode(t, byte, 0);
}

}  // namespace decoding

void ResetTerminal(MinitelTerminal& terminal) { terminal = MinitelTerminal{}; }

void FeedByte(MinitelTerminal& t, uint8_t byte) {
  if (t.photo.reading) {
    if (decoding::PhotoByte(t.photo, byte)) decoding::DrawPhoto(t);
    return;
  }
  if (decoding::PhotoOpening(t, byte)) return;
  decoding::PlayByte(t, byte);
}

void Feed(MinitelTerminal& terminal, std::string_view bytes) {
  for (char c : bytes) FeedByte(terminal, static_cast<uint8_t>(c));
}

void EndOfStream(MinitelTerminal& t) {
  if (t.photo.reading) decoding::DrawPhoto(t);
  // The bytes played may hold the start of another possible photo: played too.
  while (t.photo.opening_length > 0) decoding::ReleaseOpening(t);
}

std::vector<std::string> UndrawnCodes(const MinitelTerminal& t) {
  std::vector<std::string> lines;
  if (t.undrawn & kUndrawnPhoto) lines.push_back("a photo whose JPEG data cannot be decoded (" + t.photo_error + ")");
  if (t.undrawn & kUndrawnInsertMode) lines.push_back("the insert mode (CSI 4h)");
  if (t.undrawn & kUndrawnBackground) {
    lines.push_back("incrustation or transparent background (ESC 0x4A, 0x4B, 0x5E)");
  }
  return lines;
}

}  // namespace miralux::viewer

