#pragma once

// Hand-made positions for tests: pieces placed by USI square name, and USI move
// text turned into a move word from the board.

#include <cctype>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/move.hpp"
#include "board/position.hpp"

struct Placed {
    std::string square;  // USI square, e.g. "5e"
    std::string piece;   // SFEN piece, e.g. "P", "+r", "k"
};

// USI square text ("1a" .. "9i") to a square.
inline Square usiSquare(const std::string& s) {
    if (s.size() != 2 || s[0] < '1' || s[0] > '9' || s[1] < 'a' || s[1] > 'i') throw std::invalid_argument(s);
    return makeSquare(static_cast<File>(s[0] - '1'), static_cast<Rank>(s[1] - 'a'));
}

inline std::string sfenOf(const std::vector<Placed>& pieces, const std::string& side = "b",
                          const std::string& hands = "-", int moveNumber = 1) {
    std::string grid[RankCount][FileCount];
    for (const Placed& p : pieces) {
        const Square sq = usiSquare(p.square);
        grid[makeRank(sq)][makeFile(sq)] = p.piece;
    }
    std::string sfen;
    for (int r = Rank1; r <= Rank9; ++r) {
        int empty = 0;
        for (int f = File9; f >= File1; --f) {
            if (grid[r][f].empty()) {
                ++empty;
                continue;
            }
            if (empty) sfen += std::to_string(empty);
            empty = 0;
            sfen += grid[r][f];
        }
        if (empty) sfen += std::to_string(empty);
        if (r != Rank9) sfen += '/';
    }
    return sfen + " " + side + " " + hands + " " + std::to_string(moveNumber);
}

// Upper case to lower and back: Black's pieces become White's.
inline std::string swappedCase(std::string s) {
    for (char& c : s)
        c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                         : static_cast<char>(std::toupper(c));
    return s;
}

// The same pieces turned half a turn with colours exchanged: what Black has
// White gets, on the square seen from the other side.
inline std::vector<Placed> mirrored(const std::vector<Placed>& pieces) {
    std::vector<Placed> out;
    for (const Placed& p : pieces) {
        const Square sq = SquareCount - 1 - usiSquare(p.square);
        out.push_back({squareToStringUSI(sq), swappedCase(p.piece)});
    }
    return out;
}

// USI move text ("7g7f", "8h2b+", "G*5e") to a move word, types read from the board.
inline Move usiMove(const Position& pos, const std::string& text) {
    if (text.size() >= 4 && text[1] == '*') {
        const std::string letters = "PLNSBRG";
        const PieceType types[] = {Pawn, Lance, Knight, Silver, Bishop, Rook, Gold};
        const auto k = letters.find(text[0]);
        if (k == std::string::npos) throw std::invalid_argument(text);
        return makeDropMove(types[k], usiSquare(text.substr(2, 2)));
    }
    const Square from = usiSquare(text.substr(0, 2)), to = usiSquare(text.substr(2, 2));
    const bool promote = text.size() == 5 && text[4] == '+';
    return makeBoardMove(pieceToPieceType(pos.piece(from)), from, to, pieceToPieceType(pos.piece(to)), promote);
}
