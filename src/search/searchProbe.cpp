/*
 * Runs the quiescence search alone on a given position and reports score, principal variation and
 * node count. Construction sets up the position and an empty table; each run then lays out a fresh
 * stack whose record before the root plays the parent node. The thread pool must already exist,
 * because the position is tied to the main thread and clearing runs on all threads.
 */
#include "search/searchProbe.hpp"

#include <cassert>
#include <cstring>
#include <stdexcept>

#include "search/qsearch.hpp"
#include "search/search.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"

namespace Search {

SearchProbe::SearchProbe(const std::string& sfen, size_t hashMb) {
    assert(!Threads.empty());
    if (!pos.set(sfen, Threads.main())) throw std::invalid_argument("refused SFEN: " + sfen);
    TT.resize(hashMb);
    // Also resets the histories of every pool thread, so no probe may be built during a search.
    clear();
}

Stack* SearchProbe::freshStack(const ProbeParent& parent) {
    // With the root at index 4, the seven zeroed records are four before it, the root itself and
    // two after.
    std::memset(static_cast<void*>(stack), 0, StackZeroedCount * sizeof(Stack));
    Stack* const root = stack + StackRootIndex;
    Stack* const before = root - 1;
    // qsearch derives the root's ply as this plus one.
    before->ply = parent.ply;
    before->currentMove = parent.currentMove;
    before->staticEval = parent.staticEval;
    root->evalComponents.markNotComputed();
    before->evalComponents.markNotComputed();
    root->pv = rootPv;
    rootPv[0] = NoMove;
    pos.setNodesSearched(0);
    return root;
}

ProbeResult SearchProbe::result(Score value, bool principal) const {
    ProbeResult r{value, {}, pos.nodesSearched()};
    // Scout nodes write no variation; a principal one ends at the first NoMove.
    if (principal)
        for (const Move* m = rootPv; !m->isNone(); ++m) r.pv.push_back(*m);
    return r;
}

ProbeResult SearchProbe::quiescence(Score alpha, Score beta, Depth depth, const ProbeParent& parent) {
    // From depth -5 on the root recaptures onto the parent move's destination.
    assert(depth <= 0 && (depth > -5 || (parent.currentMove != NoMove && parent.currentMove != NullMove)));
    Stack* const root = freshStack(parent);
    // A window of 0..1 is a scout search, -50..50 a principal one.
    const bool principal = beta > alpha + 1;
    const bool inCheck = pos.inCheck();
    const Score value = principal ? inCheck ? qsearch<PrincipalNode, true>(pos, root, alpha, beta, depth)
                                            : qsearch<PrincipalNode, false>(pos, root, alpha, beta, depth)
                        : inCheck ? qsearch<ScoutNode, true>(pos, root, alpha, beta, depth)
                                  : qsearch<ScoutNode, false>(pos, root, alpha, beta, depth);
    return result(value, principal);
}

ProbeResult quiescenceProbe(const std::string& sfen, Score alpha, Score beta, Depth depth, size_t hashMb,
                            const ProbeParent& parent) {
    return SearchProbe(sfen, hashMb).quiescence(alpha, beta, depth, parent);
}

}  // namespace Search
