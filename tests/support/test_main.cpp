#include <gtest/gtest.h>

#include "usi/startup.hpp"

// The engine's start-up tables are built once for every unit test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    startEngine();
    const int result = RUN_ALL_TESTS();
    stopEngine();
    return result;
}
