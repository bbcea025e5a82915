#pragma once

// The opening book: a key-sorted file of 16-byte records (position key, move,
// count, score), searched on disk and never loaded into memory.  Positions are
// found by a book key of their own, drawn from a fixed-seed generator so that a
// book made once fits every run.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>

#include "board/move.hpp"
#include "board/mt64bit.hpp"
#include "board/pieceScore.hpp"
#include "board/position.hpp"

// One record of the book file.  On disk it is 16 bytes, little-endian, in this
// field order and without padding; the file is read and written through
// decodeBookEntry / encodeBookEntry, so the host's layout never matters.
struct BookEntry {
    uint64_t key;    // book key of the position before the move
    uint16_t move;   // low 15 bits of the move word: to, from, promotion
    uint16_t count;  // how many times a winner played the move
    int32_t score;   // search score of the move for the side that plays it
};
static_assert(sizeof(BookEntry) == 16, "a book record is 16 bytes");

constexpr size_t BookEntrySize = 16;

void encodeBookEntry(const BookEntry& e, unsigned char (&bytes)[BookEntrySize]);
BookEntry decodeBookEntry(const unsigned char (&bytes)[BookEntrySize]);

class Book : public std::ifstream {
public:
    // Seeds the choice generator from the clock.
    Book();

    // Fills the key tables; called once at start-up, before any book key is made.
    static void init();
    // The book key: piece-square numbers, the hand of the side to move, the turn.
    static uint64_t bookKey(const Position& pos);
    // The full move word for the 15 stored bits, its type fields read from the
    // board; NoMove when the bits cannot be a move of the side to move (square
    // out of range, no such drop, origin empty or holding an opponent's piece).
    static Move restoreMove(const Position& pos, uint16_t bits);

    // Opens a book file and counts its whole records.  False when it cannot be
    // opened; a file that opens but whose size cannot be read ends the process.
    bool open(const char* name);
    // Positions the stream at the first record whose key is not below `key`,
    // or at the last record when every key is below it.
    void binary_search(uint64_t key);
    // A book move for pos and its stored score, chosen among the records of
    // pos at random by count (with pickBest, records of the largest count so
    // far are always taken when reached).  (NoMove, 0) when the book has
    // nothing for pos, (NoMove, 32602) when the file cannot be opened.
    // Records scored below minScore are never taken.
    std::pair<Move, Score> probe(const Position& pos, const std::string& name, bool pickBest, Score minScore);
    // A book file was replaced on disk: the next probe opens its file afresh
    // instead of reading the old file it holds open.
    static void noteFileRewritten();

    static uint64_t ZobPiece[31][81];  // by Piece code and square
    static uint64_t ZobHand[7][19];    // by hand kind and count 0..18
    static uint64_t ZobTurn;           // White to move
    // Draws the three tables above and nothing else.
    static MT64bit mt64bit_;

    MT64bit rng;               // draws the weighted choice
    std::string openFileName;  // "" when no file is open
    uint64_t entryCount;       // whole records of the open file

private:
    static std::atomic<uint32_t> fileRewrites_;
    uint32_t rewritesSeen_ = 0;

    uint64_t lowerBound(uint64_t key);
    bool readEntry(BookEntry& e);
};
