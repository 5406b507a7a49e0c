#include "game/app_board_settings.h"

#include <fstream>
#include <sstream>
#include <string>

#include "framework/ko_print.h"
#include "framework/ko_property_tree.h"

namespace {

bool ReadWholeFile(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

void ApplySettings(KoPropertyNode* board, PlatformBoardSettings* settings) {
    if (board->HasProperty("SYSTEM_ROOT")) {
        const char* root = board->GetProperty("SYSTEM_ROOT")->GetText();
        if (root && root[0] == '/') {
            settings->systemRoot = root;
        } else {
            KoPrintWarning("board settings: SYSTEM_ROOT must be an absolute path; using \"/\".");
        }
    }
    if (board->HasProperty("DISPLAY_TAKEOVER")) {
        settings->displayTakeover = board->GetProperty("DISPLAY_TAKEOVER")->GetInt() != 0;
    }
    if (board->HasProperty("REAL_JOYSTICKS")) {
        settings->realJoysticks = board->GetProperty("REAL_JOYSTICKS")->GetInt() != 0;
    }
}

}  // namespace

bool AppReadBoardSettings(const char* path, PlatformBoardSettings* settings) {
    std::string text;
    if (!ReadWholeFile(path, &text)) return true;  // no file: the defaults
    KoPropertyInitCharClass();
    KoPropertyTree* tree = KoPropertyTree::Parse(text.c_str());
    if (!tree) {
        KoPrintWarning("board settings: %s does not parse; using the defaults.", path);
        return false;
    }
    KoPropertyNode* board = tree->FindChild("BOARD", 0);
    if (board) {
        ApplySettings(board, settings);
    } else {
        KoPrintWarning("board settings: %s has no BOARD symbol; using the defaults.", path);
    }
    delete tree;
    return board != nullptr;
}
