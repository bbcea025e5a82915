#include "evaluation/evaluate.hpp"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "board/position.hpp"
#include "platform/memoryPages.hpp"
#include "search/searchRecords.hpp"

EvalCacheEntry g_evalTable[EvalTableSize];

void commitEvalCacheSlice(size_t part, size_t parts) {
    const size_t bytes = sizeof(g_evalTable);
    const size_t begin = bytes * part / parts;
    const size_t end = bytes * (part + 1) / parts;
    // Never written over: whether a search has filled entries already is not
    // known here.
    commitPages(reinterpret_cast<char*>(g_evalTable) + begin, end - begin, false);
}

namespace {

// Anything that combines a whole part (previous parts, KKP and KK entries,
// material) is summed modulo 2^32: the tables may hold any int32, and unsigned
// arithmetic keeps an out-of-range sum defined and equal in both builds.
struct WrapPair {
    uint32_t board;
    uint32_t turn;

    WrapPair& operator+=(const WrapPair& o) { board += o.board; turn += o.turn; return *this; }
    WrapPair& operator-=(const WrapPair& o) { board -= o.board; turn -= o.turn; return *this; }
};

inline WrapPair wrapOf(const EvalPair& p) {
    return {static_cast<uint32_t>(p.board), static_cast<uint32_t>(p.turn)};
}
inline EvalPair pairOf(const WrapPair& w) {
    return {static_cast<int32_t>(w.board), static_cast<int32_t>(w.turn)};
}
inline uint32_t materialTerm(int32_t material) { return static_cast<uint32_t>(material) * EvalScale; }

// A KPP sum adds at most 703 int16 entries, or 4 x 38 + 2 for a delta:
// far inside int32, so these need no wrapping.
struct KppSum {
    int32_t board = 0;
    int32_t turn = 0;

    void add(const EvalPair16& e) { board += e.board; turn += e.turn; }
    void sub(const EvalPair16& e) { board -= e.board; turn -= e.turn; }
    KppSum& operator+=(const KppSum& o) { board += o.board; turn += o.turn; return *this; }
    KppSum& operator-=(const KppSum& o) { board -= o.board; turn -= o.turn; return *this; }
    WrapPair wrapped() const { return {static_cast<uint32_t>(board), static_cast<uint32_t>(turn)}; }
};

inline const EvalPair16* kppRow(Square k, KppIndex f) { return Evaluater::KPP[k][f]; }

#ifdef __SSE2__
// The row differences below are taken four entries at a time with SSE2, which
// every x86-64 has: the sums are exact, so both builds get the same values.
inline __m128i loadEntry(const EvalPair16* e) {
    int32_t w;
    std::memcpy(&w, e, sizeof w);
    return _mm_cvtsi32_si128(w);
}
// Entries f[0..3] of row as 16-bit lanes board0, turn0, ..., board3, turn3.
inline __m128i gather4(const EvalPair16* row, const int32_t* f) {
    const __m128i lo = _mm_unpacklo_epi32(loadEntry(row + f[0]), loadEntry(row + f[1]));
    const __m128i hi = _mm_unpacklo_epi32(loadEntry(row + f[2]), loadEntry(row + f[3]));
    return _mm_unpacklo_epi64(lo, hi);
}
// acc's 32-bit lanes (board, turn, board, turn) plus the four entries of n
// minus those of o: interleaving n with o and multiplying by +1, -1 leaves
// each difference in a 32-bit lane.
inline __m128i addDelta4(__m128i acc, __m128i n, __m128i o) {
    const __m128i plusMinus = _mm_set_epi16(-1, 1, -1, 1, -1, 1, -1, 1);
    acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(n, o), plusMinus));
    return _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpackhi_epi16(n, o), plusMinus));
}
inline void addLanes(KppSum& d, __m128i acc) {
    const __m128i s = _mm_add_epi32(acc, _mm_unpackhi_epi64(acc, acc));
    d.board += _mm_cvtsi128_si32(s);
    d.turn += _mm_cvtsi128_si32(_mm_srli_si128(s, 4));
}
// Entries list[0..count) of row: whole fours go into acc (reduced by the
// caller), the rest into s.
inline void addRowPrefix(KppSum& s, __m128i& acc, const EvalPair16* row, const int32_t* list, int count) {
    int j = 0;
    for (; j + 4 <= count; j += 4) acc = addDelta4(acc, gather4(row, list + j), _mm_setzero_si128());
    for (; j < count; ++j) s.add(row[list[j]]);
}
#endif

