// Fuzz target of the 2D layout descriptions: byte 0 chooses a layout (0), a
// layout set (1) or a sequence over a built set (2); the rest is the record
// as tools/layout_writer lays it out (a set's table words are offsets into
// the input). The descriptions name items of a fixed bank of twelve scenes,
// a texture list and an image; a broken one must be refused, and nothing may
// read outside the tables, the bank or the set.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "game/app_frame_timer.h"
#include "game/app_task_system.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "game/sprite/layout_seq.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_layout.h"
#include "graphics/xg_handle.h"
#include "tools/bank_writer.h"
#include "tools/layout_writer.h"

namespace {

constexpr int32_t kBank = 90;
constexpr size_t kMaxTable = 1 << 16;

ToolLayoutSetDesc g_Desc;

bool Start() {
    KoDebugSetLevel(0);
    KoTimerInit(1);
    AppCreateFrameTimer();
    AppSetFixedFrameDelta(1.0f);
    AppEnableFixedFrameDelta();
    if (!xgGetObjectManager()) xgCreateObjectManager(nullptr);
    CJobQue::Create();
    CDataBank::Create();
    ToolBankWriter bank;
    std::vector<uint8_t> bytes;
    if (!ToolAddLayoutScenes(&bank, &g_Desc, 12, 2, 8) || !bank.Build(&bytes)) std::abort();
    if (CDataBank::LoadFromMemory(kBank, bytes.data(), bytes.size()) != 1) std::abort();
    CDataBank::Request("fuzz", kBank);
    CJobQue::Clear();
    return true;
}

int32_t Word(const uint8_t* data, size_t size, size_t index) {
    if ((index + 1) * 4 > size) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data[index * 4 + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// The table at a byte offset of the record, `count` words long, copied so
// that a read past it is a read past a heap block; false when the record
// does not hold it.
bool Table(const uint8_t* data, size_t size, int32_t offset, int64_t count, std::vector<int32_t>* out) {
    out->clear();
    if (count <= 0) return true;
    if (offset < 48 || static_cast<size_t>(offset) > size || count > static_cast<int64_t>(kMaxTable) ||
        static_cast<size_t>(count) > (size - offset) / 4)
        return false;
    out->resize(static_cast<size_t>(count));
    std::memcpy(out->data(), data + offset, static_cast<size_t>(count) * 4);
    return true;
}

void Layout(const uint8_t* data, size_t size) {
    CSprLayout::SInfo info;
    int32_t* words = &info.bank;
    for (size_t i = 0; i < 8; ++i) words[i] = Word(data, size, i);
    CSprLayout layout;
    if (layout.Load(info) == 1) {
        if (!layout.GetPlayer() || !layout.GetScene()) std::abort();
        for (int f = 0; f < 3; ++f) layout.GetPlayer()->Update(4.0f);
        xgMatrix m;
        layout.GetPlayer()->GetNodeWorldMatrix(&m, 0);
    } else if (layout.GetPlayer() || layout.GetScene() || layout.GetTexList()) {
        std::abort();
    }
}

// Builds the set the record describes; false when the record cannot hold
// its tables. The priority table holds exactly the ints the description's
// items index.
bool Set(const uint8_t* data, size_t size, CSprLayoutSet* set) {
    CSprLayoutSet::SInfo info{};
    info.bank = Word(data, size, 0);
    info.first = Word(data, size, 1);
    info.last = Word(data, size, 2);
    info.texListItem = Word(data, size, 3);
    info.imageItem = Word(data, size, 4);
    info.animation = Word(data, size, 5);
    info.unused = Word(data, size, 6);
    info.extraCount = Word(data, size, 9);
    info.partAnimCount = Word(data, size, 11);
    static std::vector<int32_t> extras, partAnims, priorities;
    if (!Table(data, size, Word(data, size, 8), info.extraCount, &extras) ||
        !Table(data, size, Word(data, size, 10), info.partAnimCount, &partAnims))
        return false;
    int64_t needed = static_cast<int64_t>(info.last) - info.first + 1;
    for (int32_t item : extras) needed = std::max<int64_t>(needed, static_cast<int64_t>(item) - info.first + 1);
    if (needed > static_cast<int64_t>(kMaxTable)) return false;
    if (!Table(data, size, Word(data, size, 7), needed, &priorities)) {
        // A record without its table: the table of the right length, zero.
        priorities.assign(needed > 0 ? static_cast<size_t>(needed) : 1, 0);
    }
    info.priorities = priorities.data();
    info.extraItems = extras.empty() ? nullptr : extras.data();
    info.partAnimItems = partAnims.empty() ? nullptr : partAnims.data();
    if (set->Load(info) != 1) {
        if (set->GetCount() != 0 || set->GetEntries()) std::abort();
        return false;
    }
    if (set->GetCount() != set->GetRangeCount() + info.extraCount) std::abort();
    for (int32_t i = 0; i < set->GetCount(); ++i) {
        if (!set->GetPlayer(i) || !set->GetEntry(i)->scene) std::abort();
    }
    return true;
}

void Sequence(const uint8_t* data, size_t size) {
    CSprLayoutSet set;
    const int32_t priorities[12] = {};
    if (set.Load(CSprLayoutSet::SInfo{kBank, 0, 11, g_Desc.texListItem, g_Desc.imageItem, 0, -1, priorities, nullptr, 0,
                                      nullptr, 0}) != 1)
        std::abort();
    std::vector<TLayoutSeq::SStep> steps(std::min<size_t>(size / 12, 64));
    if (!steps.empty()) std::memcpy(steps.data(), data, steps.size() * 12);
    CGameTaskSystem system;
    ApTask* root = new CGameTask(&system);
    TLayoutSeq* seq = TLayoutSeq::Create(root, set.GetEntries(), steps.data(), static_cast<int32_t>(steps.size()),
                                         size % 2, set.GetCount());
    for (int f = 0; f < 40; ++f) {
        system.ExecPrepare();
        system.ExecMain();
        system.ExecDraw();
        system.ExecFinish();
        system.Reap();
        if (seq && seq->GetCurrent() > seq->GetStepCount()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    if (size < 1) return 0;
    switch (data[0] % 3) {
        case 0:
            Layout(data + 1, size - 1);
            break;
        case 1: {
            CSprLayoutSet set;
            Set(data + 1, size - 1, &set);
            break;
        }
        default:
            Sequence(data + 1, size - 1);
            break;
    }
    return 0;
}
