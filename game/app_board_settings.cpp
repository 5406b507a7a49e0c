/*
 * Turns a property-tree text file into board settings and, when asked for, test settings. The file
 * is read whole and parsed, and the properties of its first BOARD symbol are copied into the
 * caller's structures. Nothing here resets those structures, so they must hold the defaults
 * beforehand: an absent property leaves its field alone, and so does a number refused by a range
 * check. The tree lives only for the duration of the call.
 */
#include "game/app_board_settings.h"

#include <fstream>
#include <sstream>
#include <string>

#include "framework/ko_print.h"
#include "framework/ko_property_tree.h"
#include "game/state/play_scene.h"

namespace {

// Binary mode keeps the bytes as they are in the file. Only a file that cannot be opened gives
// false; an empty one gives true and an empty text.
bool ReadWholeFile(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return true;
}

// Reads an integer property when present.
bool ReadInt(KoPropertyNode* board, const char* name, int32_t* value) {
    // An absent property leaves *value as it was. Callers reuse one variable for several settings,
    // so they must test the result before using the value, or they would pick up the number of an
    // earlier key.
    if (!board->HasProperty(name)) return false;
    *value = board->GetProperty(name)->GetInt();
    return true;
}

// Any nonzero number sets the flag and 0 clears it, so the file can also switch off a flag that is
// on by default.
void ReadFlag(KoPropertyNode* board, const char* name, bool* flag) {
    int32_t value = 0;
    if (ReadInt(board, name, &value)) *flag = value != 0;
}

// Reads a text property when present.
void ReadText(KoPropertyNode* board, const char* name, std::string* text) {
    if (board->HasProperty(name)) *text = board->GetProperty(name)->GetText();
}

// Reads into a local variable first, so a refused number never reaches *port. With *port at 5000,
// a value of 70000 prints "using 5000" and 5000 stays.
bool ReadPort(KoPropertyNode* board, const char* name, int32_t* port) {
    int32_t value = 0;
    if (!ReadInt(board, name, &value)) return false;
    if (value < 0 || value > 65535) {
        KoPrintWarning("board settings: %s must be 0 to 65535; using %d.", name, *port);
        return false;
    }
    *port = value;
    return true;
}

void ApplyLinkSettings(KoPropertyNode* board, PlatformLinkSettings* link) {
    ReadPort(board, "LINK_OWN_PORT", &link->ownPort);
    ReadPort(board, "LINK_PEER_PORT", &link->peerPort);
    ReadText(board, "LINK_OWN_ADDRESS", &link->ownAddress);
    ReadText(board, "LINK_PEER_ADDRESS", &link->peerAddress);
    ReadFlag(board, "REAL_NETWORK", &link->realNetwork);
    ReadText(board, "LINK_SERIAL1", &link->serialPath1);
    ReadText(board, "LINK_SERIAL2", &link->serialPath2);
    std::string fault;
    ReadText(board, "LINK_FAULT", &fault);
    // The test for an empty name comes first, so a file without LINK_FAULT causes no warning.
    if (!fault.empty() && !PlatformLinkFaultFromName(fault, &link->fault.kind)) {
        KoPrintWarning("board settings: LINK_FAULT \"%s\" is no fault; none is injected.", fault.c_str());
    }
    int32_t value = 0;
    if (ReadInt(board, "LINK_FAULT_AT", &value)) link->fault.at = value;
    // A negative number wraps around instead of being refused: -1 becomes the seed 4294967295.
    if (ReadInt(board, "LINK_FAULT_SEED", &value)) link->fault.seed = static_cast<uint32_t>(value);
}

void ApplySettings(KoPropertyNode* board, PlatformBoardSettings* settings) {
    if (board->HasProperty("SYSTEM_ROOT")) {
        const char* root = board->GetProperty("SYSTEM_ROOT")->GetText();
        // The null test must come before the look at the first character. An empty or relative
        // path ends in the warning and keeps the root set earlier.
        if (root && root[0] == '/') {
            settings->systemRoot = root;
        } else {
            KoPrintWarning("board settings: SYSTEM_ROOT must be an absolute path; using \"/\".");
        }
    }
    ReadFlag(board, "DISPLAY_TAKEOVER", &settings->displayTakeover);
    ReadFlag(board, "REAL_JOYSTICKS", &settings->realJoysticks);
    ReadFlag(board, "REAL_BASEBOARD", &settings->realBaseboard);
    ReadFlag(board, "REAL_CHIPSET_PORTS", &settings->realChipsetPorts);
    ReadFlag(board, "REAL_EEPROM", &settings->realEeprom);
    ReadFlag(board, "REAL_CLOCK", &settings->realClock);
    int32_t value = 0;
    if (ReadInt(board, "DIP_SWITCHES", &value)) {
        // The range is checked on the full integer, before the cast to a byte: 300 would otherwise
        // be stored as 44.
        if (value >= 0 && value <= 255) {
            settings->dipSwitches = static_cast<uint8_t>(value);
        } else {
            KoPrintWarning("board settings: DIP_SWITCHES must be 0 to 255; using 0.");
        }
    }
    if (ReadInt(board, "DRIVER_VERSION", &value)) settings->driverVersion = static_cast<uint32_t>(value);
    if (ReadInt(board, "JVS_NODES", &value)) {
        // The accepted count is later the bound of the loop over the nodes in
        // AppInstallBoardDevices; 0 is valid there.
        if (value >= 0 && value <= 3) {
            settings->jvsNodeCount = value;
        } else {
            KoPrintWarning("board settings: JVS_NODES must be 0 to 3; using 1.");
        }
    }
    ReadText(board, "JVS_NODE_ID", &settings->jvsNodeIdentification);
    ReadText(board, "INSTALL_VOLUME", &settings->installVolume);
    PlatformPcKeyNames& keys = settings->keys;
    ReadText(board, "KEY_PEDAL_LEFT", &keys.pedalLeft);
    ReadText(board, "KEY_PEDAL_RIGHT", &keys.pedalRight);
    ReadText(board, "KEY_START", &keys.start);
    ReadText(board, "KEY_COIN1", &keys.coin1);
    ReadText(board, "KEY_COIN2", &keys.coin2);
    ReadText(board, "KEY_SERVICE", &keys.service);
    ReadText(board, "KEY_TEST", &keys.test);
    ApplyLinkSettings(board, &settings->link);
    ReadText(board, "NETWORK_TEST_HOST", &settings->networkService.host);
    ReadText(board, "NETWORK_TEST_PATH", &settings->networkService.path);
    ReadText(board, "NETWORK_TEST_ACK", &settings->networkService.acknowledgement);
    if (ReadInt(board, "SHADER_BUILD_WORKERS", &value)) {
        if (value >= -1 && value <= 8) {
            settings->shaderBuildWorkers = value;
        } else {
            KoPrintWarning("board settings: SHADER_BUILD_WORKERS must be -1 to 8; as the cores allow.");
        }
    }
}

void ApplyTestSettings(KoPropertyNode* board, AppTestSettings* test) {
    int32_t value = 0;
    if (ReadInt(board, "TEST_SEED", &value)) {
        // Presence is recorded apart from the value, so a seed of 0 can be told from no seed at
        // all.
        test->hasSeed = true;
        test->seed = static_cast<uint32_t>(value);
    }
    ReadFlag(board, "TEST_FRAME_HASH", &test->frameHash);
    ReadFlag(board, "TEST_FRAME_CLOCK", &test->frameClock);
    ReadText(board, "TEST_FRAME_LEASH", &test->frameLeash);
    ReadFlag(board, "TEST_STEADY_STEP", &test->steadyStep);
    if (board->HasProperty("TEST_FIXED_STEP")) {
        const float step = board->GetProperty("TEST_FIXED_STEP")->GetReal();
        // A NaN fails both comparisons and therefore also ends in the warning.
        if (step >= 0.0f && step <= 4.0f)
            test->fixedStep = step;
        else
            KoPrintWarning("board settings: TEST_FIXED_STEP must be 0 to 4; not used.");
    }
    ReadFlag(board, "TEST_TRACE", &test->trace);
    ReadFlag(board, "TEST_SIGHT_PROBES", &test->sightProbes);
    ReadFlag(board, "TEST_AUTO_CLEAR", &test->autoClear);
    if (ReadInt(board, "TEST_CLEAR_BEFORE_STEP", &value)) {
        if (value >= 0)
            test->clearBeforeStep = value;
        else
            KoPrintWarning("board settings: TEST_CLEAR_BEFORE_STEP must be 0 or more; none cleared.");
    }
    if (ReadInt(board, "TEST_CLEAR_FROM_STEP", &value)) {
        if (value >= 0)
            test->clearFromStep = value;
        else
            KoPrintWarning("board settings: TEST_CLEAR_FROM_STEP must be 0 or more; none cleared.");
    }
    if (ReadInt(board, "TEST_CLEAR_AFTER_FRAMES", &value)) {
        if (value >= 0)
            test->clearAfterFrames = value;
        else
            KoPrintWarning("board settings: TEST_CLEAR_AFTER_FRAMES must be 0 or more frames; none cleared.");
    }
    if (ReadInt(board, "TEST_START_STEP", &value)) {
        // Step 1 is refused although 0 and 2 are accepted. The upper bound is exclusive, so the
        // last valid step is the PLAY_SCENE_STEPS - 1 printed in the warning.
        if (value == 0 || (value >= 2 && value < PLAY_SCENE_STEPS))
            test->startStep = value;
        else
            KoPrintWarning(
                "board settings: TEST_START_STEP must be 0 or a route step from 2 to %d; the story "
                "begins at its first scene.",
                PLAY_SCENE_STEPS - 1);
    }
    // Unlike the keys around it, a negative number is dropped here without a warning.
    if (ReadInt(board, "TEST_SHADER_HOLD_JOB", &value) && value >= 0) test->shaderHoldJob = value;
    if (ReadInt(board, "TEST_TIME_CAP", &value)) {
        if (value >= 0) {
            test->sceneTimeCap = value;
        } else {
            KoPrintWarning("board settings: TEST_TIME_CAP must be 0 or more seconds; no cap.");
        }
    }
}

}  // namespace

