#include "framework/ko_ptr32.h"

#include <cstdlib>

#include "framework/ko_print.h"

void KoPtr32Overflow(uintptr_t address) {
    KoPrintError("KoPtr32: address %p does not fit in 32 bits", reinterpret_cast<void*>(address));
    std::abort();
}
