#include <gtest/gtest.h>

#include "support/usiOption.hpp"
#include "usi/startup.hpp"

// The engine's start-up tables are built once for every unit test.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    startEngine();
    // One search thread unless a test asks for more: every clear writes each
    // thread's 25 MB of history tables, and many test processes run at once
    // (several times that memory under the sanitizers).
    setOptionLine("name Threads value 1");
    const int result = RUN_ALL_TESTS();
    stopEngine();
    return result;
}
