// The error a cell leaves, carried on to the cells around it as Floyd and
// Steinberg spread it: one entry per cell column for the current text row
// and one for the next, whatever an entry holds (a grey's error, light).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace miralux {

template <typename Entry>
struct CellCarry {
  std::vector<Entry> row;
  std::vector<Entry> next;
};

// Both rows of `columns` entries, at 0.
template <typename Entry>
void StartCarry(CellCarry<Entry>& carry, int columns) {
  carry.row.assign(static_cast<std::size_t>(std::max(columns, 0)), Entry{});
  carry.next.assign(static_cast<std::size_t>(std::max(columns, 0)), Entry{});
}

// The next text row: its entries become the current ones.
template <typename Entry>
void NextCarryRow(CellCarry<Entry>& carry) {
  std::swap(carry.row, carry.next);
  std::fill(carry.next.begin(), carry.next.end(), Entry{});
}

// Cell `column`'s error to its neighbours, with the weights 7 (right),
// 3 (below left), 5 (below) and 1 (below right) in sixteenths:
// add(entry, sixteenths) adds that share to an entry. Columns outside the
// row take nothing.
template <typename Entry, typename Add>
void SpreadToNeighbours(CellCarry<Entry>& carry, int column, Add add) {
  const auto spread = [&](std::vector<Entry>& row, int c, int sixteenths) {
    if (c < 0 || c >= static_cast<int>(row.size())) return;
    add(row[static_cast<std::size_t>(c)], sixteenths);
  };
  spread(carry.row, column + 1, 7);
  spread(carry.next, column - 1, 3);
  spread(carry.next, column, 5);
  spread(carry.next, column + 1, 1);
}

}  // namespace miralux
