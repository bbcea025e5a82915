#include "usi/positionCommand.hpp"

#include <map>

#include "board/position.hpp"
#include "search/setUpStates.hpp"

namespace {

// The reader's CSA names are the writer's (Move::toCSA) looked up backwards.
using StringToPieceTypeCSA = std::map<std::string, PieceType>;
StringToPieceTypeCSA csaNames() {
    StringToPieceTypeCSA names;
    for (int pt = Pawn; pt < PieceTypeCount; ++pt) names[PieceTypeToStringTable[pt]] = static_cast<PieceType>(pt);
    return names;
}
const StringToPieceTypeCSA g_stringToPieceTypeCSA = csaNames();

// The kind an SFEN letter of either case names; NoType for any other character.
PieceType letterToPieceType(char c) {
    const auto it = g_charToPieceUSI.find(c);
    return it == g_charToPieceUSI.end() ? NoType : pieceToPieceType(it->second);
}

bool isFileDigit(char c) { return '1' <= c && c <= '9'; }
bool isRankLetter(char c) { return 'a' <= c && c <= 'i'; }
bool isRankDigit(char c) { return '1' <= c && c <= '9'; }

Square squareFromUSI(char file, char rank) { return makeSquare(static_cast<File>(file - '1'), static_cast<Rank>(rank - 'a')); }
Square squareFromCSA(char file, char rank) { return makeSquare(static_cast<File>(file - '1'), static_cast<Rank>(rank - '1')); }

// The move generators assume that no piece stands where it could never move again.
Move legalOrNone(const Position& pos, Move move) {
    if (canNeverMoveAgain(pos.turn(), move.typeAfterMove(), move.to())) return NoMove;
    if (!pos.moveIsPseudoLegal(move, true)) return NoMove;
    if (!pos.pseudoLegalMoveIsLegal<false, false>(move, pos.pinnedBB())) return NoMove;
    return move;
}

// A board move with both type fields read from the board.
Move boardMoveFrom(const Position& pos, Square from, Square to, bool promote) {
    return makeBoardMove(pieceToPieceType(pos.piece(from)), from, to, pieceToPieceType(pos.piece(to)), promote);
}

}  // namespace

void setPosition(Position& pos, std::istringstream& ssCmd) {
    std::string token;
    std::string sfen;
    ssCmd >> token;
    if (token == "startpos") {
        sfen = DefaultStartPositionSFEN;
        ssCmd >> token;  // "moves" in well-formed input; not looked at
    } else if (token == "sfen") {
        while (ssCmd >> token && token != "moves") sfen += token + " ";
    } else {
        return;
    }

    // A refused text leaves the position as it was, still pointing into the
    // old records: those must stay, and no move is played.
    if (!pos.set(sfen, pos.thisThread())) return;

    Search::SetUpStates = std::make_unique<Search::StateStack>();
    int32_t ply = pos.gamePly();
    while (ssCmd >> token) {
        const Move move = usiToMoveBody(pos, token);
        if (move.isNone()) break;
        Search::SetUpStates->emplace_back();  // zero-filled
        pos.doMove(move, Search::SetUpStates->back());
        ++ply;
    }
    pos.setGamePly(ply);
}

Move usiToMoveBody(const Position& pos, const std::string& moveStr) {
    if (moveStr.size() < 4) return NoMove;

    // The letter's colour does not matter: "p" and "P" drop the same pawn.
    const PieceType dropped = letterToPieceType(moveStr[0]);
    if (dropped != NoType) {
        if (moveStr[1] != '*' || !isRankLetter(moveStr[3]) || !isFileDigit(moveStr[2])) return NoMove;
        if (dropped == King) return NoMove;  // no hand holds a king
        return legalOrNone(pos, makeDropMove(dropped, squareFromUSI(moveStr[2], moveStr[3])));
    }

    if (!isFileDigit(moveStr[0]) || !isRankLetter(moveStr[1]) || !isRankLetter(moveStr[3]) || !isFileDigit(moveStr[2]))
        return NoMove;
    bool promote;
    if (moveStr.size() == 4) promote = false;
    else if (moveStr.size() == 5 && moveStr[4] == '+') promote = true;
    else return NoMove;
    const Square from = squareFromUSI(moveStr[0], moveStr[1]);
    const Square to = squareFromUSI(moveStr[2], moveStr[3]);
    return legalOrNone(pos, boardMoveFrom(pos, from, to, promote));
}

Move usiToMove(const Position& pos, const std::string& moveStr) { return usiToMoveBody(pos, moveStr); }

Move csaToMoveBody(const Position& pos, const std::string& moveStr) {
    if (moveStr.size() != 6) return NoMove;
    if (!isFileDigit(moveStr[2]) || !isRankDigit(moveStr[3])) return NoMove;
    const auto it = g_stringToPieceTypeCSA.find(moveStr.substr(4));
    if (it == g_stringToPieceTypeCSA.end()) return NoMove;
    const PieceType code = it->second;
    const Square to = squareFromCSA(moveStr[2], moveStr[3]);

    if (moveStr[0] == '0') {
        if (moveStr[1] != '0') return NoMove;
        // Only unpromoted kinds are held, and never a king.
        if (code == King || code > King) return NoMove;
        return legalOrNone(pos, makeDropMove(code, to));
    }

    if (!isFileDigit(moveStr[0]) || !isRankDigit(moveStr[1])) return NoMove;
    const Square from = squareFromCSA(moveStr[0], moveStr[1]);
    const PieceType onFrom = pieceToPieceType(pos.piece(from));
    if (onFrom == NoType) return NoMove;
    bool promote;
    if (code == onFrom) promote = false;
    else if (code == onFrom + PromotionOffset) promote = true;
    else return NoMove;
    return legalOrNone(pos, boardMoveFrom(pos, from, to, promote));
}

Move csaToMove(const Position& pos, const std::string& moveStr) { return csaToMoveBody(pos, moveStr); }
