// Texture animation: flip-books of resources, textures and cells ("MTLA",
// "MTSA", "MTPA"), a cell range of one texture ("MTPE"), a texture range
// across resources ("MTAE") and a texture selection ("MTXS"). Each failing
// check sets the error flag and the module stays silent; a finished
// sequence does nothing more.
#include "effect/vq_data_bank.h"
#include "effect/vq_modules_transform.h"
#include "effect/vq_modules_util.h"
#include "scene/scn_holder.h"
#include "scene/scn_node.h"
#include "scene/scn_util.h"

namespace {

using namespace vqmod;
constexpr uint16_t kFailed = VQ_FLAG_ERROR;

int32_t RandomInt(int32_t n) { return n >= 1 ? int32_t(scnRandomInt(uint32_t(n))) : 0; }

// Cell n of a grid of c columns and r rows: umin, vmin, umax, vmax.
void CellRect(float* rect, int32_t n, int32_t c, int32_t r) {
    const int32_t column = n % c, row = n / c;
    rect[0] = float(column) * (1.0f / float(c));
    rect[1] = float(row) * (1.0f / float(r));
    rect[2] = float(column + 1) * (1.0f / float(c));
    rect[3] = float(row + 1) * (1.0f / float(r));
}

class VqFlipBook : public VqModule {
public:
    static constexpr uint32_t kMaxKeys = 256;

    VqFlipBook(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, uint32_t type)
        : VqModule(c, o, out), m_Type(type) {
        const size_t keySize = type == 255 ? 8 : type == 250 ? 12 : 24;
        const uint8_t* p = GetParams(type == 255 ? 8 : 12);
        if (p == nullptr) {
            SetFlag(kFailed);
            return;
        }
        const uint8_t* records[kMaxKeys];
        if (!ReadList(m_Bank, Rd<uint32_t>(p, 0), keySize, records, &m_Count, kMaxKeys) || m_Count == 0) {
            SetFlag(kFailed);
            return;
        }
        m_Keys = static_cast<const uint8_t**>(VqHeapAlloc(sizeof(uint8_t*) * m_Count));
        if (m_Keys == nullptr) {
            SetFlag(kFailed);
            return;
        }
        for (uint32_t i = 0; i < m_Count; ++i) m_Keys[i] = records[i];
        m_Loop = Rd<uint32_t>(p, 4) != 0;
        if (type != 255 && Rd<uint32_t>(p, 8) == 1) m_Index = RandomInt(int32_t(m_Count));
    }
    ~VqFlipBook() override { VqHeapFree(m_Keys); }

    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        Show();
        m_Pending = GetLocalTime();
    }

    void Update(float*, float step) override {
        if (HasFlag(kFailed) || m_Finished) return;
        const int32_t start = m_Index;
        bool shown = false;
        uint32_t advances = 0;
        while (m_Pending >= m_Remaining) {
            if (++advances > kMaxAdvances) {
                SetFlag(VQ_FLAG_ERROR);
                return;
            }
            int32_t next = m_Index + 1;
            if (uint32_t(next) >= m_Count) {
                if (!m_Loop) {
                    m_Finished = true;
                    return;
                }
                next = 0;
            }
            m_Pending -= m_Remaining;
            m_Index = next;
            shown = Show() || shown;
            if (HasFlag(kFailed)) return;
            // Every duration 0: stop instead of looping for ever.
            if (m_Index == start && !shown) {
                SetFlag(kFailed);
                return;
            }
        }
        m_Remaining -= m_Pending;
        m_Pending = step;
        if (m_Type == 251 && m_Output->node != nullptr)
            m_Output->node->SetUVRect(0, m_Rect[0], m_Rect[1], m_Rect[2], m_Rect[3]);
    }

