#pragma once

// Tables of the alpha-beta search built once at start-up by Search::init.

namespace Search {

// Fills the reduction and move-count tables; once, at start-up.
void init();

// Late-move reduction in plies: [node type][improving][depth][move count].
extern int Reductions[2][2][64][64];
// Move count from which quiet moves are pruned: [improving][depth], depth < 16.
extern int FutilityMoveCounts[2][16];
// Razoring margin by depth 1..3 (index 0 unused).
extern const int razor_margin[4];

}  // namespace Search
