// Mate in one ply, checked against a brute-force referee that knows nothing
// of the search: it plays a move on a plain copy of the board, writes the
// result as SFEN and lets Position::set judge it (set refuses a position
// whose side not to move is in check, and pieces that could never move), then
// tries every reply the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/generateMoves.hpp"
#include "board/position.hpp"
#include "support/capture.hpp"
#include "support/positionFrom.hpp"

namespace {

const char* const SfenLetters = " PLNSBRGK";

// A plain board: what the referee plays moves on.
struct Plain {
    int board[SquareCount];
    int hand[ColorCount][HandPieceCount];
    Color side;
};

Plain plainOf(const Position& pos) {
    Plain p{};
    for (Square sq = 0; sq < SquareCount; ++sq) p.board[sq] = pos.piece(sq);
    for (Color c : {Black, White})
        for (int hp = 0; hp < HandPieceCount; ++hp) p.hand[c][hp] = pos.handOf(c).numOf(static_cast<HandPiece>(hp));
    p.side = pos.turn();
    return p;
}

std::string sfenOf(const Plain& p) {
    std::string s;
    for (int r = 0; r < 9; ++r) {
        int empty = 0;
        for (int f = 8; f >= 0; --f) {
            const int pc = p.board[f * 9 + r];
            if (pc == NoPiece) {
                ++empty;
                continue;
            }
            if (empty) s += std::to_string(empty), empty = 0;
            PieceType pt = pieceToPieceType(static_cast<Piece>(pc));
            if (pt > King) s += '+', pt = unpromotedType(pt);
            const char letter = SfenLetters[pt];
            s += pieceToColor(static_cast<Piece>(pc)) == Black ? letter : static_cast<char>(letter - 'A' + 'a');
        }
        if (empty) s += std::to_string(empty);
        if (r < 8) s += '/';
    }
    s += p.side == Black ? " b " : " w ";
    std::string hands;
    const char* const handLetters = "PLNSGBR";
    for (Color c : {Black, White})
        for (int hp = 0; hp < HandPieceCount; ++hp) {
            const int n = p.hand[c][hp];
            if (n == 0) continue;
            if (n > 1) hands += std::to_string(n);
            hands += c == Black ? handLetters[hp] : static_cast<char>(handLetters[hp] - 'A' + 'a');
        }
    return s + (hands.empty() ? "-" : hands) + " 1";
}

bool setQuietly(Position& pos, const std::string& sfen) {
    bool ok = false;
    captureStdout([&] { ok = pos.set(sfen, nullptr); });
    return ok;
}

// Every move the rules of movement allow, legal or not, with full move words.
std::vector<Move> movesOf(const Position& pos) {
    std::vector<Move> moves;
    const Color us = pos.turn();
    const Bitboard zone = promotionZoneMask(us);
    for (Bitboard from = pos.bbOf(us); from.isAny();) {
        const Square f = from.pop();
        const PieceType pt = pieceToPieceType(pos.piece(f));
        for (Bitboard to = Position::attacksFrom(pt, us, f, pos.occupiedBB()).andNot(pos.bbOf(us)); to.isAny();) {
            const Square t = to.pop();
            const PieceType captured = pieceToPieceType(pos.piece(t));
            moves.push_back(makeBoardMove(pt, f, t, captured, false));
            if (canPromote(pt) && (zone.isSet(f) || zone.isSet(t))) moves.push_back(makeBoardMove(pt, f, t, captured, true));
        }
    }
    for (int hp = 0; hp < HandPieceCount; ++hp) {
        if (!pos.handOf(us).exists(static_cast<HandPiece>(hp))) continue;
        const PieceType pt = handPieceToPieceType(static_cast<HandPiece>(hp));
        for (Bitboard to = pos.emptyBB(); to.isAny();) {
            const Square t = to.pop();
            // No second unpromoted pawn on a file.
            if (pt == Pawn && (pos.bbOf(Pawn, us) & FileMask[makeFile(t)]).isAny()) continue;
            moves.push_back(makeDropMove(pt, t));
        }
    }
    return moves;
}

Plain played(const Plain& p, Move m) {
    Plain q = p;
    const Color us = p.side;
    if (m.isDrop()) {
        q.board[m.to()] = makePiece(us, m.droppedType());
        --q.hand[us][m.handPieceDropped()];
    } else {
        const int captured = q.board[m.to()];
        if (captured != NoPiece) ++q.hand[us][pieceTypeToHandPiece(pieceToPieceType(static_cast<Piece>(captured)))];
        q.board[m.to()] = makePiece(us, m.typeAfterMove());
        q.board[m.from()] = NoPiece;
    }
    q.side = oppositeColor(us);
    return q;
}

// The position after m when m is legal.
bool playLegal(const Position& pos, Move m, Position& after) {
    return setQuietly(after, sfenOf(played(plainOf(pos), m)));
}

bool isLegal(const Position& pos, Move m) {
    Position after;
    const std::vector<Move> moves = movesOf(pos);
    return std::find(moves.begin(), moves.end(), m) != moves.end() && playLegal(pos, m, after);
}

bool hasLegalMove(const Position& pos) {
    Position after;
    for (Move m : movesOf(pos))
        if (playLegal(pos, m, after)) return true;
    return false;
}

// m, a move the rules of movement allow, is legal, gives check and leaves no legal reply.
bool matesByMovement(const Position& pos, Move m) {
    Position after;
    return playLegal(pos, m, after) && after.inCheck() && !hasLegalMove(after);
}

bool isMate(const Position& pos, Move m) { return isLegal(pos, m) && matesByMovement(pos, m); }

// The engine's own view of the same: m is in the legal list, and after it the
// opponent has none.
bool engineSeesMate(Position& pos, Move m) {
    ExtMove list[MoveListCapacity];
    ExtMove* const end = generateMoves<AllLegal>(list, pos);
    if (std::none_of(list, end, [m](const ExtMove& e) { return e.move == m; })) return false;
    StateInfo st;
    pos.doMove(m, st);
    const bool noReply = generateMoves<AllLegal>(list, pos) == list;
    pos.undoMove(m);
    return noReply;
}

// The same position seen from the other side: rotated half a turn, colours swapped.
std::string mirrored(const Position& pos) {
    const Plain p = plainOf(pos);
    Plain q{};
    for (Square sq = 0; sq < SquareCount; ++sq) {
        const int pc = p.board[SquareCount - 1 - sq];
        q.board[sq] = pc == NoPiece ? NoPiece : pc ^ 16;
    }
    for (int hp = 0; hp < HandPieceCount; ++hp) {
        q.hand[Black][hp] = p.hand[White][hp];
        q.hand[White][hp] = p.hand[Black][hp];
    }
    q.side = oppositeColor(p.side);
    return sfenOf(q);
}

// CSA text with both squares turned half a turn ("5352KI" -> "5758KI").
std::string mirroredCSA(const std::string& csa) {
    if (csa == "None") return csa;
    std::string m = csa;
    for (int i : {0, 1, 2, 3})
        if (m[i] != '0') m[i] = static_cast<char>('1' + '9' - m[i]);
    return m;
}

// Everything a call could disturb.
struct Snapshot {
    Bitboard types[PieceTypeCount], colors[ColorCount], golds;
    int board[SquareCount];
    Square kings[ColorCount];
    Hand hands[ColorCount];
    Color side;
    Key boardKey, handKey;
    Bitboard checkers;
    const StateInfo* state;
    int ply;

