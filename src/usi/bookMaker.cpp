#include "usi/bookMaker.hpp"

#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "board/position.hpp"
#include "board/regularFile.hpp"
#include "board/stateInfo.hpp"
#include "search/thread.hpp"
#include "usi/book.hpp"
#include "usi/bookRecords.hpp"
#include "usi/goCommand.hpp"
#include "usi/positionCommand.hpp"

namespace {

const char* const BookFileName = "book.bin";
constexpr size_t CsaMoveLength = 6;

// The score of m for the side that plays it: the position after m is searched
// as by "go byoyomi 1000", and the score of the reply is negated.
Score searchedScore(Position& pos, Move m, std::deque<StateInfo>& states) {
    states.emplace_back();
    pos.doMove(m, states.back());
    std::istringstream goText("byoyomi 1000");
    go(pos, goText);
    MainThread* mainThread = Threads.main();
    mainThread->wait_for_search_finished();
    // A driver that answered without searching leaves the initial root score.
    const Score reply = mainThread->rootMoves.empty() ? -OuterBoundScore : mainThread->rootMoves[0].score;
    pos.undoMove(m);
    states.pop_back();
    return -reply;
}

// Plays one game's moves line on pos and records the winner's moves.  An
// illegal move text ends the game; what was recorded before it stays.
void replayGame(Position& pos, const std::optional<Color>& winner, std::string moves, BookRecords& records) {
    pos.set(DefaultStartPositionSFEN, Threads.main());
    // Each record points to the one before, so they must never move.
    std::deque<StateInfo> states;
    while (!moves.empty()) {
        const std::string text = moves.substr(0, CsaMoveLength);
        const Move m = csaToMove(pos, text);
        if (m == NoMove) {
            pos.print();
            std::cout << "!!! Illegal move = " << text << " !!!" << std::endl;
            return;
        }
        moves.erase(0, text.size());

        if (winner && pos.turn() == *winner) {
            const uint64_t key = Book::bookKey(pos);
            const uint16_t stored = m.proFromAndTo();
            if (!countKnownMove(records, key, stored))
                records[key].push_back(BookEntry{key, stored, 1, searchedScore(pos, m, states)});
        }
        states.emplace_back();
        pos.doMove(m, states.back());
    }
}

}  // namespace

void makeBook(std::istringstream& ssCmd) {
    std::string fileName;
    ssCmd >> fileName;
    // Binary, so line ends are read exactly as they stand in the file.  A
    // folder or a device would read as an empty file and replace the book by
    // an empty one.
    std::ifstream games;
    if (isReadableRegularFile(fileName)) games.open(fileName.c_str(), std::ios::in | std::ios::binary);
    if (!games.is_open()) {
        std::cout << "I cannot open " << fileName << std::endl;
        return;
    }

    // Private to the book maker: the loop's position and the records it points
    // into are never touched.
    Position pos;
    BookRecords records;
    std::string header;
    std::string moves;
    while (std::getline(games, header)) {
        if (!std::getline(games, moves)) {
            // A blank line closing the file is no game; hours of searches
            // must not be thrown away for it.
            if (isBlankHeader(header)) break;
            std::cout << "!!! header only !!!" << std::endl;
            return;
        }
        replayGame(pos, winnerOf(header), moves, records);
    }

    sortByCount(records);
    if (!writeBookFile(records, BookFileName)) {
        std::cout << "I cannot write " << BookFileName << std::endl;
        return;
    }
    Book::noteFileRewritten();
    std::cout << "book making was done" << std::endl;
}