    bool IsFinished() const { return m_Finished; }

private:
    // Shows the key at the index; true when its duration is not 0.
    bool Show() {
        const uint8_t* k = m_Keys[m_Index];
        m_Remaining = Rd<float>(k, 0);
        ScnDataHolder* item = GetResource(Rd<int32_t>(k, 4));
        if (item == nullptr) {
            SetFlag(kFailed);
            return false;
        }
        ScnNode* node = m_Output->node;
        if (m_Type == 250) {
            const int32_t texture = Rd<int32_t>(k, 8);
            if (texture < 0 || uint32_t(texture) >= item->GetItemCount()) {
                SetFlag(kFailed);
                return false;
            }
            if (node != nullptr) {
                node->Attach(item);
                node->SetTextureIndex(texture);
            }
        } else if (m_Type == 251) {
            const int32_t columns = Rd<int32_t>(k, 12);
            int32_t rows = Rd<int32_t>(k, 16);
            if (rows == 0) rows = columns;
            // A grid without cells has no rectangle.
            if (columns < 1 || rows < 1) {
                SetFlag(kFailed);
                return false;
            }
            if (node != nullptr) {
                node->SetTextureIndex(Rd<int32_t>(k, 8));
                node->Attach(item);
            }
            CellRect(m_Rect, Rd<int32_t>(k, 20), columns, rows);
        } else if (node != nullptr) {
            node->Attach(item);
        }
        ClearFlag(kFailed);
        return m_Remaining != 0.0f;
    }

    uint32_t m_Type;
    const uint8_t** m_Keys = nullptr;
    uint32_t m_Count = 0;
    int32_t m_Index = 0;
    float m_Remaining = 0.0f, m_Pending = 0.0f;
    float m_Rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    bool m_Loop = false, m_Finished = false;
};

class VqCellRange : public VqModule {
public:
    VqCellRange(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        const uint8_t* p = GetParams(40);
        if (p == nullptr) {
            SetFlag(kFailed);
            return;
        }
        m_Duration = Rd<float>(p, 0);
        m_Columns = Rd<int32_t>(p, 4) < 1 ? 1 : Rd<int32_t>(p, 4);
        m_Rows = Rd<int32_t>(p, 8) == 0 ? m_Columns : Rd<int32_t>(p, 8) < 1 ? 1 : Rd<int32_t>(p, 8);
        m_CellCount = m_Columns * m_Rows;
        const uint32_t resource = Rd<uint32_t>(p, 12);
        m_Texture = Rd<int32_t>(p, 16);
        m_First = Rd<int32_t>(p, 20);
        m_Last = Rd<int32_t>(p, 24);
        m_Loop = Rd<uint32_t>(p, 28) != 0;
        const int32_t order = Rd<int32_t>(p, 32);
        const uint32_t count = GetResourceCount();
        m_Item = count != 0 && resource < count ? GetResource(int32_t(resource)) : nullptr;
        if (m_Item == nullptr || m_First < 0 || m_First >= m_CellCount || m_Last < 0 || m_Last >= m_CellCount ||
            m_Texture >= int32_t(m_Item->GetItemCount()) || m_Duration < 0.0001f) {
            SetFlag(kFailed);
            return;
        }
        if (m_First == m_Last)
            m_Code = 4;
        else if (order == 0)
            m_Code = m_First < m_Last ? 0 : 1;
        else if (order == 1)
            m_Code = m_First < m_Last ? 2 : 3;
        else {
            // No direction for other orders.
            SetFlag(kFailed);
            return;
        }
        m_Cell = m_First;
        if (Rd<uint32_t>(p, 36) == 1) {
            switch (m_Code) {
                case 0:
                    m_Cell = m_First + RandomInt(m_Last - m_First + 1);
                    break;
                case 3:
                    m_Cell = m_Last + RandomInt(m_First - m_Last + 1);
                    break;
                case 1:
                    m_Cell = m_First + RandomInt(m_Last + m_CellCount - m_First + 1);
                    if (m_Cell >= m_CellCount) m_Cell -= m_CellCount;
                    break;
                case 2:
                    m_Cell = m_Last + RandomInt(m_First + m_CellCount - m_Last + 1);
                    if (m_Cell >= m_CellCount) m_Cell -= m_CellCount;
                    break;
                default:
                    break;
            }
        }
    }

    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        Show();
        m_Remaining -= GetLocalTime();
    }

    void Update(float*, float x) override {
        if (HasFlag(kFailed) || m_Finished) return;
        uint32_t advances = 0;
        while (x >= m_Remaining) {
            if (++advances > kMaxAdvances) {
                SetFlag(VQ_FLAG_ERROR);
                return;
            }
            x -= m_Remaining;
            if (!Advance()) return;
            Show();
        }
        m_Remaining -= x;
    }

    void AfterEnd(float*, float) override {
        if (HasFlag(kFailed) || m_Finished || HoldsAfterEnd()) return;
        m_Rect[0] = m_Rect[1] = 0.0f;
        m_Rect[2] = m_Rect[3] = 1.0f;
        m_Cell = m_First;
    }

    void Apply(float*, float) override {
        if (HasFlag(kFailed) || m_Finished || m_Output->node == nullptr) return;
        m_Output->node->SetUVRect(0, m_Rect[0], m_Rect[1], m_Rect[2], m_Rect[3]);
    }

    int32_t GetCell() const { return m_Cell; }