bool AppReadBoardSettings(const char* path, PlatformBoardSettings* settings) {
    // The null test pointer makes the full version skip both the test keys and the line that names
    // those in force.
    return AppReadBoardSettings(path, settings, nullptr);
}

bool AppReadBoardSettings(const char* path, PlatformBoardSettings* settings, AppTestSettings* test) {
    std::string text;
    if (!ReadWholeFile(path, &text)) return true;  // no file: the defaults
    KoPropertyInitCharClass();
    MlString error;
    // The parser gets a zero-terminated text without a length, so a zero byte inside the file ends
    // what it can see.
    KoPropertyTree* tree = KoPropertyTree::Parse(text.c_str(), &error);
    if (!tree) {
        KoPrintWarning("board settings: %s does not parse %s; using the defaults.", path, error.GetText());
        return false;
    }
    KoPropertyNode* board = tree->FindChild("BOARD", 0);
    if (board) {
        ApplySettings(board, settings);
        if (test) {
            ApplyTestSettings(board, test);
            // Built from the filled structure after the range checks, not from the file, so a
            // refused value is not reported as in force.
            const std::string inForce = AppTestSettingsInForce(*test);
            if (!inForce.empty()) KoPrint("board: test settings in force: %s\n", inForce.c_str());
        }
    } else {
        KoPrintWarning("board settings: %s has no BOARD symbol; using the defaults.", path);
    }
    // Both settings structures are complete by now; the texts read through ReadText are
    // std::string copies and do not depend on the tree.
    delete tree;
    // Refused values do not change the result: once BOARD is found the answer is true, whatever
    // warnings were printed.
    return board != nullptr;
}
