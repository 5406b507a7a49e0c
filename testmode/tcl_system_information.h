#pragma once

#include <cstdint>
#include <memory>

#include "testmode/tcl_menu.h"

// SYSTEM INFORMATION: the mother board (board serial, kernel, boot version,
// region, model type, memory, CPU), the storage device, the base board, the
// graphics and the sound board, from the board record of the current test
// data context and the board library's system information. A hidden editor
// of the board record's region and model type opens on TEST after
// kTclSystemInformationEditorCount SERVICE presses on the page; TEST then
// confirms the region, then the model type, and the board record is saved
// once. Leaving is impossible while the editor is open.

constexpr int32_t kTclSystemInformationEditorCount = 4;

class TCL_SYSTEM_INFORMATION_MENU : public TCL_MENU {
public:
    TCL_SYSTEM_INFORMATION_MENU();
    void OnTick(uint32_t flags) override;
    void OnEnter() override;

    int32_t IsEditing() const { return editing_; }
    int32_t GetEditStep() const { return editStep_; }

private:
    enum Value {
        kSerial,
        kKernel,
        kBoot,
        kRegion,
        kModel,
        kMemory,
        kCpu,
        kStorageModel,
        kStorageSize,
        kBaseSerial,
        kBaseFirm,
        kDeviceId,
        kBios,
        kSound,
        kValueCount
    };

    void OpenEditor();
    void ConfirmRegion();
    void ConfirmModel();

    char values_[kValueCount][kTclTextSize] = {};
    uint8_t regionEdit_ = 0;
    uint8_t modelEdit_ = 0;
    int32_t servicePresses_ = 0;
    int32_t editing_ = 0;
    int32_t editStep_ = 0;

    TCL_TITLE_ITEM title_;
    TCL_ITEM motherBoard_;
    TCL_STRING_ITEM serial_, kernel_, boot_, region_;
    TCL_TOGGLE_ITEM regionToggle_;
    TCL_STRING_ITEM model_;
    TCL_TOGGLE_ITEM modelToggle_;
    TCL_STRING_ITEM memory_, cpu_;
    TCL_ITEM storage_;
    TCL_STRING_ITEM storageModel_, storageSize_;
    TCL_ITEM baseBoard_;
    TCL_STRING_ITEM baseSerial_, baseFirm_;
    TCL_ITEM graphic_;
    TCL_STRING_ITEM deviceId_, bios_;
    TCL_ITEM soundBoard_;
    TCL_STRING_ITEM sound_;
    TCL_GUIDE_ITEM guide_;
};

// The page's creator, for the game test menu.
std::unique_ptr<TCL_MENU> TclCreateSystemInformationMenu();
