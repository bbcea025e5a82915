#include <gtest/gtest.h>

#include "board/attacks.hpp"
#include "board/position.hpp"

// The engine's start-up tables are built once for every unit test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    initTable();
    Position::initZobrist();
    return RUN_ALL_TESTS();
}
