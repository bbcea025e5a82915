/*
 * Starts the engine, runs the command loop, then stops the engine.
 */
#include "usi/startup.hpp"
#include "usi/usi.hpp"

int main(int argc, char* argv[]) {
    startEngine();
    USI::loop(argc, argv);
    stopEngine();
    return 0;
}
