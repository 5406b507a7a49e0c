/*
 * Loads an effect from an ABDA and an ABRS block, binds the bank resources that it names by
 * virtual id, and plays it as one track per effect. Load finds the two blocks in a bank and passes
 * them to LoadBlocks, which copies them, builds the data bank on the copies, resolves the virtual
 * ids and only then starts tracks. The per-frame calls do nothing until a load has succeeded with
 * track creation on. Unload takes everything down again; it opens each LoadBlocks and closes the
 * holder's life. The cache at the end shares holders between users by counting uses.
 */
#include "game/effect/avp_diamante.h"

#include <cstring>
#include <vector>

#include "effect/vq_data.h"
#include "effect/vq_data_bank.h"
#include "effect/vq_track.h"
#include "framework/ko_heap.h"
#include "framework/ko_print.h"
#include "game/effect/effect_glue.h"
#include "game/bank/data_bank.h"
#include "game/bank/job_que.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_chunk.h"
#include "graphics/xg_model.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_texture_system.h"
#include "scene/scn_holder.h"
#include "graphics/scn_util.h"

namespace {

// The first character lands in the highest byte, so Tag("NLOB") is 0x4E4C4F42.
constexpr uint32_t Tag(const char* t) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}
// Indexed by the kind part of a virtual id. Unload compares against entries 2 and 3 to choose its
// cast, so the order here must match the switch in SolveVirtualResource.
const uint32_t kKindTags[4] = {Tag("NLOB"), Tag("NLTL"), Tag("NLMO"), Tag("NLCA")};

