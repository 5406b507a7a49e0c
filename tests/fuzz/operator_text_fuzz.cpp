// Fuzz target of the operator pages' text readers: a release image file of
// the boot loader and "ifconfig" text. Whatever the text, a release image is
// refused or gives a name of at most four characters, and a hardware
// address is refused or is one blank-free field of the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testmode/tcl_host_query.h"
#include "testmode/tcl_storage_information.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = size > 0 ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
    TclReleaseImage image;
    if (TclParseReleaseImage(text, &image)) {
        if (std::strlen(image.name) > 4) std::abort();
        if (text.find('\n') == std::string::npos) std::abort();
    }
    std::string address;
    if (TclParseHardwareAddress(text, &address)) {
        if (address.empty() || address.find_first_of(" \t\r\n") != std::string::npos) std::abort();
        if (text.find(address) == std::string::npos) std::abort();
    }
    return 0;
}
