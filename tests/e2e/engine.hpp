#pragma once

#include <string>

// The engine executable under test: the first argument of the e2e runner.
extern std::string g_engine;