// Every pair of slots once, the later slot's feature first.
KppSum kppAllPairs(Square k, const int32_t* list) {
    KppSum s;
#ifdef __SSE2__
    __m128i acc = _mm_setzero_si128();
    for (int i = 1; i < NonKingPieceCount; ++i) addRowPrefix(s, acc, kppRow(k, list[i]), list, i);
    addLanes(s, acc);
#else
    for (int i = 1; i < NonKingPieceCount; ++i) {
        const EvalPair16* row = kppRow(k, list[i]);
        for (int j = 0; j < i; ++j) s.add(row[list[j]]);
    }
#endif
    return s;
}

// Change of one king's pair sum when one slot went from o to n; list holds n.
// The old list differs from the new one in that slot only, so its row sum is
// the new list's with n replaced by o.  Both rows are read in one pass over
// the list: the sums are exact, so the order of the additions does not matter.
KppSum kppDelta1(Square k, const int32_t* list, KppIndex n, KppIndex o) {
    const EvalPair16* newRow = kppRow(k, n);
    const EvalPair16* oldRow = kppRow(k, o);
    KppSum d;
    int j = 0;
#ifdef __SSE2__
    __m128i acc = _mm_setzero_si128();
    for (; j + 4 <= NonKingPieceCount; j += 4) acc = addDelta4(acc, gather4(newRow, list + j), gather4(oldRow, list + j));
    addLanes(d, acc);
#endif
    for (; j < NonKingPieceCount; ++j) {
        d.add(newRow[list[j]]);
        d.sub(oldRow[list[j]]);
    }
    d.add(oldRow[n]);
    d.sub(oldRow[o]);
    return d;
}

// The same for two changed slots (a' -> a, b' -> b); the pair of the two
// changed pieces is counted in both row sums, so it is taken out once.  The
// four rows share one pass over the list, as above.
KppSum kppDelta2(Square k, const int32_t* list, KppIndex a, KppIndex aOld, KppIndex b, KppIndex bOld) {
    const EvalPair16* rowA = kppRow(k, a);
    const EvalPair16* rowB = kppRow(k, b);
    const EvalPair16* rowAOld = kppRow(k, aOld);
    const EvalPair16* rowBOld = kppRow(k, bOld);
    KppSum d;
    int j = 0;
#ifdef __SSE2__
    __m128i acc = _mm_setzero_si128();
    for (; j + 4 <= NonKingPieceCount; j += 4) {
        acc = addDelta4(acc, gather4(rowA, list + j), gather4(rowAOld, list + j));
        acc = addDelta4(acc, gather4(rowB, list + j), gather4(rowBOld, list + j));
    }
    addLanes(d, acc);
#endif
    for (; j < NonKingPieceCount; ++j) {
        const KppIndex f = list[j];
        d.add(rowA[f]);
        d.add(rowB[f]);
        d.sub(rowAOld[f]);
        d.sub(rowBOld[f]);
    }
    d.sub(rowA[b]);

    // The old row sums over the new list, turned into sums over the old one.
    KppSum fix;
    fix.sub(rowAOld[a]);
    fix.sub(rowAOld[b]);
    fix.add(rowAOld[aOld]);
    fix.add(rowAOld[bOld]);
    fix.sub(rowBOld[a]);
    fix.sub(rowBOld[b]);
    fix.add(rowBOld[aOld]);
    fix.add(rowBOld[bOld]);
    fix.sub(rowAOld[bOld]);
    d -= fix;
    return d;
}

inline Square mirrored(Square sq) { return SquareCount - 1 - sq; }

// KK + KKP + material over the Black view.
WrapPair kkpBlackView(const Position& pos, Square bk, Square wk) {
    WrapPair s = wrapOf(Evaluater::KK[bk][wk]);
    const EvalPair* row = Evaluater::KKP[bk][wk];
    const int32_t* list = pos.getEvalList().blackView;
    for (int i = 0; i < NonKingPieceCount; ++i) s += wrapOf(row[list[i]]);
    s.board += materialTerm(pos.material());
    return s;
}