    explicit Snapshot(const Position& pos) {
        for (int pt = 0; pt < PieceTypeCount; ++pt) types[pt] = pos.bbOf(static_cast<PieceType>(pt));
        for (Color c : {Black, White}) {
            colors[c] = pos.bbOf(c);
            kings[c] = pos.kingSquareOf(c);
            hands[c] = pos.handOf(c);
        }
        golds = pos.goldsBB();
        for (Square sq = 0; sq < SquareCount; ++sq) board[sq] = pos.piece(sq);
        side = pos.turn();
        boardKey = pos.getBoardKey();
        handKey = pos.getHandKey();
        checkers = pos.checkersBB();
        state = pos.state();
        ply = pos.gamePly();
    }
    bool operator==(const Snapshot& o) const {
        for (int pt = 0; pt < PieceTypeCount; ++pt)
            if (types[pt] != o.types[pt]) return false;
        for (Square sq = 0; sq < SquareCount; ++sq)
            if (board[sq] != o.board[sq]) return false;
        return colors[0] == o.colors[0] && colors[1] == o.colors[1] && golds == o.golds && kings[0] == o.kings[0] &&
               kings[1] == o.kings[1] && hands[0] == o.hands[0] && hands[1] == o.hands[1] && side == o.side &&
               boardKey == o.boardKey && handKey == o.handKey && checkers == o.checkers && state == o.state &&
               ply == o.ply;
    }
};

// Calls the search and checks that it left the position untouched.
Move mateOf(Position& pos) {
    const Snapshot before(pos);
    const Move m = pos.mateMoveIn1Ply();
    EXPECT_TRUE(Snapshot(pos) == before) << "position changed by the call: " << sfenOf(plainOf(pos));
    return m;
}

// ---- Hand-made positions with known answers ----

struct Case {
    const char* name;
    const char* sfen;
    const char* answer;  // CSA text, "None" when nothing may be returned
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case Cases[] = {
    // Drops.
    {"gold_drop_on_the_head", "4k4/9/4P4/9/9/9/9/9/4K4 b G 1", "0052KI"},
    {"undefended_drop_is_taken", "4k4/9/9/9/9/9/9/9/4K4 b G 1", "None"},
    {"rook_before_gold", "7nk/9/8P/9/9/9/9/9/4K4 b RG 1", "0012HI"},
    {"gold_alone", "7nk/9/8P/9/9/9/9/9/4K4 b G 1", "0012KI"},
    {"lance_drop", "7nk/7p1/8P/9/9/9/9/9/4K4 b L 1", "0012KY"},
    {"lance_before_gold", "7nk/7p1/8P/9/9/9/9/9/4K4 b LG 1", "0012KY"},
    {"rook_in_hand_skips_lance", "7nk/7p1/8P/9/9/9/9/9/4K4 b RL 1", "0012HI"},
    {"bishop_before_gold_and_silver", "7nk/8p/7P1/9/9/9/9/9/4K4 b BGS 1", "0022KA"},
    {"gold_before_silver", "7nk/8p/7P1/9/9/9/9/9/4K4 b GS 1", "0022KI"},
    {"silver_drop", "7nk/8p/7P1/9/9/9/9/9/4K4 b S 1", "0022GI"},
    {"knight_drop_needs_no_defender", "7lk/7bn/9/9/9/9/9/9/4K4 b N 1", "0023KE"},
    {"distant_mate_is_not_tried", "7nk/7b1/9/9/9/9/9/9/4K4 b R 1", "None"},
    {"capturer_pinned_off_its_line", "4kg2R/9/4P4/9/9/9/9/9/4K4 b G 1", "0052KI"},
    {"capturer_not_pinned", "4kg3/9/4P4/9/9/9/9/9/4K4 b G 1", "None"},
    {"pinned_capturer_takes_along_its_line", "4k4/9/3Sg4/9/9/9/9/9/4LK3 b G 1", "None"},
    {"pawn_drop_mate_is_never_returned", "7nk/9/6G2/7N1/9/9/9/9/4K4 b P 1", "None"},
    {"gold_instead_of_the_pawn", "7nk/9/6G2/7N1/9/9/9/9/4K4 b PG 1", "0012KI"},
    // Their king boxed in on our back rank: the square "in front" of it is the
    // next file's far corner, defended here by the gold on 7a.  Nothing checks.
    {"no_lance_drop_in_front_of_a_back_rank_king", "K1G6/9/9/9/9/9/9/3gpg3/3sks3 b L 1", "None"},
    // Board moves.
    {"gold_move", "4k4/9/4PG3/9/9/9/9/9/4K4 b - 1", "4352KI"},
    {"rook_into_the_zone_promotes", "8k/6G1p/9/9/7R1/9/9/9/4K4 b - 1", "2521RY"},
    {"silver_in_the_zone_promotes_in_front", "4k4/3p1p3/4PS3/9/9/9/9/9/4K4 b - 1", "4352NG"},
    {"lance_onto_the_second_rank_promotes", "4kr3/4p4/5G3/9/4L4/9/9/9/5K3 b - 1", "5552NY"},
    {"discovered_double_check_ignores_the_capture", "4R1S1k/8p/6sP1/9/9/9/9/9/4K4 b - 1", "3122NG"},
    {"single_check_is_captured", "6S1k/8p/6sP1/9/9/9/9/9/4K4 b - 1", "None"},
    {"capturer_pinned_once_the_piece_leaves", "7nk/4R4/8g/9/8N/9/9/9/4K3L b - 1", "1523KE"},
    {"capturer_free_without_the_lance", "7nk/4R4/8g/9/8N/9/9/9/4K4 b - 1", "None"},
    {"own_pinned_gold_stays", "4k4/9/K4G2r/5N3/9/9/9/9/9 b - 1", "4452NK"},
    {"unpinned_gold_moves", "4k4/9/K4G3/5N3/9/9/9/9/9 b - 1", "4352KI"},
    {"dragon_line_blocked_next_to_the_king", "6gk1/7p1/8+R/9/9/9/9/9/K7L b - 1", "None"},
    {"dragon_line_open", "6gk1/9/8+R/9/9/9/9/9/K7L b - 1", "1312RY"},
    {"no_pawn_push_against_a_back_rank_king", "K1G6/3P5/9/9/9/9/9/3gpg3/3sks3 b - 1", "None"},
    // Side to move in check: no answer.
    {"in_check", "4k4/9/4P4/9/9/9/9/4r4/4K4 b G 1", "None"},
};

class MateCase : public ::testing::TestWithParam<Case> {};

TEST_P(MateCase, AnswerAndReferee) {
    const Case& c = GetParam();
    Position pos = positionFrom(c.sfen);
    const Move m = mateOf(pos);
    EXPECT_EQ(m.toCSA(), c.answer) << c.sfen;
    if (!m.isNone()) {
        EXPECT_TRUE(isMate(pos, m)) << c.sfen << " " << m.toCSA();
        EXPECT_TRUE(engineSeesMate(pos, m)) << c.sfen << " " << m.toCSA();
    }

    // The White instance on the mirrored position: a mate exactly when Black
    // finds one, and a real one.  Several mates may be found in another order.
    Position mirror = positionFrom(mirrored(pos));
    const Move w = mateOf(mirror);
    EXPECT_EQ(w.isNone(), m.isNone()) << mirrored(pos);
    if (!w.isNone()) {
        EXPECT_TRUE(isMate(mirror, w)) << mirrored(pos) << " " << w.toCSA();
        EXPECT_TRUE(engineSeesMate(mirror, w)) << mirrored(pos) << " " << w.toCSA();
    }
}

INSTANTIATE_TEST_SUITE_P(MateIn1, MateCase, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MateIn1, WhiteAnswersMirrorBlack) {
    for (const char* sfen : {"4k4/9/4P4/9/9/9/9/9/4K4 b G 1", "4k4/9/4PG3/9/9/9/9/9/4K4 b - 1",
                             "7lk/7bn/9/9/9/9/9/9/4K4 b N 1", "4R1S1k/8p/6sP1/9/9/9/9/9/4K4 b - 1",
                             "4kr3/4p4/5G3/9/4L4/9/9/9/5K3 b - 1"}) {
        Position black = positionFrom(sfen);
        Position white = positionFrom(mirrored(black));
        EXPECT_EQ(mateOf(white).toCSA(), mirroredCSA(mateOf(black).toCSA())) << sfen;
    }
}

// ---- Random positions ----

// The moves the search promises to try: a non-pawn drop or a non-king move
// whose piece checks from a square next to the king, or a knight check; left
// out are the unpromoted moves the search never tries (a silver from the zone
// onto a square in front of the king, a lance onto our second rank, a pawn
// into the zone).
bool isTriedKind(const Position& pos, Move m) {
    const Color us = pos.turn(), them = oppositeColor(us);
    const Square k = pos.kingSquareOf(them), t = m.to();
    const PieceType after = m.typeAfterMove();
    if (after == King || (m.isDrop() && after == Pawn)) return false;
    if (!(kingAttack(k) | knightAttack(them, k)).isSet(t)) return false;
    if (!Position::attacksFrom(after, us, t, pos.occupiedBB()).isSet(k)) return false;
    if (m.isDrop() || m.isPromotion()) return true;
    const Rank toRank = relativeRank(us, makeRank(t));
    const Bitboard zone = promotionZoneMask(us);
    switch (m.movedType()) {
    case Silver: return !zone.isSet(m.from()) || relativeRank(us, makeRank(k)) > toRank;
    case Lance: return toRank >= Rank3;
    case Pawn: return !zone.isSet(t);
    default: return true;
    }
}

// Checks every promise on one position: untouched afterwards, a returned move
// mates, and a mate of the kind the search tries is never missed.
void checkPosition(Position& pos) {
    const std::string sfen = sfenOf(plainOf(pos));
    const Move m = mateOf(pos);
    if (pos.inCheck()) {
        EXPECT_TRUE(m.isNone()) << sfen;
        return;
    }
    if (!m.isNone()) {
        EXPECT_TRUE(isMate(pos, m)) << sfen << " " << m.toCSA();
        EXPECT_TRUE(engineSeesMate(pos, m)) << sfen << " " << m.toCSA();
        return;
    }
    for (Move cand : movesOf(pos))
        if (isTriedKind(pos, cand)) {
            EXPECT_FALSE(matesByMovement(pos, cand)) << sfen << " missed " << cand.toCSA();
        }
}

// Their king on its first three ranks with pieces of both sides around it,
// often pieces in our hand: mates are common.
bool randomAttack(std::mt19937_64& rng, Position& pos) {
    Plain p{};
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); };
    int left[PieceTypeCount] = {0, 18, 4, 4, 4, 2, 2, 4};
    const Square k = makeSquare(static_cast<File>(pick(9)), static_cast<Rank>(pick(3)));
    p.board[k] = WhiteKing;
    Square ourKing;
    do ourKing = makeSquare(static_cast<File>(pick(9)), static_cast<Rank>(5 + pick(4)));
    while (p.board[ourKing] != NoPiece);
    p.board[ourKing] = BlackKing;
    const int pieces = 5 + pick(10);
    for (int i = 0; i < pieces; ++i) {
        const PieceType base = static_cast<PieceType>(1 + pick(7));
        if (left[base] == 0) continue;
        const bool near = pick(3) != 0;
        const Square sq = near ? makeSquare(static_cast<File>(std::min(8, std::max(0, makeFile(k) + pick(5) - 2))),
                                            static_cast<Rank>(pick(5)))
                               : static_cast<Square>(pick(SquareCount));
        if (p.board[sq] != NoPiece) continue;
        const Color c = pick(3) ? Black : White;
        const bool promote = canPromote(base) && pick(4) == 0;
        p.board[sq] = makePiece(c, promote ? promotedType(base) : base);
        --left[base];
    }
    // Half of the positions with nothing in hand, so that board moves decide.
    const bool withHand = pick(2) == 0;
    for (int hp = HandLance; hp < HandPieceCount && withHand; ++hp) {
        const PieceType base = handPieceToPieceType(static_cast<HandPiece>(hp));
        if (left[base] > 0 && pick(2) == 0) {
            ++p.hand[Black][hp];
            --left[base];
        }
    }
    if (pick(2)) ++p.hand[Black][HandPawn];
    p.side = Black;
    return setQuietly(pos, sfenOf(p));
}

