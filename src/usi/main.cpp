#include "board/attacks.hpp"
#include "board/position.hpp"
#include "search/tt.hpp"
#include "usi/options.hpp"
#include "usi/usi.hpp"

int main(int argc, char* argv[]) {
    initTable();
    Position::initZobrist();
    USI::init(Options);
    TT.resize(static_cast<uint64_t>(static_cast<int>(Options["USI_Hash"])));
    USI::loop(argc, argv);
    return 0;
}
