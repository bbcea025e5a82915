/*
 * Stores the engine path in g_engine for the tests, then runs them.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/engine.hpp"

std::string g_engine;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv.
    if (argc < 2) {
        fprintf(stderr, "usage: %s <engine-executable>\n", argv[0]);
        return 2;
    }
    g_engine = argv[1];
    return RUN_ALL_TESTS();
}
