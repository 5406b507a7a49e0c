#include "testmode/test_main.h"

#include <cstdio>

int TestModeMain(int, char**) {
    std::fprintf(stderr, "The operator test mode is not built yet.\n");
    return 2;
}
