#pragma once

// What the book maker gathers from the game records and how it becomes a book
// file: the records of every position key, the counts of moves seen again,
// the order of the file and the file itself.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "board/square.hpp"
#include "usi/book.hpp"

// Per book key, its records in the order they were added.
using BookRecords = std::map<uint64_t, std::vector<BookEntry>>;

// The winner named by a game header: the fifth word, or the last word of a
// shorter header; "1" is Black, "2" White, anything else (or no word) no winner.
std::optional<Color> winnerOf(const std::string& header);

// True when the header holds no word at all.
bool isBlankHeader(const std::string& header);

// When the position already has the move, raises its count (never past
// 65535) and returns true; otherwise changes nothing and returns false.
bool countKnownMove(BookRecords& records, uint64_t key, uint16_t move);

// Orders records by count, smallest first.
bool countCompare(const BookEntry& a, const BookEntry& b);

// Puts the largest count first within every key.
void sortByCount(BookRecords& records);

// Writes every record, keys ascending, to a new file beside `path` and renames
// it over `path` only when every write succeeded, so a failed run leaves the
// old book intact and a link at `path` is replaced rather than followed.
// False (and no new file) when the book could not be written.
bool writeBookFile(const BookRecords& records, const std::string& path);
