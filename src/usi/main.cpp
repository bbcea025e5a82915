#include "board/attacks.hpp"
#include "board/position.hpp"
#include "usi/options.hpp"
#include "usi/usi.hpp"

int main(int argc, char* argv[]) {
    initTable();
    Position::initZobrist();
    USI::init(Options);
    USI::loop(argc, argv);
    return 0;
}
