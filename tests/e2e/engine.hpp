#pragma once

#include <string>

// The engine executable under test: the first argument of the test program.
extern std::string g_engine;
