// Fuzz target of the boot loader's game cost names: an arbitrary chunk file
// stands as "/tmp/dizereve/dizereve"; GAME COST SETTING is entered and every
// cost line's text is made. Names are file data: no line text may run past
// its buffer or take a name as a format, and nothing crashes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/system_paths.h"
#include "testmode/tcl_coin_assignments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return 0;
    const std::string root = std::string(folder) + "/game_cost_fuzz." + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::create_directories(root + "/tmp/dizereve", ec);
    if (ec) return 0;
    {
        std::ofstream out(root + "/tmp/dizereve/dizereve", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    PlatformSetSystemRoot(root);
    {
        TCL_TEST test;
        TCL_GAME_COST_SETTING_MENU page;
        test.Push(&page);
        test.Tick(0);  // entered: the names are read
        for (int32_t i = 0; i < 8; ++i) {
            TCL_GAME_COST_ITEM& line = page.GetCostLine(i);
            const char* text = line.GetText();
            if (std::strlen(text) >= static_cast<size_t>(kTclTextSize)) std::abort();
            // Without a context the costs are 0: the value and a blank lead
            // every text, label or name.
            if (std::strncmp(text + 2, "0 ", 2) != 0) std::abort();
        }
        test.Tick(kTclInputService);
    }
    PlatformSetSystemRoot("/");
    std::filesystem::remove_all(root, ec);
    return 0;
}
