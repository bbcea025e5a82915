#pragma once

// The opening book's key of a position, computed from its SFEN text with the
// documented recipe alone: 2645 numbers of MT19937-64 seeded with 5489, drawn
// for piece code x square, then hand kind x count, then the turn; the key xors
// the numbers of every occupied square, of the mover's hand counts (zeros
// included) and, for White to move, the turn number.  Nothing of the engine
// is used, so tests can check the engine's keys against it.

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace referenceBook {

struct Tables {
    uint64_t piece[31][81];
    uint64_t hand[7][19];
    uint64_t turn;
};

inline const Tables& tables() {
    static const Tables t = [] {
        Tables r{};
        std::mt19937_64 g(5489);
        for (auto& row : r.piece)
            for (uint64_t& z : row) z = g();
        for (auto& row : r.hand)
            for (uint64_t& z : row) z = g();
        r.turn = g();
        return r;
    }();
    return t;
}

// Piece type codes 1..8 for the SFEN letters (pawn, lance, knight, silver,
// bishop, rook, gold, king); 0 for any other letter.
inline int pieceTypeOfLetter(char upper) {
    const std::string letters = "PLNSBRGK";
    const auto at = letters.find(upper);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Hand kinds in hand order: pawn, lance, knight, silver, gold, bishop, rook.
inline int handKindOfLetter(char upper) {
    const std::string letters = "PLNSGBR";
    const auto at = letters.find(upper);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

// The book key of a well-formed SFEN text "board side hand [ply]".
inline uint64_t bookKey(const std::string& sfen) {
    std::istringstream words(sfen);
    std::string board, side, hand;
    words >> board >> side >> hand;
    const Tables& t = tables();
    uint64_t key = 0;
    int rank = 0, file = 9;
    bool promoted = false;
    for (const char c : board) {
        if (c == '/') { ++rank; file = 9; continue; }
        if (c >= '1' && c <= '9') { file -= c - '0'; continue; }
        if (c == '+') { promoted = true; continue; }
        const bool white = c >= 'a' && c <= 'z';
        const int type = pieceTypeOfLetter(white ? static_cast<char>(c - 'a' + 'A') : c) + (promoted ? 8 : 0);
        const int square = (file - 1) * 9 + rank;
        key ^= t.piece[type + (white ? 16 : 0)][square];
        promoted = false;
        --file;
    }
    const bool whiteToMove = side == "w";
    int counts[7] = {};
    int n = 0;
    for (const char c : hand) {
        if (c >= '0' && c <= '9') { n = n * 10 + (c - '0'); continue; }
        const bool white = c >= 'a' && c <= 'z';
        const int kind = handKindOfLetter(white ? static_cast<char>(c - 'a' + 'A') : c);
        if (kind >= 0 && white == whiteToMove) counts[kind] += n == 0 ? 1 : n;
        n = 0;
    }
    for (int hp = 0; hp < 7; ++hp) key ^= t.hand[hp][counts[hp]];
    if (whiteToMove) key ^= t.turn;
    return key;
}

}  // namespace referenceBook
