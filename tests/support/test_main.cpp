#include <gtest/gtest.h>

#include "usi/options.hpp"

// The engine's start-up tables are built once for every unit test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    USI::init(Options);
    return RUN_ALL_TESTS();
}
