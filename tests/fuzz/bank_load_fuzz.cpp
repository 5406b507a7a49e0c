// Fuzz target of the bank loader: a bank image goes through the archive
// check, relocation, entry creation and model pairing; a loaded bank must
// answer in range and free cleanly, a refused one must be left in state 0.
#include <cstdint>
#include <cstdlib>

#include "framework/ko_print.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_handle.h"

namespace {

// A bank whose models make no GL buffers (model flag 0): the target runs without GL.
constexpr int32_t kBank = 108;

bool Start() {
    KoDebugSetLevel(0);
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    if (CDataBank::LoadFromMemory(kBank, data, size) == 1) {
        CDataBank::Request("fuzz", kBank);
        CJobQue::Clear();  // the bank is loaded already
        const int32_t count = CDataBank::GetEntryCount(kBank);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t type = CDataBank::GetEntryType(kBank, i);
            if (type < 0 || type > DATA_BANK_ENTRY_TYPES) std::abort();
            XgHandle* entry = CDataBank::GetEntry(kBank, i);
            if (entry && CBankData::GetData(entry)) {
                volatile uint8_t first = *static_cast<const uint8_t*>(CBankData::GetData(entry));
                (void)first;
            }
        }
        for (int32_t j = 0; j < CDataBank::GetModelCount(kBank); ++j) {
            const int32_t model = CDataBank::GetModelEntryIndex(kBank, j);
            const int32_t texture = CDataBank::GetModelTextureIndex(kBank, j);
            if (model >= count || texture >= count) std::abort();
            if (model >= 0 && CDataBank::GetEntryType(kBank, model) != DBE_HMDL) std::abort();
            if (texture >= 0 && CDataBank::GetEntryType(kBank, texture) != DBE_HTTB) std::abort();
        }
        CDataBank::ResetRefCounts(false);
        CDataBank::Step(BANK_JOB_FREE, kBank);
    }
    if (CDataBank::GetState(kBank) != DATA_BANK_FREE || CDataBank::GetEntryCount(kBank) != 0) std::abort();
    // Released handles are deleted at the manager's later frames.
    for (int i = 0; i < 2; ++i) xgObjectManagerFrame();
    return 0;
}