// One list of the category table: its length and first entry; the rest
// follow in the same form (number and entry counting up in the same bank).
struct ListSpec {
    // With {80, 1, 161, 63}, number 1 is entry 63 of bank 161 and number 80 is entry 63 + 79 =
    // 142.
    int32_t length, number, bank, entry;
};
struct CategorySpec {
    int32_t category;
    // Indexed by kind, in the order of kKindTags. A list of length 0 means the category has
    // nothing of that kind.
    ListSpec lists[4];
};
// The row index is shared with Table::lists, and the row count 15 is repeated in the loops below,
// so a new row has to be added in all these places. Each category may appear once only, because
// the lookup stops at the first matching row.
const CategorySpec kCategories[15] = {
    {10, {{80, 1, 161, 63}, {39, 501, 107, 16}, {1, 0, 161, 89}, {0, 0, 0, 0}}},
    {20, {{87, 1, 161, 63}, {47, 501, 109, 14}, {1, 0, 161, 89}, {0, 0, 0, 0}}},
    {21, {{1, 0, 107, 3}, {1, 0, 107, 12}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {22, {{1, 0, 112, 6}, {1, 0, 112, 18}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {28, {{19, 0, 475, 99}, {19, 0, 475, 266}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {29, {{16, 801, 144, 9}, {16, 801, 144, 20}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {30, {{3, 1, 161, 60}, {3, 1, 161, 118}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {50, {{14, 100, 466, 5}, {14, 100, 466, 11}, {4, 1, 188, 17}, {9, 1, 188, 10}}},
    {60, {{14, 100, 466, 5}, {14, 100, 466, 11}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {61, {{25, 40, 123, 0}, {25, 40, 123, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {70, {{0, 0, 0, 0}, {5, 100, 27, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {71, {{0, 0, 0, 0}, {25, 100, 25, 24}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {72, {{0, 0, 0, 0}, {19, 100, 33, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {73, {{0, 0, 0, 0}, {6, 102, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    {75, {{0, 0, 0, 0}, {28, 100, 2, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
};

struct Table {
    std::vector<CAvpDiamante::TableEntry> lists[15][4];
    int32_t size = 0;
};

// Built on the first call and constant from then on. FindTableEntry hands out pointers into these
// vectors, which stay valid only because nothing is added later.
const Table& GetTable() {
    static const Table table = [] {
        Table t;
        for (int32_t r = 0; r < 15; ++r) {
            for (int32_t k = 0; k < 4; ++k) {
                const ListSpec& s = kCategories[r].lists[k];
                const int32_t c = kCategories[r].category;
                for (int32_t i = 0; i < s.length; ++i) {
                    int32_t number = s.number + i;
                    // The character texture sets: 13 numbers from 501, 601,
                    // 701 (and 901 in category 20).
                    if ((c == 10 || c == 20) && k == 1)
                        number = (i < 39 ? 501 + (i / 13) * 100 + i % 13 : 901 + i - 39);
                    // The bank entries run on without a gap even where the numbers jump: in
                    // category 10, i = 13 gives number 601 at entry 16 + 13 = 29; in category 20,
                    // i = 39 gives number 901 at entry 14 + 39 = 53.
                    t.lists[r][k].push_back({number, s.bank, s.entry + i});
                }
                t.size += s.length;
            }
        }
        return t;
    }();
    return table;
}

// A texture holder over a bank's texture list, which it only borrows.
class BorrowedTextureHolder : public ScnDdsHolder {
public:
    // The list must outlive this holder. Width and height are set to 64 whatever the textures in
    // the list measure.
    void Borrow(XggldTexList* list) {
        m_List = list;
        m_Width = m_Height = 64;
    }
    // Runs before the base destructor, which therefore finds no list and cannot touch the one that
    // belongs to the bank.
    ~BorrowedTextureHolder() override { m_List = nullptr; }
    void Retag(const char* tag) { SetTag(tag); }
};

// A holder class with its tag settable from here.
template <class H>
struct Tagged : H {
    using H::H;
    void Retag(const char* tag) { this->SetTag(tag); }
};

// Readable length of an effect block (header + body) within size bytes; 0
// when it does not fit.
size_t BlockLength(const void* block, size_t size) {
    // The two lengths lie in bytes 4 to 11, so fewer than 12 bytes cannot be read.
    if (!block || size < 12) return 0;
    uint32_t body, header;
    std::memcpy(&body, static_cast<const uint8_t*>(block) + 4, 4);
    std::memcpy(&header, static_cast<const uint8_t*>(block) + 8, 4);
    // Summed in 64 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits and pass as a short
    // block.
    const uint64_t length = uint64_t(body) + header;
    return length <= size && length >= 12 ? static_cast<size_t>(length) : 0;
}

// RequestBank and Unload both pass this constant, so that each release carries the same requester
// name as its request.
constexpr const char* kRequester = "void CAvpDiamante::SolveVirtualResource(signed int)";

}  // namespace

// Scans the one row of the category and, in it, the list of the kind. The returned entry belongs
// to the static table and must not be freed.
const CAvpDiamante::TableEntry* CAvpDiamante::FindTableEntry(int32_t category, int32_t kind, int32_t number) {
    if (kind < 0 || kind > 3) return nullptr;
    for (int32_t r = 0; r < 15; ++r) {
        if (kCategories[r].category != category) continue;
        for (const TableEntry& e : GetTable().lists[r][kind])
            if (e.number == number) return &e;
        // No later row can have this category, so a missing number ends the search.
        return nullptr;
    }
    return nullptr;
}

int32_t CAvpDiamante::GetTableSize() { return GetTable().size; }

CAvpDiamante::CAvpDiamante(int32_t createTracks)
    : m_Registry(CEffectModuleRegistry::Get()), m_CreateTracks(createTracks) {
    // An empty slot thus reports NLOB, and Unload does not reset the kinds; whether a slot is in
    // use shows in its object, not in its kind.
    for (uint32_t& k : m_Kinds) k = kKindTags[0];
}

CAvpDiamante::~CAvpDiamante() { Unload(); }

int32_t CAvpDiamante::GetSlotCount() const {
    int32_t n = 0;
    for (ScnDataHolder* o : m_Objects) n += o != nullptr;
    return n;
}

// The bank must already be loaded, as nothing here requests it. Its data is needed only during the
// call, because LoadBlocks works on copies.
int32_t CAvpDiamante::Load(int32_t bank, int32_t abdaEntry, int32_t abrsEntry, int32_t variant) {
    XgHandle* a = CDataBank::GetEntry(bank, abdaEntry);
    XgHandle* r = CDataBank::GetEntry(bank, abrsEntry);
    if (!CBankData::GetData(a) || !CBankData::GetData(r)) {
        scnPrintWarning("[Vqk][Err]CAvpDiamante::Load: bank %d has no effect data in entries %d and %d\n", bank,
                        abdaEntry, abrsEntry);
        // A failed load does not keep the earlier effect: the holder ends up empty.
        Unload();
        return 0;
    }
    const int32_t done = LoadBlocks(CBankData::GetData(a), CBankData::GetDataSize(a), CBankData::GetData(r),
                                    CBankData::GetDataSize(r), variant);
    return done;
}

int32_t CAvpDiamante::LoadBlocks(const void* abda, size_t abdaSize, const void* abrs, size_t abrsSize,
                                 int32_t variant) {
    // Everything from an earlier load goes first, so a refusal further down also leaves the holder
    // empty.
    Unload();
    // The copies take the blocks' own lengths, bounded by what the entries hold.
    const size_t abdaLength = BlockLength(abda, abdaSize);
    const size_t abrsLength = BlockLength(abrs, abrsSize);
    if (!abdaLength || !abrsLength) {
        scnPrintWarning("[Vqk][Err]CAvpDiamante: effect block length outside its entry\n");
        return 0;
    }
    m_AbdaCopy = KoHeapAllocAlign(abdaLength, 64, 0);
    m_AbrsCopy = KoHeapAllocAlign(abrsLength, 64, 0);
    // If only one of the two allocations succeeded, Unload frees that one.
    if (!m_AbdaCopy || !m_AbrsCopy) {
        Unload();
        return 0;
    }
    std::memcpy(m_AbdaCopy, abda, abdaLength);
    std::memcpy(m_AbrsCopy, abrs, abrsLength);
    m_EffectData = m_AbdaCopy;
    // The data bank is built on the copy and not on the caller's block, so the copies have to live
    // as long as it does.
    m_DataBank = new VqDataBank(m_AbdaCopy, abdaLength, -1, -1);
    if (m_DataBank) m_DataBank->BindResources(m_AbrsCopy, abrsLength);
    // Has to come before the tracks, since NewTrack starts a track on the data bank at once.
    SolveVirtualResource(variant);
    // Without track creation the load still succeeds and the resources are bound, but m_Count
    // stays 0 and IsFinished answers 1.
    if (m_CreateTracks && m_DataBank) {
        m_Count = m_DataBank->GetEffectCount();
        if (m_Count) {
            m_Tracks = static_cast<VqTrack**>(VqHeapAlloc(sizeof(VqTrack*) * m_Count));
            // With the count at 0, no loop over the tracks touches the null array. The load still
            // answers 1.
            if (!m_Tracks) m_Count = 0;
        }
        for (uint32_t i = 0; i < m_Count; ++i) m_Tracks[i] = NewTrack(i);
    }
    m_Loaded = 1;
    m_RenewCount = 0;
    return 1;
}

// Track i plays effect i of the data bank. The caller owns the result and must follow up with
// GiveCallback, because a new track has not been given the stored callback.
VqTrack* CAvpDiamante::NewTrack(uint32_t i) {
    VqTrack* track = new VqTrack(1.0f);
    if (track) track->Start(m_DataBank, static_cast<int32_t>(i), nullptr, m_Registry);
    return track;
}

// Keeps each bank once in m_Requested, so that Unload can release exactly what was requested.
void CAvpDiamante::RequestBank(int32_t bank) {
    for (int32_t i = 0; i < m_RequestCount; ++i)
        if (m_Requested[i] == bank) return;
    if (m_RequestCount >= kSlots) return;
    // The holder's own reference keeps the bank while it binds from it.
    CDataBank::Request(kRequester, bank);
    m_Requested[m_RequestCount++] = bank;
    // The caller looks up an entry of the bank right after this returns, so a bank that is not
    // loaded yet cannot be left waiting in the queue.
    if (!CDataBank::IsLoaded(bank)) CJobQue::Flush();
}

// Walks the data bank's items and binds a game resource to each one still without an object. Id
// 10010501 splits into category 10, kind 1 and number 501, which the table places in bank 107,
// entry 16.
void CAvpDiamante::SolveVirtualResource(int32_t variant) {
    if (!m_DataBank) return;
    int32_t slot = 0;
    const uint32_t items = m_DataBank->GetItemCount();
    for (uint32_t l = 0; l < items; ++l) {
        const int32_t id = m_DataBank->GetItemId(static_cast<int32_t>(l));
        // Negative ids are not virtual ids, and an item that already has its object keeps it.
        if (id < 0 || m_DataBank->GetItem(static_cast<int32_t>(l))) continue;
        int32_t category = id / 1000000;
        const int32_t kind = (id % 1000000) / 10000;
        const int32_t number = id % 10000;
        // The variant moves its own texture numbers from category 10 to 20. With variant 3, number
        // 504 comes from bank 109, entry 14 + 3 = 17, instead of bank 107, entry 19; the other
        // numbers stay in category 10. A negative variant changes nothing.
        if (variant >= 0 && category == 10 &&
            (number == variant + 501 || number == variant + 601 || number == variant + 701 || number == variant + 901))
            category = 20;
        const TableEntry* e = FindTableEntry(category, kind, number);
        // An id that the table does not know stays unbound and takes no slot.
        if (!e) continue;
        // All slots are taken; the remaining items stay unbound.
        if (slot >= kSlots) break;
        RequestBank(e->bank);
        XgHandle* entry = CDataBank::GetEntry(e->bank, e->entry);
        ScnDataHolder* object = nullptr;
        switch (kind) {
            case 0: {
                // The model object's first words: the model data, its
                // material list ("NLMT") and its texture list ("NLTL").
                auto* model = dynamic_cast<XgModel*>(entry);
                const XgModelObject* data = model ? model->GetModelObject() : nullptr;
                // A missing entry, or one of another class, still binds a holder here, only
                // without a model loaded. Motions and cameras are treated the same way; a texture
                // is skipped instead.
                auto* holder = new ScnModelHolder();
                if (holder && data && data->modelData)
                    holder->LoadFromModel(data->modelData, data->morphTargets, data->texListChunk);
                object = holder;
                break;
            }
            case 1: {
                auto* texture = dynamic_cast<XgTexture*>(entry);
                if (!texture) {
                    KoPrintWarning(
                        "!\n!\n[CAvpDiamante::SolveVirtualResource] No Texture "
                        "(bank:%d)(data:%d)(resourceID:%d)!\n!\n!",
                        e->bank, e->entry, kind);
                    continue;
                }
                // The list has to be brought up to date before Borrow takes its pointer: pending
                // uploads first, then the refresh that reads their outcome.
                if (!texture->listComplete) {
                    xgTextureSystemFlushUploads();
                    xgTextureListRefresh(texture);
                }
                auto* holder = new BorrowedTextureHolder();
                if (holder) {
                    holder->Borrow(reinterpret_cast<XggldTexList*>(texture->list));
                    // VqTextureReplace accepts a resource as its source only when it carries this
                    // tag.
                    holder->Retag("TEX ");
                }
                object = holder;
                break;
            }
            case 2: {
                auto* motion = dynamic_cast<XgMotion*>(entry);
                auto* holder = new Tagged<ScnMotionHolder>(0);
                if (holder) {
                    // The payload remains the bank's property, which is why Unload clears this
                    // pointer before deleting the holder.
                    holder->m_Motion = motion ? motion->GetPayload() : nullptr;
                    holder->Retag("NXMO");
                }
                object = holder;
                break;
            }
            // Only kind 3 arrives here, because FindTableEntry answers null for kinds above 3.
            default: {
                // The header is the entry's "NLCA" record {camera type,
                // parameters}: without it the motion moves no camera.
                auto* camera = dynamic_cast<XgCameraMotion*>(entry);
                auto* holder = new Tagged<ScnCameraHolder>();
                if (holder) {
                    holder->SetCamera(camera ? const_cast<XggldCameraMotion*>(xgCameraMotionGetData(camera)) : nullptr,
                                      camera && camera->m_Pair ? camera->m_Pair->object : nullptr);
                    holder->Retag("NXMC");
                }
                object = holder;
                break;
            }
        }
        if (!object) continue;
        // Must be stored together with the object: Unload relies on it to cast to the right holder
        // class.
        m_Kinds[slot] = kKindTags[kind];
        m_Objects[slot] = object;
        // Bound under the id as the effect data has it. A category changed by the variant matters
        // for the table lookup only.
        m_DataBank->SetItemById(object, id, 0);
        ++slot;
    }
}

// The order matters: tracks go before the data bank they were started on, the data bank before the
// copies it was built on, and the bank requests last, because the objects borrow from those banks.
// Calling it on an empty holder does nothing harmful, as each member is reset after its release.
void CAvpDiamante::Unload() {
    for (int32_t i = 0; i < kSlots; ++i) {
        ScnDataHolder* o = m_Objects[i];
        if (!o) continue;
        // The bank data the objects borrow stays with the banks.
        if (m_Kinds[i] == kKindTags[3])
            static_cast<ScnCameraHolder*>(o)->m_Motion = nullptr;
        else if (m_Kinds[i] == kKindTags[2])
            static_cast<ScnMotionHolder*>(o)->m_Motion = nullptr;
        delete o;
        m_Objects[i] = nullptr;
    }
    if (m_Tracks) {
        for (uint32_t i = 0; i < m_Count; ++i) delete m_Tracks[i];
        VqHeapFree(m_Tracks);
    }
    m_Tracks = nullptr;
    m_Count = 0;
    delete m_DataBank;
    m_DataBank = nullptr;
    m_EffectData = nullptr;
    m_Loaded = 0;
    // The callback does not survive a reload; SetKeyCallback has to be called again after each
    // load.
    m_Callback = nullptr;
    if (m_AbdaCopy) KoHeapFree(m_AbdaCopy, 0);
    if (m_AbrsCopy) KoHeapFree(m_AbrsCopy, 0);
    m_AbdaCopy = m_AbrsCopy = nullptr;
    for (int32_t i = 0; i < m_RequestCount; ++i) CDataBank::Release(kRequester, m_Requested[i]);
    m_RequestCount = 0;
}

// Gives the stored callback to every track, including those that already have it, so it can be
// called after any track was replaced.
void CAvpDiamante::GiveCallback() {
    if (!m_Callback) return;
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Tracks[i]) m_Tracks[i]->SetKeyCallback(m_Callback);
}

void CAvpDiamante::Advance() { AdvanceBy(1.0f); }

// With the loop flag set, a track that has ended is replaced first and the new one advances by
// delta in the same call, so the repeat starts without an idle step.
void CAvpDiamante::AdvanceBy(float delta) {
    if (!m_Loaded || !m_CreateTracks) return;
    for (uint32_t i = 0; i < m_Count; ++i) {
        if (m_Loop && m_Tracks[i] && m_Tracks[i]->IsFinished() == 1) {
            delete m_Tracks[i];
            m_Tracks[i] = NewTrack(i);
            // Counts each replaced track, whereas RestartAll adds 1 for all tracks together.
            ++m_RenewCount;
            GiveCallback();
        }
        if (m_Tracks[i]) m_Tracks[i]->Advance(delta);
    }
}

void CAvpDiamante::Update() {
    if (!m_Loaded || !m_CreateTracks) return;
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Tracks[i]) m_Tracks[i]->Update();
}

void CAvpDiamante::Draw() {
    if (!m_Loaded || !m_CreateTracks) return;
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Tracks[i]) VqTrack::QueueDraw(m_Tracks[i]);
}

// Starts every track afresh, finished or not, and whatever the loop flag says.
void CAvpDiamante::RestartAll() {
    if (!m_Loaded || !m_CreateTracks) return;
    for (uint32_t i = 0; i < m_Count; ++i) {
        delete m_Tracks[i];
        m_Tracks[i] = NewTrack(i);
    }
    ++m_RenewCount;
    GiveCallback();
}

// Takes 16 floats and writes them into the tracks that exist now. The holder keeps no copy, so a
// track renewed later does not get the matrix from here; a change in GetRenewCount tells the
// caller when to set it again.
void CAvpDiamante::SetMatrix(const float* matrix) {
    if (!m_Loaded || !m_CreateTracks) return;
    for (uint32_t i = 0; i < m_Count; ++i) {
        if (!m_Tracks[i]) continue;
        std::memcpy(m_Tracks[i]->GetContext()->matrix, matrix, sizeof(float) * 16);
        m_Tracks[i]->SetStartParam(nullptr);
    }
}

// Ignored before a successful load, so the call belongs after Load.
void CAvpDiamante::SetKeyCallback(VqKeyCallback callback) {
    if (!m_Loaded || !m_CreateTracks) return;
    m_Callback = callback;
    GiveCallback();
}

// A holder with nothing to play counts as finished, so a caller waiting for the end does not wait
// forever. With the loop flag set, the next AdvanceBy renews ended tracks and the answer can turn
// back to 0.
int32_t CAvpDiamante::IsFinished() {
    if (!m_Loaded || !m_CreateTracks) return 1;
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Tracks[i] && m_Tracks[i]->IsFinished() != 1) return 0;
    return 1;
}

// ---------------------------------------------------------------------------
// CAvpDiamanteCache

namespace {
// A null holder marks a free entry; uses counts the Add calls not yet matched by Release.
struct CacheEntry {
    CAvpDiamante* holder;
    int32_t bank;
    int32_t item;
    int32_t uses;
};
CacheEntry* g_Cache = nullptr;
}  // namespace

namespace CAvpDiamanteCache {

void Create() {
    delete[] g_Cache;
    g_Cache = new CacheEntry[kEntries];
    for (int32_t i = 0; i < kEntries; ++i) g_Cache[i] = {nullptr, -1, -1, 0};
}

// Frees the array but not the holders it points to, so ReleaseAll has to run first.
void Destroy() {
    delete[] g_Cache;
    g_Cache = nullptr;
}

bool Exists() { return g_Cache != nullptr; }

// Item -1 matches any item and gives the bank's first entry in the array. The use count is not
// raised, so the pointer is good only while some Add is still unmatched.
CAvpDiamante* Find(int32_t bank, int32_t item) {
    if (!g_Cache) return nullptr;
    for (int32_t i = 0; i < kEntries; ++i)
        if (g_Cache[i].holder && g_Cache[i].bank == bank && (item == -1 || g_Cache[i].item == item))
            return g_Cache[i].holder;
    return nullptr;
}

// All entries are searched for the pair before a free one is taken, so a repeated Add only raises
// the count and loads nothing. The pair alone is the key: resourceEntry matters on the first Add
// only. With all 32 entries in use, nothing is added.
void Add(int32_t bank, int32_t item, int32_t resourceEntry) {
    if (!g_Cache || bank < 0) return;
    for (int32_t i = 0; i < kEntries; ++i) {
        if (g_Cache[i].holder && g_Cache[i].bank == bank && g_Cache[i].item == item) {
            ++g_Cache[i].uses;
            return;
        }
    }
    for (int32_t i = 0; i < kEntries; ++i) {
        if (g_Cache[i].holder) continue;
        auto* holder = new CAvpDiamante(1);
        // Shared holders play once; AdvanceBy does not renew their tracks.
        holder->SetLoop(0);
        holder->Load(bank, item, resourceEntry, -1);
        g_Cache[i] = {holder, bank, item, 1};
        return;
    }
}

void Release(int32_t bank, int32_t item) {
    if (!g_Cache || bank < 0) return;
    for (int32_t i = 0; i < kEntries; ++i) {
        CacheEntry& e = g_Cache[i];
        if (!e.holder || e.bank != bank || e.item != item) continue;
        // Compares the count before the decrement: 2 becomes 1 and the holder stays, 1 becomes 0
        // and it is deleted.
        if (e.uses-- <= 1) {
            delete e.holder;
            e = {nullptr, -1, -1, 0};
        }
        return;
    }
}

// Deletes every holder whatever its use count, so pointers from Find are invalid afterwards. The
// array itself stays and can be filled again.
void ReleaseAll() {
    if (!g_Cache) return;
    for (int32_t i = 0; i < kEntries; ++i) {
        CacheEntry& e = g_Cache[i];
        if (e.bank < 0) continue;
        delete e.holder;
        e.holder = nullptr;
        e.bank = e.item = -1;
    }
}

int32_t GetUseCount(int32_t bank, int32_t item) {
    if (!g_Cache) return 0;
    for (int32_t i = 0; i < kEntries; ++i)
        if (g_Cache[i].holder && g_Cache[i].bank == bank && g_Cache[i].item == item) return g_Cache[i].uses;
    return 0;
}

}  // namespace CAvpDiamanteCache
