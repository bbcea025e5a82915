#include "usi/usi.hpp"

int main(int argc, char* argv[]) {
    USI::loop(argc, argv);
    return 0;
}