TEST(MateIn1, RandomAttacksAgreeWithTheReferee) {
    std::mt19937_64 rng(20240611);
    int positions = 0, dropMates = 0, boardMates = 0;
    while (positions < 2000) {
        Position pos;
        if (!randomAttack(rng, pos)) continue;
        ++positions;
        checkPosition(pos);
        Position mirror = positionFrom(mirrored(pos));
        checkPosition(mirror);
        const Move m = pos.mateMoveIn1Ply();
        if (!m.isNone()) ++(m.isDrop() ? dropMates : boardMates);
        EXPECT_EQ(mirror.mateMoveIn1Ply().isNone(), pos.mateMoveIn1Ply().isNone()) << sfenOf(plainOf(pos));
    }
    // The generator must really exercise both answers.
    EXPECT_GT(dropMates, 80);
    EXPECT_GT(boardMates, 80);
    EXPECT_LT(dropMates + boardMates, 1800);
}

// Random games from the start position, played with doMove so that the
// position has a real chain of state records; the moves are the referee's.
TEST(MateIn1, RandomGamesLeaveThePositionUntouched) {
    std::mt19937_64 rng(7);
    constexpr int Plies = 70;
    for (int game = 0; game < 4; ++game) {
        std::vector<StateInfo> states(Plies);
        Position pos = positionFrom(DefaultStartPositionSFEN);
        for (int ply = 0; ply < Plies; ++ply) {
            checkPosition(pos);
            std::vector<Move> legal;
            Position after;
            for (Move m : movesOf(pos))
                if (playLegal(pos, m, after)) legal.push_back(m);
            if (legal.empty()) break;
            pos.doMove(legal[rng() % legal.size()], states[ply]);
        }
    }
}

}  // namespace
