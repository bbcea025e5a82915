/*
 * Runs quiescence and alpha-beta searches on one position and returns value, variation and node
 * count. Each run passes through freshStack, which lays the stack anew and zeroes the node
 * counter, then through the search template chosen by window or node type, then through result,
 * which copies the variation out of rootPv. The root moves live in the main thread and keep their
 * scores and order between runs until play asks for a refill. The thread pool must exist before a
 * probe is built.
 */
#include "support/searchProbe.hpp"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "search/alphaBeta.hpp"
#include "search/qsearch.hpp"
#include "search/searchReset.hpp"
#include "search/thread.hpp"
#include "search/tt.hpp"

namespace Search {

SearchProbe::SearchProbe(const std::string& sfen, size_t hashMb) {
    assert(!Threads.empty());
    if (!pos.set(sfen, Threads.main())) throw std::invalid_argument("refused SFEN: " + sfen);
    TT.resize(hashMb);
    commitTables();  // as "isready" does: no page faults inside a timed search
    // Whatever wrote the tables before (a test may write entries directly),
    // the probe starts from zero.
    markTablesInUse();
    clear();
}

Stack* SearchProbe::freshStack(const ProbeParent& parent) {
    Stack* const root = layOutRootStack(stack);
    Stack* const before = root - 1;
    before->ply = parent.ply;
    before->currentMove = parent.currentMove;
    before->staticEval = parent.staticEval;
    markRootNotEvaluated(root);
    root->pv = rootPv;
    // A search that never writes a variation then yields an empty one instead of the previous
    // run's moves.
    rootPv[0] = NoMove;
    pos.setNodesSearched(0);
    markTablesInUse();
    return root;
}

ProbeResult SearchProbe::result(Score value, bool principal) const {
    ProbeResult r{value, {}, pos.nodesSearched()};
    if (principal)
        for (const Move* m = rootPv; !m->isNone(); ++m) r.pv.push_back(*m);
    return r;
}

ProbeResult SearchProbe::quiescence(Score alpha, Score beta, Depth depth, const ProbeParent& parent) {
    // From depth -5 on the root recaptures onto the parent move's destination.
    assert(depth <= 0 && (depth > -5 || (parent.currentMove != NoMove && parent.currentMove != NullMove)));
    Stack* const root = freshStack(parent);
    // With whole-number scores, (100, 101) has nothing strictly between its bounds and runs as a
    // scout; (100, 102) runs as principal.
    const bool principal = beta > alpha + 1;
    const bool inCheck = pos.inCheck();
    const Score value = principal ? inCheck ? qsearch<PrincipalNode, true>(pos, root, alpha, beta, depth)
                                            : qsearch<PrincipalNode, false>(pos, root, alpha, beta, depth)
                        : inCheck ? qsearch<ScoutNode, true>(pos, root, alpha, beta, depth)
                                  : qsearch<ScoutNode, false>(pos, root, alpha, beta, depth);
    return result(value, principal);
}

void SearchProbe::play(Move m) {
    states.emplace_back();
    pos.doMove(m, states.back());
    // The list still belongs to the position before the move, so the next rootMoves() call must
    // rebuild it.
    rootMovesFilled = false;
}

std::vector<RootMove>& SearchProbe::rootMoves() {
    std::vector<RootMove>& moves = Threads.main()->rootMoves;
    // Filled once per position: a refill on each call would lose the scores and the sorting that
    // iterate carries from depth to depth.
    if (!rootMovesFilled) {
        fillRootMoves(moves, pos, {});
        rootMovesFilled = true;
    }
    return moves;
}

ProbeResult SearchProbe::alphaBeta(NodeType nodeType, Score alpha, Score beta, Depth depth, const ProbeParent& parent,
                                   bool cutNode) {
    assert(depth >= 1 && (parent.ply != 0 || (nodeType == PrincipalNode && !cutNode)));
    Thread* const thread = Threads.main();
    const bool root = parent.ply == 0;
    if (root) {
        if (rootMoves().empty()) throw std::invalid_argument("a root search needs a legal move");
        thread->pvLineIndex = 0;
    }
    thread->deepestPly = 0;
    // Without a limit of the caller's the clock would stop the search at once
    // (no time budget was made): the run searches as under "infinite".
    if (Limits.useTimeManagement()) Limits.infinite = 1;
    Stack* const ss = freshStack(parent);
    const Score value = nodeType == PrincipalNode ? search<PrincipalNode>(pos, ss, alpha, beta, depth, false, false)
                                                  : search<ScoutNode>(pos, ss, alpha, beta, depth, cutNode, false);
    ProbeResult r = result(value, nodeType == PrincipalNode && !root);
    if (root) {
        // The first of the best: what a stable sort would put in front.
        const std::vector<RootMove>& moves = rootMoves();
        // Only a strictly greater score displaces the current best, so scores 30, 80, 80 give the
        // second move.
        r.pv = std::max_element(moves.begin(), moves.end(),
                                [](const RootMove& a, const RootMove& b) { return a.score < b.score; })
                   ->pv;
    }
    return r;
}

ProbeResult SearchProbe::iterate(Depth depth) {
    uint64_t nodes = 0;
    ProbeResult r{};
    for (Depth d = 1; d <= depth; ++d) {
        // Saved before the search overwrites score, so each depth can see the previous one's
        // result.
        for (RootMove& rm : rootMoves()) rm.lastIterationScore = rm.score;
        r = alphaBeta(PrincipalNode, -OuterBoundScore, OuterBoundScore, d);
        std::stable_sort(rootMoves().begin(), rootMoves().end());
        nodes += r.nodes;
    }
    // The counter restarts with every run, so runs of 30, 200 and 900 nodes report 1130. A depth
    // below 1 searches nothing and returns zeros with an empty variation.
    r.nodes = nodes;
    return r;
}

ProbeResult quiescenceProbe(const std::string& sfen, Score alpha, Score beta, Depth depth, size_t hashMb,
                            const ProbeParent& parent) {
    return SearchProbe(sfen, hashMb).quiescence(alpha, beta, depth, parent);
}

}  // namespace Search
