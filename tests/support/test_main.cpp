#include <gtest/gtest.h>

// The engine's start-up tables are built once for every unit test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
