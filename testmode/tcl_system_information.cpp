/*
 * Shows board, system, storage, graphics and sound values, read once per entry, and holds a hidden
 * editor for region and model type. OnEnter fills the value buffers the lines are bound to. OnTick
 * counts SERVICE presses, and a decide after enough of them opens the editor; the next decide
 * confirms the region, the one after it the model type. Both change the current context's board
 * record in memory, and only the last step has the context write it.
 */
#include "testmode/tcl_system_information.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "board/am_osinfo.h"
#include "board/am_sysdata.h"
#include "testmode/tcl_host_query.h"
#include "testmode/test_data_context.h"

namespace {

// The index is the value kept in the board record's region, so the order is fixed; the null entry
// ends the list.
const char* const kRegionOptions[] = {"JP", "US", "EX", nullptr};
const char* const kModelOptions[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", nullptr};

constexpr uint32_t kServicePress = kTclInputService << 8;

// Gives the context's own record, not a copy, so the editor changes it in place. The result is
// null without a context, which callers must test.
AmSysDataBoardRecord* BoardRecord() {
    TestDataContext* context = TestDataContext::GetCurrent();
    return context ? reinterpret_cast<AmSysDataBoardRecord*>(context->GetBoardRecord()) : nullptr;
}

// value must hold kTclTextSize bytes; a longer text is cut.
void SetValue(char* value, const char* text) { std::snprintf(value, kTclTextSize, "%s", text); }

const char* RegionName(int32_t region) { return region >= 0 && region <= 2 ? kRegionOptions[region] : "Unknown"; }

const char* CpuModel(int type) {
    if (type == 1) return "3.00";
    if (type == 2) return "2.80";
    return "UNKNOWN";
}

}  // namespace

TCL_SYSTEM_INFORMATION_MENU::TCL_SYSTEM_INFORMATION_MENU()
    : title_("SYSTEM INFORMATION"),
      motherBoard_("MOTHER BOARD"),
      serial_("  SERIAL NO.     ", values_[kSerial]),
      kernel_("  KERNEL VERSION ", values_[kKernel]),
      boot_("  BOOT VERSION   ", values_[kBoot]),
      region_("  REGION         ", values_[kRegion]),
      regionToggle_("REGION         ", &regionEdit_, kRegionOptions),
      model_("  MODEL TYPE     ", values_[kModel]),
      modelToggle_("MODEL TYPE     ", &modelEdit_, kModelOptions),
      memory_("  MEMORY SIZE    ", values_[kMemory]),
      cpu_("  CPU MODEL      ", values_[kCpu]),
      storage_("STORAGE DEVICE"),
      storageModel_("  STORAGE MODEL  ", values_[kStorageModel]),
      storageSize_("  STORAGE SIZE   ", values_[kStorageSize]),
      baseBoard_("BASE BOARD"),
      baseSerial_("  SERIAL NO.     ", values_[kBaseSerial]),
      baseFirm_("  FIRM VERSION   ", values_[kBaseFirm]),
      graphic_("GRAPHIC BOARD"),
      deviceId_("  DEVICE ID      ", values_[kDeviceId]),
      bios_("  BIOS VERSION   ", values_[kBios]),
      soundBoard_("SOUND BOARD"),
      sound_("  ", values_[kSound]),
      guide_("PRESS TEST TO EXIT", 1) {
    // This is the order of the lines in the menu, with each toggle next to the line it replaces
    // while editing.
    for (TCL_ITEM* item : std::initializer_list<TCL_ITEM*>{
             &title_,        &motherBoard_, &serial_,      &kernel_,     &boot_,     &region_,
             &regionToggle_, &model_,       &modelToggle_, &memory_,     &cpu_,      &storage_,
             &storageModel_, &storageSize_, &baseBoard_,   &baseSerial_, &baseFirm_, &graphic_,
             &deviceId_,     &bios_,        &soundBoard_,  &sound_,      &guide_}) {
        AddItem(item);
    }
    regionToggle_.SetVisible(0);
    modelToggle_.SetVisible(0);
    SetCursor(-1);
}

void TCL_SYSTEM_INFORMATION_MENU::OnEnter() {
    std::printf("TCL_SYSTEM_INFORMATION_MENU - OnEnter()\n");
    AmOsinfoSystemInfo info;
    std::memset(&info, 0, sizeof info);
    amOsinfoGetSystemInfo(&info);
    servicePresses_ = 0;
    editing_ = 0;
    editStep_ = 0;
    guide_.SetVisible(0);

    const AmSysDataBoardRecord* board = BoardRecord();
    // One byte more than the record's field, so a serial that fills the field still ends in a
    // zero.
    char serial[sizeof board->serial + 1] = {};
    if (board) std::memcpy(serial, board->serial, sizeof board->serial);
    SetValue(values_[kSerial], serial);
    SetValue(values_[kKernel], info.kernelRelease);
    // All three parts are hexadecimal: 1, 10 and 18 show as 1.0A(BUILD 0012).
    std::snprintf(values_[kBoot], kTclTextSize, "%X.%02X(BUILD %04X)", info.bootMajor, info.bootMinor, info.bootBuild);
    SetValue(values_[kRegion], board ? RegionName(board->region) : "Unknown");
    std::snprintf(values_[kModel], kTclTextSize, "%d", board ? board->modelType : 0);
    std::snprintf(values_[kMemory], kTclTextSize, "%d MB", static_cast<int>(info.memoryMb));
    SetValue(values_[kCpu], CpuModel(amOsinfoGetCpuType()));

    // An empty model name is taken as no storage device; its lines are disabled, unlike the base
    // board's, which are hidden.
    const bool storage = info.storageModel[0] != '\0';
    for (TCL_ITEM* item : std::initializer_list<TCL_ITEM*>{&storage_, &storageModel_, &storageSize_}) {
        item->SetDisable(storage ? 0 : 1);
    }
    values_[kStorageModel][0] = values_[kStorageSize][0] = '\0';
    if (storage) {
        SetValue(values_[kStorageModel], info.storageModel);
        std::snprintf(values_[kStorageSize], kTclTextSize, "%d MB", static_cast<int>(info.storageMb));
    }

    // The baseboard's PowerQUICC processor sits on the PCI bus; its driver
    // module must be loaded for the board to answer.
    const bool baseboard = TclProgramOutputHas({"lspci"}, "MPC8272");
    for (TCL_ITEM* item : std::initializer_list<TCL_ITEM*>{&baseBoard_, &baseSerial_, &baseFirm_}) {
        item->SetVisible(baseboard ? 1 : 0);
    }
    values_[kBaseSerial][0] = values_[kBaseFirm][0] = '\0';
    if (baseboard) {
        // Without the module the serial stays empty and the version shows dashes; with it, an
        // empty answer shows as Unknown.
        if (!TclProgramOutputHas({"lsmod"}, "basebd")) {
            SetValue(values_[kBaseFirm], "-.--");
        } else {
            SetValue(values_[kBaseSerial], info.baseBoardId[0] ? info.baseBoardId : "Unknown");
            SetValue(values_[kBaseFirm], info.baseBoardVersion[0] ? info.baseBoardVersion : "Unknown");
        }
    }

    SetValue(values_[kDeviceId], info.graphicsCard);
    SetValue(values_[kBios], info.graphicsBios);
    SetValue(values_[kSound], info.soundCard);
    guide_.SetVisible(1);
}

void TCL_SYSTEM_INFORMATION_MENU::OpenEditor() {
    const AmSysDataBoardRecord* board = BoardRecord();
    regionToggle_.SetValue(board ? board->region : 0);
    region_.SetVisible(0);
    regionToggle_.SetVisible(1);
    // The count starts over, so opening the editor again takes the full number of presses.
    servicePresses_ = 0;
    editing_ = 1;
    guide_.SetExitEnabled(0);
    SetCursor(-1);
}

void TCL_SYSTEM_INFORMATION_MENU::ConfirmRegion() {
    AmSysDataBoardRecord* board = BoardRecord();
    // Changes the record in memory only; ConfirmModel has it written together with the model type.
    if (board) board->region = regionEdit_;
    SetValue(values_[kRegion], RegionName(regionEdit_));
    regionToggle_.SetVisible(0);
    region_.SetVisible(1);
    modelToggle_.SetValue(board ? board->modelType : 0);
    model_.SetVisible(0);
    modelToggle_.SetVisible(1);
    SetCursor(-1);
    editStep_ = 1;
}

void TCL_SYSTEM_INFORMATION_MENU::ConfirmModel() {
    AmSysDataBoardRecord* board = BoardRecord();
    if (board) board->modelType = modelEdit_;
    if (modelEdit_ <= 9) {
        std::snprintf(values_[kModel], kTclTextSize, "%d", modelEdit_);
    } else {
        SetValue(values_[kModel], "Unknown");
    }
    modelToggle_.SetVisible(0);
    model_.SetVisible(1);
    editStep_ = 0;
    TestDataContext* context = TestDataContext::GetCurrent();
    // One write covers both edits, so it has to follow the assignment of the model type above.
    if (context) context->TestBoardRecordWrite();
    guide_.SetExitEnabled(1);
    editing_ = 0;
}

void TCL_SYSTEM_INFORMATION_MENU::OnTick(uint32_t flags) {
    if (!editing_) {
        if (flags & kServicePress) ++servicePresses_;
        // Presses are counted before this test, so one in the same tick as the decide counts. The
        // decide is then removed from flags, as the menu would otherwise act on it too.
        if ((flags & kTclFlagDecide) && servicePresses_ >= kTclSystemInformationEditorCount) {
            OpenEditor();
            flags &= ~kTclFlagDecide;
        }
        TCL_MENU::OnTick(flags);
        return;
    }
    if (flags & kTclFlagDecide) {
        if (editStep_ == 0) {
            ConfirmRegion();
        } else {
            ConfirmModel();
        }
        // The confirming decide is used up here. Passed on, it would also reach the menu, where
        // the guide's exit is enabled again after ConfirmModel.
        TCL_MENU::OnTick(flags & ~kTclFlagDecide);
        return;
    }
    // A real decide was handled above, so the flag set here can only mean a step of the toggle.
    // The down flag is removed so that the cursor does not move in the same tick.
    if (flags & kServicePress) {
        // SERVICE steps the toggle under the cursor as a decide would.
        TCL_MENU::OnTick((flags & ~(kServicePress | kTclFlagDown)) | kTclFlagDecide);
        return;
    }
    TCL_MENU::OnTick(flags);
}

std::unique_ptr<TCL_MENU> TclCreateSystemInformationMenu() { return std::make_unique<TCL_SYSTEM_INFORMATION_MENU>(); }
