#pragma once

#include <string>

namespace USI {

// Engine name and version, the text after "id name ".
extern const std::string MyName;

// The command loop: with arguments, runs them once as one command; otherwise
// reads commands from standard input until "quit" or end of input.
void loop(int argc, char* argv[]);

}  // namespace USI