private:
    void Show() {
        m_Remaining = m_Duration + 0.0001f;
        if (ScnNode* node = m_Output->node) {
            node->Attach(m_Item);
            node->SetTextureIndex(m_Texture);
        }
        CellRect(m_Rect, m_Cell, m_Columns, m_Rows);
        ClearFlag(kFailed);
    }

    // False when the sequence stops here (finished, or code 4).
    bool Advance() {
        bool end = false;
        switch (m_Code) {
            case 0:
                ++m_Cell;
                end = m_Cell > m_Last || m_Cell >= m_CellCount;
                break;
            case 1:
                if (++m_Cell >= m_CellCount) m_Cell = 0;
                end = m_Cell == m_Last + 1;
                break;
            case 2:
                if (--m_Cell < 0) m_Cell = m_CellCount - 1;
                end = m_Cell == m_Last - 1;
                break;
            case 3:
                --m_Cell;
                end = m_Cell < m_Last;
                break;
            default:
                return false;
        }
        if (!end) return true;
        if (m_Loop) {
            m_Cell = m_First;
            return true;
        }
        m_Finished = true;
        return false;
    }

    ScnDataHolder* m_Item = nullptr;
    int32_t m_Cell = 0, m_CellCount = 1, m_Columns = 1, m_Rows = 1, m_Code = 4, m_Texture = 0;
    int32_t m_First = 0, m_Last = 0;
    float m_Duration = 0.0f, m_Remaining = 0.0f;
    float m_Rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    bool m_Loop = false, m_Finished = false;
};

class VqTextureRange : public VqModule {
public:
    VqTextureRange(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        m_P = GetParams(28);
        if (m_P == nullptr) {
            SetFlag(kFailed);
            return;
        }
        m_Duration = Rd<float>(m_P, 0);
        m_FirstRes = Rd<int32_t>(m_P, 4);
        m_FirstTex = Rd<int32_t>(m_P, 8);
        m_LastRes = Rd<int32_t>(m_P, 12);
        m_LastTex = Rd<int32_t>(m_P, 16);
        m_Loop = Rd<uint32_t>(m_P, 20) != 0;
        m_Count = int32_t(GetResourceCount());
        if (m_Count <= 0 || m_FirstRes < 0 || m_FirstRes > m_LastRes || m_LastRes >= m_Count ||
            (m_FirstRes == m_LastRes && m_FirstTex > m_LastTex)) {
            SetFlag(kFailed);
            return;
        }
        m_Res = m_FirstRes;
        m_Tex = m_FirstTex;
        if (Rd<uint32_t>(m_P, 24) == 1) {
            m_Res = m_FirstRes == m_LastRes ? m_FirstRes : m_FirstRes + RandomInt(m_LastRes - m_FirstRes);
            if (!Load()) return;
            if (m_Res == m_LastRes) {
                m_Tex = m_LastTex == 0 ? 0 : RandomInt(m_LastTex);
            } else {
                // An item without textures has nothing to draw from.
                if (m_TexCount < 1) {
                    SetFlag(kFailed);
                    return;
                }
                m_Tex = RandomInt(m_TexCount);
            }
        }
        if (!Load() || m_FirstTex >= m_TexCount || m_Duration < 0.0001f) SetFlag(kFailed);
    }

    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        Show();
        m_Remaining -= GetLocalTime();
    }

    void Update(float*, float x) override {
        if (HasFlag(kFailed) || m_Finished) return;
        if (m_Remaining >= x || m_Remaining == m_Duration) {
            m_Remaining -= x;
            return;
        }
        m_Remaining = m_Duration;
        bool end = false;
        if (m_Res < m_LastRes) {
            if (m_Tex + 1 >= m_TexCount) {
                ++m_Res;
                m_Tex = 0;
            } else {
                ++m_Tex;
            }
        } else if (m_Tex >= m_LastTex || m_Tex >= m_TexCount - 1) {
            end = true;
        } else {
            ++m_Tex;
        }
        if (end) {
            if (!m_Loop) {
                m_Finished = true;
                return;
            }
            m_Res = m_FirstRes;
            m_Tex = m_FirstTex;
        }
        if (!Load()) return;
        Show();
        m_Remaining -= x;
    }

    void AfterEnd(float*, float) override {
        if (HoldsAfterEnd()) return;
        m_Res = m_FirstRes;
        m_Tex = m_FirstTex;
    }

    int32_t GetResourceIndex() const { return m_Res; }
    int32_t GetTextureIndex() const { return m_Tex; }

