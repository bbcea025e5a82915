#include "usi/book.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "platform/regularFile.hpp"
#include "search/searchRecords.hpp"

uint64_t Book::ZobPiece[31][81];
uint64_t Book::ZobHand[7][19];
uint64_t Book::ZobTurn;
MT64bit Book::mt64bit_(5489);
std::atomic<uint32_t> Book::fileRewrites_{0};

namespace {

constexpr uint32_t MaxHandCountInKey = 18;

}  // namespace

void encodeBookEntry(const BookEntry& e, unsigned char (&b)[BookEntrySize]) {
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(e.key >> (8 * i));
    b[8] = static_cast<unsigned char>(e.move);
    b[9] = static_cast<unsigned char>(e.move >> 8);
    b[10] = static_cast<unsigned char>(e.count);
    b[11] = static_cast<unsigned char>(e.count >> 8);
    const uint32_t s = static_cast<uint32_t>(e.score);
    for (int i = 0; i < 4; ++i) b[12 + i] = static_cast<unsigned char>(s >> (8 * i));
}

BookEntry decodeBookEntry(const unsigned char (&b)[BookEntrySize]) {
    BookEntry e;
    e.key = 0;
    for (int i = 7; i >= 0; --i) e.key = (e.key << 8) | b[i];
    e.move = static_cast<uint16_t>(b[8] | (b[9] << 8));
    e.count = static_cast<uint16_t>(b[10] | (b[11] << 8));
    uint32_t s = 0;
    for (int i = 3; i >= 0; --i) s = (s << 8) | b[12 + i];
    e.score = static_cast<int32_t>(s);
    return e;
}

Book::Book()
    : rng(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count())),
      openFileName(),
      entryCount(0) {}

void Book::init() {
    // The draw order is part of the file format: every book ever made depends on
    // it.  Starting from the seed again keeps the keys the same should the
    // tables ever be built twice in one process.
    mt64bit_.seed(5489);
    for (auto& row : ZobPiece)
        for (uint64_t& z : row) z = mt64bit_.random();
    for (auto& row : ZobHand)
        for (uint64_t& z : row) z = mt64bit_.random();
    ZobTurn = mt64bit_.random();
}

uint64_t Book::bookKey(const Position& pos) {
    uint64_t key = 0;
    Bitboard occupied = pos.occupiedBB();
    while (occupied.isAny()) {
        const Square sq = occupied.pop();
        key ^= ZobPiece[pos.piece(sq)][sq];
    }
    // Only the mover's hand enters the key; every book file depends on that.
    const Hand hand = pos.handOf(pos.turn());
    for (int hp = 0; hp < HandPieceCount; ++hp)
        key ^= ZobHand[hp][std::min(hand.numOf(static_cast<HandPiece>(hp)), MaxHandCountInKey)];
    if (pos.turn() == White) key ^= ZobTurn;
    return key;
}

Move Book::restoreMove(const Position& pos, uint16_t bits) {
    const Move stored(bits);
    if (stored.to() >= SquareCount) return NoMove;
    if (stored.isDrop()) {
        // Drops of pawn (81) to gold (87) only; 88 would be a king.
        if (stored.droppedType() > Gold) return NoMove;
    } else {
        const Piece moving = pos.piece(stored.from());
        if (moving == NoPiece || pieceToColor(moving) != pos.turn()) return NoMove;
    }
    return pos.moveFromStoredBits(bits);
}

void Book::noteFileRewritten() { fileRewrites_.fetch_add(1, std::memory_order_relaxed); }

bool Book::open(const char* name) {
    openFileName = "";
    entryCount = 0;
    if (is_open()) close();  // a failed close sets the failure flag
    // Only a regular file: opening a FIFO would wait for a writer, and a
    // directory opens with a meaningless size and fails every read; both
    // count as missing.
    if (isReadableRegularFile(name)) std::ifstream::open(name, std::ios::in | std::ios::binary);
    if (!is_open()) {
        setstate(std::ios::failbit);
        return false;
    }
    clear();
    seekg(0, std::ios::end);
    const std::streamoff size = tellg();
    if (!good() || size < 0) {
        std::cerr << "Failed to open book file " << name << std::endl;
        std::exit(1);
    }
    entryCount = static_cast<uint64_t>(size) / BookEntrySize;
    openFileName = name;
    return true;
}

bool Book::readEntry(BookEntry& e) {
    unsigned char bytes[BookEntrySize];
    read(reinterpret_cast<char*>(bytes), BookEntrySize);
    if (!good() || gcount() != static_cast<std::streamsize>(BookEntrySize)) return false;
    e = decodeBookEntry(bytes);
    return true;
}

uint64_t Book::lowerBound(uint64_t key) {
    uint64_t lo = 0;
    uint64_t hi = entryCount - 1;  // wraps for an empty file, where no step is made
    if (entryCount >= 2) {
        BookEntry e;
        while (lo < hi && good()) {
            const uint64_t mid = (lo + hi) / 2;
            seekg(static_cast<std::streamoff>(mid * BookEntrySize), std::ios::beg);
            if (!readEntry(e)) break;
            if (key > e.key) lo = mid + 1;
            else hi = mid;
        }
    }
    return lo;
}

void Book::binary_search(uint64_t key) {
    const uint64_t lo = lowerBound(key);
    seekg(static_cast<std::streamoff>(lo * BookEntrySize), std::ios::beg);
}

std::pair<Move, Score> Book::probe(const Position& pos, const std::string& name, bool pickBest, Score minScore) {
    const uint64_t key = bookKey(pos);

    const uint32_t rewrites = fileRewrites_.load(std::memory_order_relaxed);
    if (rewrites != rewritesSeen_) {
        // The open stream still reads the replaced file; forget it so that the
        // name test below opens the file now on disk.
        rewritesSeen_ = rewrites;
        openFileName = "";
        entryCount = 0;
        if (is_open()) close();
    }
    if (openFileName != name && !open(name.c_str())) return {NoMove, UnknownScore};

    // An earlier probe that read the last record left end-of-file and failure set.
    clear();
    const uint64_t first = lowerBound(key);
    seekg(static_cast<std::streamoff>(first * BookEntrySize), std::ios::beg);

    uint16_t best = 0;
    // 64 bits: a file with tens of thousands of records of one key must not
    // wrap the sum to zero.
    uint64_t sum = 0;
    std::pair<Move, Score> result(NoMove, 0);
    BookEntry e;
    for (uint64_t i = first; i < entryCount && readEntry(e) && e.key == key; ++i) {
        // A record with no count or with a move that cannot be played here is
        // damage from outside: it takes no part in the choice.
        if (e.count == 0) continue;
        const Move m = restoreMove(pos, e.move);
        if (m == NoMove) continue;

        best = std::max(best, e.count);
        sum += e.count;
        if (e.score >= minScore) {
            const uint64_t r = rng.random();
            if (r % sum < e.count || (pickBest && e.count == best)) result = {m, e.score};
        }
    }
    return result;
}
