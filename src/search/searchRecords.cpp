#include "search/searchRecords.hpp"

namespace Search {

LimitsType Limits;
SignalFlags Signals;
std::vector<Move> SearchMoves;
int DrawScore[ColorCount];

}  // namespace Search
