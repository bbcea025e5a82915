<<<<<<< HEAD
#include "board/position.hpp"
#include "usi/usi.hpp"

int main(int argc, char* argv[]) {
    Position::initZobrist();
=======
#include "usi/options.hpp"
#include "usi/usi.hpp"

int main(int argc, char* argv[]) {
    USI::init(Options);
>>>>>>> options
    USI::loop(argc, argv);
    return 0;
}
