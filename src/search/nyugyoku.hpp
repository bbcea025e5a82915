#pragma once

// Entering-king declaration: whether the side to move may declare a win.

class Position;

bool nyugyoku(const Position& pos);
