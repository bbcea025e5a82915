#pragma once

// The alpha-beta search: node set-up, pre-move pruning and the moves loop.

#include "board/position.hpp"
#include "board/score.hpp"
#include "search/nodeType.hpp"
#include "search/searchRecords.hpp"

// depth >= 1.  cutNode marks an expected cut node (never at principal nodes);
// skipPreMovePruning turns off razoring, futility, the null move, ProbCut and
// internal iterative deepening at this node.  The root is the principal node
// whose ss-1 has ply 0.
template <NodeType NT>
Score search(Position& pos, Search::Stack* ss, Score alpha, Score beta, Depth depth, bool cutNode,
             bool skipPreMovePruning);
