#include "board/attacks.hpp"
#include "usi/usi.hpp"

int main(int argc, char* argv[]) {
    initTable();
    USI::loop(argc, argv);
    return 0;
}
