// A small Minitel screen for the tests: it replays the videotex codes the
// encoder writes and keeps what the terminal shows, with the terminal rules
// the encoder relies on (cursor wrapping and scrolling, serial attributes,
// SO/SI, US/RS resets, designations, REP, CAN, DRCS loading). Zone
// attributes of text are not followed; everything else of a cell is.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "videotex/cell_attributes.h"

namespace miralux::testing {

struct ReplayCell {
  bool written = false;
  bool covered = false;   // covered by half of a double-size character
  bool cleared = false;   // cleared by CAN
  std::string bytes;      // the character as sent: one byte, or SS2 and its codes
  CellAttributes attributes = 0;  // the terminal's attributes when it was written
  bool drcs = false;      // the DRCS set was designated for its set
};

class MinitelReplay {
 public:
  explicit MinitelReplay(bool roll) : roll_(roll) {}

  // Replays codes. A byte sequence it does not understand, or a cursor
  // leaving the screen, is recorded in error() and stops the replay.
  void Feed(std::string_view codes);

  const std::string& error() const { return error_; }
  const ReplayCell& Cell(int col, int row) const { return cells_[row][col]; }
  int col() const { return col_; }
  int row() const { return row_; }
  CellAttributes current() const { return current_; }
  bool g0_drcs() const { return g0_drcs_; }
  bool g1_drcs() const { return g1_drcs_; }
  // Pattern loaded for code c of set 0 (G'0) or 1 (G'1); null when none.
  const std::array<uint8_t, 10>* Loaded(int set, uint8_t c) const;

  // Places the cursor and the attributes, as a test's starting point.
  void Place(int col, int row, CellAttributes current) {
    col_ = col;
    row_ = row;
    current_ = current;
  }

 private:
  void Fail(const std::string& what);
  void Write(const std::string& bytes);
  void Advance(CellAttributes a);
  void Down();
  void Scroll();
  void Escape(std::string_view codes, std::size_t& i);
  void UnitSeparator(std::string_view codes, std::size_t& i);
  void LoadDrcs(std::string_view codes, std::size_t& i);

  bool roll_;
  std::array<std::array<ReplayCell, 40>, 25> cells_{};
  int col_ = 0;
  int row_ = 0;
  CellAttributes current_ = kTextAttributes;
  bool g0_drcs_ = false;
  bool g1_drcs_ = false;
  std::string last_;  // the last character written, for REP
  int drcs_set_ = -1;  // the set of the last DRCS header
  std::map<std::pair<int, int>, std::array<uint8_t, 10>> loaded_;
  std::string error_;
};

}  // namespace miralux::testing