// The same value read through the colour mirror of KKP, over the White view.
WrapPair kkpWhiteView(const Position& pos, Square bk, Square wk) {
    WrapPair s = wrapOf(Evaluater::KK[bk][wk]);
    const EvalPair* row = Evaluater::KKP[mirrored(wk)][mirrored(bk)];
    const int32_t* list = pos.getEvalList().whiteView;
    WrapPair k{0, 0};
    for (int i = 0; i < NonKingPieceCount; ++i) k += wrapOf(row[list[i]]);
    s.board += materialTerm(pos.material()) - k.board;
    s.turn += k.turn;
    return s;
}

void fullComponents(const Position& pos, EvalComponents& ec) {
    const Square bk = pos.kingSquareOf(Black);
    const Square wk = mirrored(pos.kingSquareOf(White));
    const EvalList& list = pos.getEvalList();
    // Both kings in one pass: twice the independent reads per step.
    KppSum b, w;
#ifdef __SSE2__
    __m128i accB = _mm_setzero_si128(), accW = _mm_setzero_si128();
    for (int i = 1; i < NonKingPieceCount; ++i) {
        addRowPrefix(b, accB, kppRow(bk, list.blackView[i]), list.blackView, i);
        addRowPrefix(w, accW, kppRow(wk, list.whiteView[i]), list.whiteView, i);
    }
    addLanes(b, accB);
    addLanes(w, accW);
#else
    for (int i = 1; i < NonKingPieceCount; ++i) {
        const EvalPair16* rowB = kppRow(bk, list.blackView[i]);
        const EvalPair16* rowW = kppRow(wk, list.whiteView[i]);
        for (int j = 0; j < i; ++j) {
            b.add(rowB[list.blackView[j]]);
            w.add(rowW[list.whiteView[j]]);
        }
    }
#endif
    ec.parts[0] = pairOf(b.wrapped());
    ec.parts[1] = pairOf(w.wrapped());
    ec.parts[2] = pairOf(kkpBlackView(pos, bk, pos.kingSquareOf(White)));
}

inline uint64_t packPair(const EvalPair& p) {
    return static_cast<uint64_t>(static_cast<uint32_t>(p.board)) |
           (static_cast<uint64_t>(static_cast<uint32_t>(p.turn)) << 32);
}
inline EvalPair unpackPair(uint64_t w) {
    return {static_cast<int32_t>(static_cast<uint32_t>(w)), static_cast<int32_t>(static_cast<uint32_t>(w >> 32))};
}

}  // namespace

Key evalKey(const Position& pos) { return evalKeyOf(pos.getBoardKey() + pos.getHandKey()); }

Score evalScore(const EvalComponents& ec, Color sideToMove) {
    const WrapPair p0 = wrapOf(ec.parts[0]);
    const WrapPair p1 = wrapOf(ec.parts[1]);
    const WrapPair p2 = wrapOf(ec.parts[2]);
    const uint32_t b = p0.board - p1.board + p2.board;
    const uint32_t t = p0.turn + p1.turn + p2.turn;
    const uint32_t v = (sideToMove == Black ? b : 0u - b) + t;
    const Score s = static_cast<int32_t>(v) / EvalScale;  // truncates toward zero
    return std::clamp(s, -EvalScoreLimit, EvalScoreLimit);
}

void clearEvalCache() {
    // No search runs, so nothing reads the words meanwhile: one bulk fill.
    std::memset(static_cast<void*>(g_evalTable), 0, sizeof(g_evalTable));
}

