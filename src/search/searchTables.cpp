/*
 * Computes the late-move reductions and quiet-move limits from formulas, once, before any search
 * reads them.
 */
#include "search/searchTables.hpp"

#include <algorithm>
#include <cmath>

#include "search/nodeType.hpp"

namespace Search {

int Reductions[2][2][64][64];
int FutilityMoveCounts[2][16];
const int razor_margin[4] = {483, 570, 603, 554};

void init() {
    for (int improving = 0; improving <= 1; ++improving)
        for (int d = 1; d < 64; ++d)
            for (int mc = 1; mc < 64; ++mc) {
                // std::lround rounds halves away from zero.
                const int r = static_cast<int>(std::lround(std::log(d) * std::log(mc) * 0.5));
                // For depth 8 and move 8, r is 2: scout nodes reduce by 3, or 2 when improving,
                // and principal nodes by 1.
                Reductions[ScoutNode][improving][d][mc] = r + (improving == 0 && r >= 2 ? 1 : 0);
                Reductions[PrincipalNode][improving][d][mc] = std::max(r - 1, 0);
            }

    for (int d = 0; d < 16; ++d) {
        // The cast truncates: at depth 0 the limits are 2 and, when improving, 3.
        FutilityMoveCounts[0][d] = static_cast<int>(2.4 + 0.773 * std::pow(d, 1.8));
        FutilityMoveCounts[1][d] = static_cast<int>(2.9 + 1.045 * std::pow(d + 0.49, 1.8));
    }
}

}  // namespace Search
