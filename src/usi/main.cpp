#include "board/position.hpp"
#include "usi/usi.hpp"

int main(int argc, char* argv[]) {
    Position::initZobrist();
    USI::loop(argc, argv);
    return 0;
}
