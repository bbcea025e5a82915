#pragma once

// Principal variations at principal nodes: each node hands its child a buffer
// in its own frame, and a child's line becomes the node's behind its move.

#include "board/move.hpp"
#include "search/searchRecords.hpp"

// The child's buffer.  The child's record forgets it when the node returns,
// so no record ever points into a finished frame.
class ChildPvBuffer {
public:
    ChildPvBuffer() = default;
    ChildPvBuffer(const ChildPvBuffer&) = delete;
    ChildPvBuffer& operator=(const ChildPvBuffer&) = delete;
    ~ChildPvBuffer() {
        if (child) child->pv = nullptr;
    }

    // g++ takes the store for a pointer that outlives the frame; the
    // destructor takes it back, so the warning does not apply here.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    // Hands the buffer, emptied, to the child's record.
    void attachTo(Search::Stack* childRecord) {
        moves[0] = NoMove;
        child = childRecord;
        child->pv = moves;
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

private:
    Move moves[PlyLimit + 1];
    Search::Stack* child = nullptr;
};

// pv becomes move followed by childPv, NoMove-terminated.  A child searched
// only with a null window never got a buffer: its line counts as empty.
inline void updatePv(Move* pv, Move move, const Move* childPv) {
    *pv++ = move;
    if (childPv != nullptr)
        while (!childPv->isNone()) *pv++ = *childPv++;
    *pv = NoMove;
}
