#pragma once

// Questions about a check given by a piece on square t, shared by the
// pawn-drop-mate rule and the mate-in-one search.  Both read the bitboards as
// they stand at the call, so a piece the caller has lifted off them neither
// attacks nor blocks.

#include "board/bitboard.hpp"
#include "board/position.hpp"

// True when the king of colour c, in check from t, has a safe square to step
// to.  `banned` holds the squares the checker attacks from t; t itself is
// never a flight (the caller has made sure the checker is defended or is a
// knight).
bool canKingEscape(const Position& pos, Color c, Square t, const Bitboard& banned);

// True when a piece of colour c other than the king can legally capture on t.
// `pinned` holds c's pieces that may only move along the line to their king.
bool canPieceCapture(const Position& pos, Color c, Square t, const Bitboard& pinned);
