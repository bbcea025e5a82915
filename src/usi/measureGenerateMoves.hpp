#pragma once

class Position;

// The "s" command: prints the position, times 5,000,000 generations of its
// move list (the evasions when in check, else captures, quiet moves and drops
// appended in that order) and prints the timing and the list in CSA text.
void measureGenerateMoves(const Position& pos);
