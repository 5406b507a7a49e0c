/*
 * Builds a property tree in memory, one BOARD node whose keys each carry a value and a comment,
 * and turns it into text. The text function touches no file, so its result can be used alone. The
 * file function checks the path first and asks for the text only when nothing is there.
 */
#include "tools/board_def_writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "framework/ko_property_tree.h"

namespace {

// The value goes in first and the comment is then attached by the same property name, so a key's
// text and its explanation stay together.
void SetInt(KoPropertyNode* node, const char* name, int32_t value, const char* comment) {
    KoPropertyValue v;
    v.SetInt(value);
    node->SetProperty(name, v);
    node->SetPropertyComment(name, comment);
}

void SetString(KoPropertyNode* node, const char* name, const char* value, const char* comment) {
    KoPropertyValue v;
    v.SetString(value);
    node->SetProperty(name, v);
    node->SetPropertyComment(name, comment);
}

}  // namespace

std::string ToolSampleBoardDefText(const std::string& systemRoot) {
    KoPropertyTree tree;
    // The node is handed out by the tree, a local, so board must not be used beyond this function.
    KoPropertyNode* board = tree.AddChild();
    board->SetKind(KoPropertyNode::kSymbol);
    board->GetValue()->SetString("BOARD");
    board->SetComment("Settings of the software board (a missing key means its default).");
    SetString(board, "SYSTEM_ROOT", systemRoot.c_str(),
              "root folder of the system's own OS paths (marker files, OS information)");
    SetInt(board, "DISPLAY_TAKEOVER", 0, "1: video mode, pointer grab and key auto-repeat as on the cabinet");
    SetInt(board, "DIP_SWITCHES", 96, "DIP-switch byte in decimal: 96 = 0x60, 1280x768");
    SetInt(board, "REAL_JOYSTICKS", 1, "1: read /dev/input/js0..3 (read-only)");
    SetInt(board, "REAL_BASEBOARD", 0, "1: the baseboard driver /dev/cbb (cabinet only)");
    SetInt(board, "REAL_CHIPSET_PORTS", 0, "1: the chipset's DIP-switch ports through iopl (cabinet only)");
    SetInt(board, "REAL_EEPROM", 0, "1: the I2C EEPROM /dev/i2c/0 (cabinet only)");
    SetInt(board, "REAL_CLOCK", 0, "1: CLOCK SETTING sets the host's clock and hardware clock (cabinet only)");
    SetInt(board, "DRIVER_VERSION", 16777216, "software baseboard driver version: 16777216 = 0x1000000");
    SetString(board, "INSTALL_VOLUME", "../nvram/install.img",
              "file standing for the install volume /dev/hdb3 (\"/dev/hdb3\": the real partition, cabinet only)");
    SetInt(board, "JVS_NODES", 1, "I/O nodes on the software JVS bus, 0 to 3");
    // This comment speaks for the whole group of keys down to KEY_TEST.
    SetString(board, "KEY_PEDAL_LEFT", "z", "keys of the cabinet controls (X key names)");
    SetString(board, "KEY_PEDAL_RIGHT", "x", "");
    SetString(board, "KEY_START", "Return", "");
    SetString(board, "KEY_COIN1", "5", "");
    SetString(board, "KEY_COIN2", "6", "");
    SetString(board, "KEY_SERVICE", "9", "");
    SetString(board, "KEY_TEST", "0", "");
    SetInt(board, "REAL_NETWORK", 0, "1: set the cabinet link's address with ifconfig (cabinet only)");
    SetInt(board, "LINK_OWN_PORT", 5320, "cabinet link: own UDP/TCP port");
    SetString(board, "LINK_PEER_ADDRESS", "", "cabinet link: the other cabinet (empty: 10.0.0.1 or 10.0.0.2 by role)");
    // The peer port equals the own port above, so two cabinets that both keep these defaults
    // match. Changing one cabinet's own port calls for the same change in the other's peer port.
    SetInt(board, "LINK_PEER_PORT", 5320, "cabinet link: the other cabinet's port");
    SetString(board, "NETWORK_TEST_HOST", "",
              "network test: the maker's service host (empty: the server check fails), its test page and the text it "
              "answers");
    SetString(board, "NETWORK_TEST_PATH", "/", "");
    SetString(board, "NETWORK_TEST_ACK", "", "");
    MlString text = KoPropertyTree::Write(&tree, true);
    return text.GetText();
}

bool ToolWriteSampleBoardDef(const std::string& path, const std::string& systemRoot) {
    std::error_code ec;
    // Whatever already stands at the path counts as success and is left alone. This overload
    // reports through ec instead of throwing and returns false on an error, so the code then goes
    // on to the open.
    if (std::filesystem::exists(path, ec)) return true;
    // No folder is made here, so the parent folder must exist. Binary mode keeps the line ends as
    // the tree wrote them.
    std::ofstream out(path, std::ios::binary);
    std::string text = ToolSampleBoardDefText(systemRoot);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed open also ends up here, because the stream is then already in its failed state.
    if (!out) {
        std::fprintf(stderr, "board.def: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