private:
    bool Load() {
        m_Item = GetResource(m_Res);
        if (m_Item == nullptr) {
            SetFlag(kFailed);
            return false;
        }
        m_TexCount = int32_t(m_Item->GetItemCount());
        return true;
    }
    void Show() {
        m_Remaining = m_Duration;
        if (ScnNode* node = m_Output->node) {
            node->Attach(m_Item);
            node->SetTextureIndex(m_Tex);
            node->Attach(m_Item);
        }
    }

    const uint8_t* m_P = nullptr;
    ScnDataHolder* m_Item = nullptr;
    int32_t m_Count = 0, m_Res = 0, m_Tex = 0, m_TexCount = 0;
    int32_t m_FirstRes = 0, m_FirstTex = 0, m_LastRes = 0, m_LastTex = 0;
    float m_Duration = 0.0f, m_Remaining = 0.0f;
    bool m_Loop = false, m_Finished = false;
};

class VqTextureSelect : public VqModule {
public:
    VqTextureSelect(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        m_P = GetParams(16);
        if (m_P == nullptr) SetFlag(kFailed);
    }

    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        m_Count = int32_t(GetResourceCount());
        const int32_t resource = Rd<int32_t>(m_P, 0), texture = Rd<int32_t>(m_P, 8);
        const bool randomResource = Rd<uint32_t>(m_P, 4) != 0, randomTexture = Rd<uint32_t>(m_P, 12) != 0;
        // A negative largest index gives a draw no range.
        if (m_Count <= 0 || (randomResource && resource < 0) || (randomTexture && texture < 0)) {
            SetFlag(kFailed);
            return;
        }
        m_Res = randomResource ? RandomInt(resource + 1) : resource;
        if (m_Res < 0 || m_Res >= m_Count || !Load()) {
            SetFlag(kFailed);
            return;
        }
        m_Tex = randomTexture ? RandomInt(texture + 1) : texture;
        if (m_Tex >= m_TexCount) SetFlag(kFailed);
    }

    void Update(float*, float) override {
        if (HasFlag(kFailed) || m_Item == nullptr) return;
        if (ScnNode* node = m_Output->node) {
            node->Attach(m_Item);
            node->SetTextureIndex(m_Tex);
            node->Attach(m_Item);
        }
    }

    void OnEvent(int32_t a, int32_t b) override {
        m_Res = a >= 0 && a < m_Count ? a : 0;
        if (!Load()) return;
        m_Tex = b < m_TexCount ? b : -1;
    }

private:
    bool Load() {
        m_Item = GetResource(m_Res);
        if (m_Item == nullptr) {
            SetFlag(kFailed);
            return false;
        }
        m_TexCount = int32_t(m_Item->GetItemCount());
        return true;
    }

    const uint8_t* m_P = nullptr;
    ScnDataHolder* m_Item = nullptr;
    int32_t m_Count = 0, m_Res = 0, m_Tex = 0, m_TexCount = 0;
};

}  // namespace

VqModule* VqCreateModule255(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqFlipBook>("MTLA", c, o, out, 255u);
}
uint32_t VqModuleTypeId255() { return 255; }
VqModule* VqCreateModule250(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqFlipBook>("MTSA", c, o, out, 250u);
}
uint32_t VqModuleTypeId250() { return 250; }
VqModule* VqCreateModule251(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqFlipBook>("MTPA", c, o, out, 251u);
}
uint32_t VqModuleTypeId251() { return 251; }
VqModule* VqCreateModule254(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqCellRange>("MTPE", c, o, out);
}
uint32_t VqModuleTypeId254() { return 254; }
VqModule* VqCreateModule253(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqTextureRange>("MTAE", c, o, out);
}
uint32_t VqModuleTypeId253() { return 253; }
VqModule* VqCreateModule256(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqTextureSelect>("MTXS", c, o, out);
}
uint32_t VqModuleTypeId256() { return 256; }
