#pragma once

// The evaluation's three value tables and their load from disk.

#include <cstdint>
#include <string>

#include "board/square.hpp"
#include "evaluation/evalList.hpp"  // feature numbers

// `board` counts from Black's side, `turn` for the side to move.
struct EvalPair {
    int32_t board;
    int32_t turn;
};
struct EvalPair16 {
    int16_t board;
    int16_t turn;
};

struct Evaluater {
    // [king square][feature][feature], features seen from the king's owner.
    static EvalPair16 KPP[SquareCount][KppIndexCount][KppIndexCount];
    // [Black king square][White king square][feature seen from Black].
    static EvalPair KKP[SquareCount][SquareCount][KppIndexCount];
    // [Black king square][White king square].
    static EvalPair KK[SquareCount][SquareCount];

    // Reads "KPP_synthesized.bin", "KKP_synthesized.bin" and "KK_synthesized.bin"
    // from dir, in that order, straight into the tables.  Every table holds what
    // this load read of its file and zero beyond: a short file fills the leading
    // bytes, a missing one leaves the table zero, so nothing of an earlier load
    // is kept, and a folder without the files gives the material-only
    // evaluation.  The evaluation cache is emptied when the tables may have
    // changed.  Returns true when all three files could be opened.
    static bool readSynthesized(const std::string& dir);
};

// The files are the tables' memory images, so entry layout must be exact.
static_assert(sizeof(EvalPair) == 8 && sizeof(EvalPair16) == 4, "evaluation entries must be packed");
static_assert(sizeof(Evaluater::KPP) == 776402496, "KPP size");
static_assert(sizeof(Evaluater::KKP) == 81251424, "KKP size");
static_assert(sizeof(Evaluater::KK) == 52488, "KK size");