namespace Search {

void computeEvalComponents(const Position& pos, Stack* ss) {
    EvalComponents& ec = ss->evalComponents;
    const Stack* prev = ss - 1;
    const Move last = prev->currentMove;
    const StateInfo* st = pos.state();

    if (!prev->evalComponents.computed() || last == NoMove) {
        fullComponents(pos, ec);
        return;
    }
    if (last == NullMove) {
        // Same placement as the ply before: nothing changed.
        for (int i = 0; i < 3; ++i) ec.parts[i] = prev->evalComponents.parts[i];
        return;
    }
    if (st->previous == nullptr) {
        fullComponents(pos, ec);
        return;
    }

    const EvalListChanges& ch = st->evalChanges;
    const EvalList& list = pos.getEvalList();
    const Square bk = pos.kingSquareOf(Black);
    const Square wk = pos.kingSquareOf(White);
    const bool captured = ch.changeCount == 2;

    if (last.movedType() == King) {
        if (pos.turn() == White) {
            // Black's king moved: its pair sum and the KKP sum start over.
            ec.parts[0] = pairOf(kppAllPairs(bk, list.blackView).wrapped());
            ec.parts[2] = pairOf(kkpBlackView(pos, bk, wk));
            WrapPair p1 = wrapOf(prev->evalComponents.parts[1]);
            if (captured) {
                const EvalListChange& c = ch.changes[1];
                p1 += kppDelta1(mirrored(wk), list.whiteView, c.newWhiteView, c.oldWhiteView).wrapped();
            }
            ec.parts[1] = pairOf(p1);
        } else {
            // White's king moved: the KKP rows of White's king square are read mirrored.
            ec.parts[1] = pairOf(kppAllPairs(mirrored(wk), list.whiteView).wrapped());
            ec.parts[2] = pairOf(kkpWhiteView(pos, bk, wk));
            WrapPair p0 = wrapOf(prev->evalComponents.parts[0]);
            if (captured) {
                const EvalListChange& c = ch.changes[1];
                p0 += kppDelta1(bk, list.blackView, c.newBlackView, c.oldBlackView).wrapped();
            }
            ec.parts[0] = pairOf(p0);
        }
        return;
    }

    WrapPair p0 = wrapOf(prev->evalComponents.parts[0]);
    WrapPair p1 = wrapOf(prev->evalComponents.parts[1]);
    WrapPair p2 = wrapOf(prev->evalComponents.parts[2]);
    const EvalListChange& m = ch.changes[0];
    const EvalPair* kkp = Evaluater::KKP[bk][wk];
    if (!captured) {
        p0 += kppDelta1(bk, list.blackView, m.newBlackView, m.oldBlackView).wrapped();
        p1 += kppDelta1(mirrored(wk), list.whiteView, m.newWhiteView, m.oldWhiteView).wrapped();
        p2 += wrapOf(kkp[m.newBlackView]);
        p2 -= wrapOf(kkp[m.oldBlackView]);
    } else {
        const EvalListChange& c = ch.changes[1];
        p0 += kppDelta2(bk, list.blackView, m.newBlackView, m.oldBlackView, c.newBlackView, c.oldBlackView).wrapped();
        p1 += kppDelta2(mirrored(wk), list.whiteView, m.newWhiteView, m.oldWhiteView, c.newWhiteView,
                        c.oldWhiteView).wrapped();
        p2 += wrapOf(kkp[m.newBlackView]);
        p2 -= wrapOf(kkp[m.oldBlackView]);
        p2 += wrapOf(kkp[c.newBlackView]);
        p2 -= wrapOf(kkp[c.oldBlackView]);
    }
    p2.board += materialTerm(pos.material()) - materialTerm(st->previous->material);
    ec.parts[0] = pairOf(p0);
    ec.parts[1] = pairOf(p1);
    ec.parts[2] = pairOf(p2);
}

Score evaluate(Position& pos, Stack* ss) {
    EvalComponents& ec = ss->evalComponents;
    const Color us = pos.turn();
    if (ec.computed()) return evalScore(ec, us);

    const Key key = evalKey(pos);
    EvalCacheEntry& entry = g_evalTable[key & (EvalTableSize - 1)];
    uint64_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = entry.words[i].load(std::memory_order_relaxed);
    if ((w[0] ^ w[1] ^ w[2] ^ w[3]) == key) {
        for (int i = 0; i < 3; ++i) ec.parts[i] = unpackPair(w[i]);
        ec.key = key;
        return evalScore(ec, us);
    }

    computeEvalComponents(pos, ss);

    for (int i = 0; i < 3; ++i) w[i] = packPair(ec.parts[i]);
    w[3] = key ^ w[0] ^ w[1] ^ w[2];
    ec.key = w[3];
    for (int i = 0; i < 4; ++i) entry.words[i].store(w[i], std::memory_order_relaxed);
    return evalScore(ec, us);
}

}  // namespace Search
