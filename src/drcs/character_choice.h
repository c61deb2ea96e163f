// The character of each DRCS cell, cheapest way first: the blank or full
// character, an allocated DRCS character of the same shape (or its inverse),
// a standard character of the same shape, a near character, and only then a
// newly allocated DRCS character within the budget of the two sets.
#pragma once

#include "settings/settings.h"
#include "drcs/candidate_lists.h"
#include "drcs/drcs_state.h"

namespace miralux {

// Before a cell is chosen (the end of building it): the choice reset to the
// space, 80 more possible pixels, ForcedNear (and OP) switched on under OPX
// once no character is left, NearThreshold for this cell (PE, raised by OPV
// when characters are plentiful for the cells left), one cell fewer left.
void PrepareCellChoice(Settings& settings, DrcsState& state);

// Fills state.choice for state.cell. False only when a new DRCS character is
// needed and both sets are full.
bool ChooseCharacter(const Settings& settings, DrcsState& state);

// The first glyph of the list equal to the cell (lit counts compared first),
// or whose complement equals it when OI is on and the list allows inverse
// video. On true the choice holds it with quality 80; on false the choice is
// untouched.
bool FindExact(const Settings& settings, DrcsState& state, const CandidateList& list);

// The cell becomes the next character of set 0, or of set 1 once set 0 is
// full: its pattern and lit count stored, the choice set to it as new.
// False when neither set has room.
bool AllocateCharacter(DrcsState& state);

// The cell becomes the next character of set `set` (0 or 1). False when that
// set is full.
bool AllocateCharacterIn(DrcsState& state, int set);

}  // namespace miralux
