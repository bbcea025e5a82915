#include "usi/bookMaker.hpp"

#include <deque>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "board/position.hpp"
#include "board/score.hpp"
#include "board/stateInfo.hpp"
#include "platform/regularFile.hpp"
#include "search/nyugyoku.hpp"
#include "search/thread.hpp"
#include "usi/book.hpp"
#include "usi/bookRecords.hpp"
#include "usi/goCommand.hpp"
#include "usi/options.hpp"
#include "usi/positionCommand.hpp"

namespace {

const char* const BookFileName = "book.bin";
constexpr size_t CsaMoveLength = 6;

// The book maker's searches must search: "OwnBook" is off while it runs (an
// answer from the book being built would record a score nobody searched) and
// comes back as it was.
class BookOffDuringRun {
public:
    BookOffDuringRun() : saved_(readOption("OwnBook").currentText) { writeOption("OwnBook", "false"); }
    ~BookOffDuringRun() { writeOption("OwnBook", saved_); }
    BookOffDuringRun(const BookOffDuringRun&) = delete;
    BookOffDuringRun& operator=(const BookOffDuringRun&) = delete;

private:
    std::string saved_;
};

// The score of m for the side that plays it: the position after m is searched
// as by "go byoyomi 1000", and the score of the reply is negated.  When the
// driver answered without a search, the rules give the score: m mates (the
// reply has no legal move), or the reply declares a win.  None when the search
// stopped before it scored any reply: no record is better than a made-up one.
std::optional<Score> searchedScore(Position& pos, Move m, std::deque<StateInfo>& states) {
    states.emplace_back();
    pos.doMove(m, states.back());
    std::istringstream goText("byoyomi 1000");
    go(pos, goText);
    MainThread* mainThread = Threads.main();
    mainThread->wait_for_search_finished();
    std::optional<Score> score;
    const std::vector<Search::RootMove>& replies = mainThread->rootMoves;
    if (replies.empty() || replies[0].pv[0] == NoMove)
        score = mateIn(1);
    else if (nyugyoku(pos))
        score = -mateIn(1);
    else if (replies[0].score != -OuterBoundScore)
        score = -replies[0].score;
    pos.undoMove(m);
    states.pop_back();
    return score;
}

// Plays one game's moves line on pos and records the winner's moves.  An
// illegal move text ends the game; what was recorded before it stays.
void replayGame(Position& pos, const std::optional<Color>& winner, const std::string& moves, BookRecords& records) {
    pos.set(DefaultStartPositionSFEN, Threads.main());
    // Each record points to the one before, so they must never move.
    std::deque<StateInfo> states;
    // Read by position, not cut off the front: linear in the line's length.
    for (size_t at = 0; at < moves.size(); at += CsaMoveLength) {
        const std::string text = moves.substr(at, CsaMoveLength);
        const Move m = csaToMove(pos, text);
        if (m == NoMove) {
            pos.print();
            std::cout << "!!! Illegal move = " << text << " !!!" << std::endl;
            return;
        }

        if (winner && pos.turn() == *winner) {
            const uint64_t key = Book::bookKey(pos);
            const uint16_t stored = m.proFromAndTo();
            if (!countKnownMove(records, key, stored)) {
                const std::optional<Score> score = searchedScore(pos, m, states);
                if (score) records[key].push_back(BookEntry{key, stored, 1, *score});
            }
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

    const BookOffDuringRun bookOff;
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

    if (records.empty()) {
        // An empty book would replace one that may have taken hours to make.
        std::cout << "no move was recorded: " << BookFileName << " was not written" << std::endl;
        return;
    }
    sortByCount(records);
    if (!writeBookFile(records, BookFileName)) {
        std::cout << "I cannot write " << BookFileName << std::endl;
        return;
    }
    Book::noteFileRewritten();
    std::cout << "book making was done" << std::endl;
}
