/*
 * Replays a byte string onto a grid of 25 rows by 40 columns, so a test can look at cells, cursor,
 * attributes and loaded patterns afterwards. Feed takes one code at a time and hands longer
 * sequences to Escape or UnitSeparator, which share its index and leave it after the bytes they
 * used. Characters go through Write, which stores cells with the current attributes and then lets
 * Advance move the cursor. Row 0 is the status row and stays out of scrolling; rows 1 to 24 form
 * the page. The first failure is kept in error_, and Feed's loop stops on it.
 */
#include "minitel_replay.h"

namespace miralux::testing {

using namespace attr;

namespace {

// Tells which codes after SS2 take one more byte, the letter. Feed uses it to decide how many
// bytes belong to the character, so a missing entry would make the letter print as a separate
// character.
bool Combines(uint8_t g2) {
  return g2 == 0x41 || g2 == 0x42 || g2 == 0x43 || g2 == 0x48 || g2 == 0x4B;
}

}  // namespace

// The pointer leads into loaded_, so it lasts as long as this object. Loading the same code again
// changes the pattern behind it.
const std::array<uint8_t, 10>* MinitelReplay::Loaded(int set, uint8_t c) const {
  auto it = loaded_.find({set, c});
  return it == loaded_.end() ? nullptr : &it->second;
}

// Keeps the first message, since later ones may just follow from it. It does not unwind: callers
// return by themselves, and Feed notices the error at its next loop test.
void MinitelReplay::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

// Row 24 becomes default cells, so it reads as not written rather than as blanks.
void MinitelReplay::Scroll() {
  for (int r = 1; r < 24; ++r) cells_[r] = cells_[r + 1];
  cells_[24] = {};
}

void MinitelReplay::Down() {
  row_ += 1;
  if (row_ > 24) {
    if (roll_) {
      Scroll();
      row_ = 24;
    } else {
      row_ = 1;
    }
  }
}

// Moves past a character just written with attributes a. Double width at column 38 gives 40 and
// wraps; at column 37 it gives 39 and stays in the row.
void MinitelReplay::Advance(CellAttributes a) {
  col_ += Has(a, kDoubleWidth) ? 2 : 1;
  if (col_ <= 39) return;
  col_ = 0;
  // The status row does not wrap: the cursor sticks at column 39, and further characters overwrite
  // that cell.
  if (row_ == 0) {
    col_ = 39;
    return;
  }
  const int rows = Has(a, kDoubleHeight) ? 2 : 1;
  row_ += rows;
  if (row_ >= 25) {
    if (roll_) {
      for (int i = 0; i < rows; ++i) Scroll();
      row_ = 24;
    } else {
      // In page mode a tall character lands on row 2, leaving row 1 free for its upper half; a
      // normal one lands on row 1.
      row_ = rows;
    }
  }
}

void MinitelReplay::Write(const std::string& bytes) {
  const bool mosaic = IsMosaic(current_);
  // The bit is removed from current_ itself, so it stays off for text written later in lower rows
  // until a size code sets it again.
  if (!mosaic && row_ < 2) current_ = ClearBits(current_, kDoubleHeight);  // none in rows 0, 1
  const CellAttributes a = current_;
  // In column 39 there is no right half to cover, and the cell index would leave the row.
  const bool wide = Has(a, kDoubleWidth) && col_ < 39;
  if (Has(a, kDoubleHeight) && row_ > 1) {
    cells_[row_ - 1][col_] = ReplayCell{true, true, false, {}, a, false};
    if (wide) cells_[row_ - 1][col_ + 1] = ReplayCell{true, true, false, {}, a, false};
  }
  if (wide) cells_[row_][col_ + 1] = ReplayCell{true, true, false, {}, a, false};
  cells_[row_][col_] = ReplayCell{true, false, false, bytes, a, mosaic ? g1_drcs_ : g0_drcs_};
  last_ = bytes;
  Advance(a);
}

void MinitelReplay::Escape(std::string_view codes, std::size_t& i) {
  // Past the end this gives -1 without moving i, so a cut sequence matches no branch and ends in a
  // failure.
  auto next = [&]() -> int { return i < codes.size() ? static_cast<uint8_t>(codes[i++]) : -1; };
  const int x = next();
  // 0x28 designates G0 and 0x29 G1. DRCS needs two more bytes, 0x20 and then 0x42 or 0x43; the
  // standard set needs one, 0x40 or 0x63.
  if (x == 0x28 || x == 0x29) {  // designations
    bool& drcs = x == 0x28 ? g0_drcs_ : g1_drcs_;
    const int y = next();
    if (y == 0x20) {
      const int z = next();
      if (z != (x == 0x28 ? 0x42 : 0x43)) return Fail("bad DRCS designation");
      drcs = true;
    } else if (y == (x == 0x28 ? 0x40 : 0x63)) {
      drcs = false;
    } else {
      return Fail("bad designation");
    }
    return;
  }
  if (x == 0x5B) {  // CSI
    // -1 marks an omitted parameter, which is different from a written 0. A second ';' is taken as
    // the final byte and rejected below.
    int params[2] = {-1, -1};
    int count = 0;
    int final = -1;
    while (i < codes.size()) {
      const int b = next();
      if (b >= '0' && b <= '9') {
        if (params[count] < 0) params[count] = 0;
        params[count] = params[count] * 10 + (b - '0');
      } else if (b == ';' && count == 0) {
        count = 1;
      } else {
        final = b;
        break;
      }
    }
    const int n = params[0] < 0 ? 1 : params[0];
    switch (final) {
      case 'A': row_ -= n; break;
      case 'B': row_ += n; break;
      case 'C': col_ += n; break;
      case 'D': col_ -= n; break;
      // Row and column are sent counting from 1, but col_ counts from 0: "5;11H" gives row 5, col_
      // 10. Attributes stay as they are, unlike after US.
      case 'H':
        row_ = params[0] < 0 ? 1 : params[0];
        col_ = params[1] < 0 ? 0 : params[1] - 1;
        break;
      default: return Fail("bad CSI sequence");
    }
    // Row 0 is outside the range too, so CSI can neither enter the status row nor move within it.
    if (row_ < 1 || row_ > 24 || col_ < 0 || col_ > 39) Fail("CSI moves off the page");
    return;
  }
  if (x >= 0x40 && x <= 0x47) {
    // The colour index is the code's low three bits rotated left by one: 0x46 is 110 and becomes
    // 101, index 5.
    current_ = WithForeground(current_, static_cast<ColourIndex>(
        x == 0x40 ? 0 : x == 0x44 ? 1 : x == 0x41 ? 2 : x == 0x45 ? 3 :
        x == 0x42 ? 4 : x == 0x46 ? 5 : x == 0x43 ? 6 : 7));
  } else if (x >= 0x50 && x <= 0x57) {
    const int y = x - 0x10;
    current_ = WithBackground(current_, static_cast<ColourIndex>(
        y == 0x40 ? 0 : y == 0x44 ? 1 : y == 0x41 ? 2 : y == 0x45 ? 3 :
        y == 0x42 ? 4 : y == 0x46 ? 5 : y == 0x43 ? 6 : 7));
  } else if (x == 0x48) {
    current_ = ClearBits(current_, kSteady);
  } else if (x == 0x49) {
    current_ = SetBits(current_, kSteady);
  } else if (x >= 0x4C && x <= 0x4F) {
    if (IsMosaic(current_)) return Fail("size in mosaic mode");
    current_ = WithSize(current_, static_cast<uint8_t>(x - 0x4C));
  } else if (x == 0x58) {
    current_ = SetBits(current_, kMasked);
  } else if (x == 0x5F) {
    current_ = ClearBits(current_, kMasked);
  } else if (x == 0x59) {
    current_ = ClearBits(current_, kLining);
  } else if (x == 0x5A) {
    current_ = SetBits(current_, kLining);
  } else if (x == 0x5C) {
    current_ = ClearBits(current_, kInverse);
  } else if (x == 0x5D) {
    current_ = SetBits(current_, kInverse);
  } else {
    Fail("unknown ESC sequence");
  }
}

void MinitelReplay::LoadDrcs(std::string_view codes, std::size_t& i) {
  // After US 0x23: a header (SP SP SP set 0x49), or a start code and the
  // definitions; US 0x5A 0x5A ends the loading.
  int& set = drcs_set_;
  auto at = [&](std::size_t k) -> int { return k < codes.size() ? static_cast<uint8_t>(codes[k]) : -1; };
  while (true) {
    if (at(i) == 0x20 && at(i + 1) == 0x20 && at(i + 2) == 0x20 && at(i + 4) == 0x49) {
      if (at(i + 3) != 0x42 && at(i + 3) != 0x43) return Fail("bad DRCS header");
      set = at(i + 3) - 0x42;
      i += 5;
      if (at(i) != 0x1F || at(i + 1) != 0x23) return Fail("header without definitions");
      i += 2;
      continue;
    }
    int c = at(i++);
    if (set < 0) return Fail("definition without a header");
    if (c < 0x21 || c > 0x7E) return Fail("bad DRCS start code");
    // Each 0x30 opens a pattern, and successive patterns go to successive codes from the start
    // code.
    while (at(i) == 0x30) {
      ++i;
      std::array<uint8_t, 10> pattern{};
      int bit = 0;
      while (at(i) >= 0x40 && at(i) <= 0x7F) {
        // Each byte carries six dots, highest bit first. Fourteen bytes give 84 bits, of which the
        // last four are padding; a fifteenth makes 90 and fails. Missing bytes leave zeros.
        const int group = at(i++) - 0x40;
        for (int k = 5; k >= 0; --k, ++bit) {
          if (bit < 80 && ((group >> k) & 1)) pattern[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        }
      }
      if (bit > 84) return Fail("pattern too long");
      loaded_[{set, c}] = pattern;
      ++c;
    }
    if (at(i) == 0x1F && at(i + 1) == 0x5A && at(i + 2) == 0x5A) {
      i += 3;
      return;
    }
    if (at(i) == 0x1F && at(i + 1) == 0x23) {
      i += 2;
      continue;
    }
    return Fail("unterminated DRCS loading");
  }
}

void MinitelReplay::UnitSeparator(std::string_view codes, std::size_t& i) {
  if (i + 1 >= codes.size()) return Fail("cut US sequence");
  const int r = static_cast<uint8_t>(codes[i]);
  if (r == 0x23) {
    ++i;
    return LoadDrcs(codes, i);
  }
  const int c = static_cast<uint8_t>(codes[i + 1]);
  i += 2;
  if (r < 0x40 || r > 0x40 + 24 || c < 0x41 || c > 0x41 + 39) return Fail("bad US address");
  const int new_row = r - 0x40;
  // Addressing the status row from within it keeps the designations.
  if (new_row == 0 && row_ != 0) {
    g0_drcs_ = false;  // entering the status row resets the designations
    g1_drcs_ = false;
  }
  row_ = new_row;
  col_ = c - 0x41;
  current_ = ResetAttributes(current_);
}

void MinitelReplay::Feed(std::string_view codes) {
  std::size_t i = 0;
  while (i < codes.size() && error_.empty()) {
    const uint8_t b = static_cast<uint8_t>(codes[i++]);
    switch (b) {
      case 0x08:
        if (--col_ < 0) {
          col_ = 39;
          if (--row_ < 1) row_ = 24;
        }
        break;
      case 0x09:
        if (++col_ > 39) {
          col_ = 0;
          Down();
        }
        break;
      case 0x0A:
        if (row_ == 0) return Fail("LF in the status row");
        Down();
        break;
      case 0x0B:
        if (--row_ < 1) row_ = 24;
        break;
      case 0x0D:
        col_ = 0;
        break;
      case 0x0E:
        // The mask depends on the mode before the switch, so kMosaic is set afterwards. A repeated
        // SO drops lining but leaves size and inverse.
        current_ = ClearBits(current_, kLining | (IsText(current_) ? kSize | kInverse : 0));
        current_ = SetBits(current_, kMosaic);
        break;
      case 0x0F:
        current_ = ClearBits(current_, kSize | kInverse | (IsMosaic(current_) ? kLining : 0));
        current_ = ClearBits(current_, kMosaic);
        break;
      case 0x12: {
        if (i >= codes.size()) return Fail("cut REP");
        // 0x43 writes the last character three more times, with the attributes current now rather
        // than those of its first writing.
        const int n = static_cast<uint8_t>(codes[i++]) - 0x40;
        if (n < 1 || n > 63 || last_.empty()) return Fail("bad REP");
        const std::string repeated = last_;
        for (int k = 0; k < n; ++k) Write(repeated);
        break;
      }
      case 0x18:
        // Clears from the cursor to the end of the row; neither the cursor nor the character kept
        // for REP changes.
        for (int c = col_; c < 40; ++c) {
          cells_[row_][c] = ReplayCell{true, false, true, " ", current_,
                                       IsMosaic(current_) ? g1_drcs_ : g0_drcs_};
        }
        break;
      case 0x19: {
        if (i >= codes.size()) return Fail("cut SS2");
        std::string bytes = "\x19";
        bytes.push_back(codes[i++]);
        if (Combines(static_cast<uint8_t>(bytes[1]))) {
          if (i >= codes.size()) return Fail("accent without letter");
          bytes.push_back(codes[i++]);
        }
        if (IsMosaic(current_)) return Fail("SS2 in mosaic mode");
        Write(bytes);
        break;
      }
      case 0x1B:
        Escape(codes, i);
        break;
      case 0x1E:
        row_ = 1;
        col_ = 0;
        current_ = ResetAttributes(current_);
        break;
      case 0x1F:
        UnitSeparator(codes, i);
        break;
      default:
        if (b >= 0x20 && b <= 0x7F) {
          Write(std::string(1, static_cast<char>(b)));
        } else {
          Fail("unexpected control byte " + std::to_string(b));
        }
    }
  }
}

}  // namespace miralux::testing
