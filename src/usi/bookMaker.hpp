#pragma once

// The "b <file>" command: turns a file of game records into the opening book
// "book.bin" in the working directory.

#include <sstream>

// Replays every game of the named file from the start position and records
// each move of the game's winner under the position before it: a move seen
// before only has its count raised, a new one is searched once and stored
// with its score.  The games are played on a board of the book maker's own,
// so the command loop's position is left as it was.
void makeBook(std::istringstream& ssCmd);
