// Texture animation: flip-books of resources, textures and cells ("MTLA",
// "MTSA", "MTPA"), a cell range of one texture ("MTPE"), a texture range
// across resources ("MTAE") and a texture selection ("MTXS"). Each failing
// check sets the error flag and the module stays silent; a finished
// sequence does nothing more.
#include "effect/vq_data_bank.h"
#include "effect/vq_modules_transform.h"
#include "effect/vq_modules_util.h"
#include "effect/vq_param_list.h"
#include "scene/scn_holder.h"
#include "graphics/scn_node.h"
#include "graphics/scn_util.h"

namespace {

using namespace vqmod;
using vqparam::F;
using vqparam::I;
using vqparam::U;
constexpr uint16_t kFailed = VQ_FLAG_ERROR;

// Offsets in the flip-books' blocks (the resource flip-book has no random
// start word) and in their keys: resource keys end after the resource,
// texture keys after the texture, cell keys after the cell.
enum : uint32_t {
    kFlipKeys = 0x00,
    kFlipLoop = 0x04,
    kFlipRandomStart = 0x08,
    kResourceFlipBlockSize = 0x08,
    kFlipBlockSize = 0x0C,
};
enum : uint32_t {
    kKeyDuration = 0x00,
    kKeyResource = 0x04,
    kResourceKeySize = 0x08,
    kKeyTexture = 0x08,
    kTextureKeySize = 0x0C,
    kKeyColumns = 0x0C,
    kKeyRows = 0x10,  // 0: as many as the columns
    kKeyCell = 0x14,
    kCellKeySize = 0x18,
};

// Offsets in the cell range's block.
enum : uint32_t {
    kCellDuration = 0x00,
    kCellColumns = 0x04,
    kCellRows = 0x08,  // 0: as many as the columns
    kCellResource = 0x0C,
    kCellTexture = 0x10,
    kCellFirst = 0x14,
    kCellLast = 0x18,
    kCellLoop = 0x1C,
    kCellOrder = 0x20,
    kCellRandomStart = 0x24,
    kCellBlockSize = 0x28,
};

// Offsets in the texture range's block.
enum : uint32_t {
    kRangeDuration = 0x00,
    kRangeFirstResource = 0x04,
    kRangeFirstTexture = 0x08,
    kRangeLastResource = 0x0C,
    kRangeLastTexture = 0x10,
    kRangeLoop = 0x14,
    kRangeRandomStart = 0x18,
    kRangeBlockSize = 0x1C,
};

// Offsets in the texture select's block.
enum : uint32_t {
    kSelectResource = 0x00,  // the fixed index, or the largest index drawn
    kSelectRandomResource = 0x04,
    kSelectTexture = 0x08,
    kSelectRandomTexture = 0x0C,
    kSelectBlockSize = 0x10,
};

// The guard keeps a zero or negative n from turning into a huge unsigned range; such an n gives 0
// without a draw. For larger n the callers count on a result from 0 to n - 1.
int32_t RandomInt(int32_t n) { return n >= 1 ? int32_t(scnRandomInt(uint32_t(n))) : 0; }

// Widest and tallest cell grid a cell range takes.
constexpr int32_t kMaxGridSide = 4096;

// Cell n of a grid of c columns and r rows: umin, vmin, umax, vmax.
void CellRect(float* rect, int32_t n, int32_t c, int32_t r) {
    // Cells are counted along a row first, so c and r must be at least 1; both callers see to
    // that. In a grid of 4 columns and 2 rows, cell 5 is column 1 of row 1 and gives 0.25, 0.5,
    // 0.5, 1.0.
    const int32_t column = n % c, row = n / c;
    rect[0] = float(column) * (1.0f / float(c));
    rect[1] = float(row) * (1.0f / float(r));
    rect[2] = float(column + 1) * (1.0f / float(c));
    rect[3] = float(row + 1) * (1.0f / float(r));
}

// One class serves three module types, told apart by m_Type: 255 shows resources, 250 textures and
// 251 cells. Show puts the current key on the node and Update walks the index. Time is spent one
// call late: Update first uses up m_Pending, left by Begin or the Update before, and then stores
// its own step there. With durations of 2, a local time of 0 and steps of 1, the second key
// appears in the third Update.
class VqFlipBook : public VqModule {
public:
    static constexpr uint32_t kMaxKeys = 256;

    VqFlipBook(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, uint32_t type)
        : VqModule(c, o, out), m_Type(type) {
        // The longer keys add fields behind those of the shorter ones, so the duration and the
        // resource sit at the same offsets in the three layouts. A size that doesn't match the
        // type would make the list step through the keys wrongly.
        const size_t keySize = type == 255 ? kResourceKeySize : type == 250 ? kTextureKeySize : kCellKeySize;
        const uint8_t* p = GetParams(type == 255 ? kResourceFlipBlockSize : kFlipBlockSize);
        if (p == nullptr) {
            SetFlag(kFailed);
            return;
        }
        const uint8_t* records[kMaxKeys];
        if (!ReadList(m_Bank, U(p, kFlipKeys), keySize, records, &m_Count, kMaxKeys) || m_Count == 0) {
            SetFlag(kFailed);
            return;
        }
        // Only the pointers move from the stack array to the heap. The key bytes are not copied
        // here, so the data they lie in must outlive the module.
        m_Keys = static_cast<const uint8_t**>(VqHeapAlloc(sizeof(uint8_t*) * m_Count));
        if (m_Keys == nullptr) {
            SetFlag(kFailed);
            return;
        }
        for (uint32_t i = 0; i < m_Count; ++i) m_Keys[i] = records[i];
        m_Loop = U(p, kFlipLoop) != 0;
        // The resource block ends at 0x08, just where the random start word would be, so type 255
        // must not read it. The draw happens once, at construction, and Begin starts from the
        // index it left.
        if (type != 255 && U(p, kFlipRandomStart) == 1) m_Index = RandomInt(int32_t(m_Count));
    }
    ~VqFlipBook() override { VqHeapFree(m_Keys); }

    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        Show();
        // Local time that has already passed counts as time owed, so a late start catches up in
        // the first Update. With durations of 2 and a local time of 5, that Update moves two keys
        // on and takes the last 1 off the third key.
        m_Pending = GetLocalTime();
    }

    void Update(float*, float step) override {
        if (HasFlag(kFailed) || m_Finished) return;
        const int32_t start = m_Index;
        bool shown = false;
        uint32_t advances = 0;
        // Equality counts as elapsed, so a key of duration 0 is passed at once even with nothing
        // pending. What is left over goes on to the next key, which lets a long step skip keys
        // without losing time.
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
            // Show must stand on the left: with the operands swapped, a true shown would skip the
            // call and the new key would not reach the node.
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
        // The cell type sends its rectangle from here and not from Show. After Begin the node has
        // the texture, but the cell follows with the first Update.
        if (m_Type == 251 && m_Output->node != nullptr)
            m_Output->node->SetUVRect(0, m_Rect[0], m_Rect[1], m_Rect[2], m_Rect[3]);
    }

    bool IsFinished() const { return m_Finished; }

private:
    // Shows the key at the index; true when its duration is not 0.
    bool Show() {
        const uint8_t* k = m_Keys[m_Index];
        // The new key gets its full duration; the overrun of the old one is still in m_Pending, so
        // Update's loop charges it to this key.
        m_Remaining = F(k, kKeyDuration);
        ScnDataHolder* item = GetResource(I(k, kKeyResource));
        if (item == nullptr) {
            SetFlag(kFailed);
            return false;
        }
        ScnNode* node = m_Output->node;
        if (m_Type == 250) {
            const int32_t texture = I(k, kKeyTexture);
            if (texture < 0 || uint32_t(texture) >= item->GetItemCount()) {
                SetFlag(kFailed);
                return false;
            }
            if (node != nullptr) {
                node->Attach(item);
                node->SetTextureIndex(texture);
            }
        } else if (m_Type == 251) {
            const int32_t columns = I(k, kKeyColumns);
            int32_t rows = I(k, kKeyRows);
            if (rows == 0) rows = columns;
            // A grid without cells has no rectangle.
            if (columns < 1 || rows < 1) {
                SetFlag(kFailed);
                return false;
            }
            if (node != nullptr) {
                node->SetTextureIndex(I(k, kKeyTexture));
                node->Attach(item);
            }
            CellRect(m_Rect, I(k, kKeyCell), columns, rows);
        } else if (node != nullptr) {
            node->Attach(item);
        }
        ClearFlag(kFailed);
        // Only Update uses this result, to notice a full round of keys without any duration; Begin
        // ignores it.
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

// Plays the cells from m_First to m_Last, both included, with one duration for each. The
// constructor turns the order and the two ends into m_Code, which Advance follows. Update moves
// the cell and computes m_Rect, and Apply hands m_Rect to the node, so a new cell shows only after
// both have run.
class VqCellRange : public VqModule {
public:
    VqCellRange(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        const uint8_t* p = GetParams(kCellBlockSize);
        if (p == nullptr) {
            SetFlag(kFailed);
            return;
        }
        m_Duration = F(p, kCellDuration);
        const int32_t columns = I(p, kCellColumns), rows = I(p, kCellRows);
        m_Columns = columns < 1 ? 1 : columns;
        // Zero rows take the column count after its own lower limit, while a negative count
        // becomes 1. So 4 columns and 0 rows make 16 cells, and 4 columns and -2 rows make 4.
        m_Rows = rows == 0 ? m_Columns : rows < 1 ? 1 : rows;
        // A grid past 4096 cells either way is refused below; no product for it.
        m_CellCount = m_Columns <= kMaxGridSide && m_Rows <= kMaxGridSide ? m_Columns * m_Rows : 0;
        const uint32_t resource = U(p, kCellResource);
        m_Texture = I(p, kCellTexture);
        m_First = I(p, kCellFirst);
        m_Last = I(p, kCellLast);
        m_Loop = U(p, kCellLoop) != 0;
        const int32_t order = I(p, kCellOrder);
        const uint32_t count = GetResourceCount();
        // The lookup waits until the index is known to be in range, so a null m_Item stands for a
        // bad index as well as for a failed lookup.
        m_Item = count != 0 && resource < count ? GetResource(int32_t(resource)) : nullptr;
        // The null test must stay ahead of GetItemCount. A cell count of 0, left by a refused
        // grid, fails here because no m_First is below it.
        if (m_Item == nullptr || m_First < 0 || m_First >= m_CellCount || m_Last < 0 || m_Last >= m_CellCount ||
            m_Texture >= int32_t(m_Item->GetItemCount()) || m_Duration < 0.0001f) {
            SetFlag(kFailed);
            return;
        }
        // Codes 0 and 1 count up, 2 and 3 count down, and 1 and 2 run across the edge of the grid.
        // With 8 cells, order 0 from 6 to 1 is code 1 and plays 6, 7, 0, 1; order 1 from 1 to 6 is
        // code 2 and plays 1, 0, 7, 6.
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
        if (U(p, kCellRandomStart) == 1) {
            switch (m_Code) {
                case 0:
                    m_Cell = m_First + RandomInt(m_Last - m_First + 1);
                    break;
                case 3:
                    m_Cell = m_Last + RandomInt(m_First - m_Last + 1);
                    break;
                case 1:
                    // The cells from m_First to the grid's end and from 0 to m_Last count as one
                    // run. From 6 to 1 of 8 cells that is 1 + 8 - 6 + 1 = 4 cells; a draw of 3
                    // gives 9, which folds back to 1.
                    m_Cell = m_First + RandomInt(m_Last + m_CellCount - m_First + 1);
                    if (m_Cell >= m_CellCount) m_Cell -= m_CellCount;
                    break;
                case 2:
                    // Code 2 plays downwards, so the run is measured upwards from m_Last. With
                    // m_First 1 and m_Last 6 of 8 cells it again holds 4 cells: 6, 7, 0 and 1.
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
        // A late start can leave this below 0. Update then subtracts a negative value from its
        // step and so gains the missed time: with a duration of 2, a local time of 5 and a step of
        // 1, it moves two cells on.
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
            // Leaving without Show keeps m_Rect on the cell shown last, although a finished
            // sequence has already moved m_Cell one step past the range.
            if (!Advance()) return;
            Show();
        }
        m_Remaining -= x;
    }

    void AfterEnd(float*, float) override {
        if (HasFlag(kFailed) || m_Finished || HoldsAfterEnd()) return;
        // The rectangle goes back to the whole texture and the cell to m_First, so a later Begin
        // starts there without a new random draw.
        m_Rect[0] = m_Rect[1] = 0.0f;
        m_Rect[2] = m_Rect[3] = 1.0f;
        m_Cell = m_First;
    }

    void Apply(float*, float) override {
        // A finished sequence stops writing its rectangle. A single cell, code 4, is not marked as
        // finished and goes on writing.
        if (HasFlag(kFailed) || m_Finished || m_Output->node == nullptr) return;
        m_Output->node->SetUVRect(0, m_Rect[0], m_Rect[1], m_Rect[2], m_Rect[3]);
    }

    int32_t GetCell() const { return m_Cell; }

private:
    void Show() {
        // The extra 0.0001 keeps a cell through the Update in which its time is exactly used up.
        // With a duration of 2 and steps of 1, two Updates leave 0.0001 and the third moves on.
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
                // In code 1 m_Last is below m_First, so m_Last + 1 is a cell of the grid and the
                // wrap to 0 cannot jump over it. From 6 to 1, reaching cell 2 ends the run.
                end = m_Cell == m_Last + 1;
                break;
            case 2:
                if (--m_Cell < 0) m_Cell = m_CellCount - 1;
                // The mirror case: m_Last is above m_First, so m_Last - 1 is at least 0 and the
                // wrap to the top cell cannot miss it.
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

// Walks pairs of resource and texture in order, going through the rest of one resource before
// entering the next at texture 0. From (0, 2) to (2, 1) with four textures each, it shows (0, 2),
// (0, 3), the four of resource 1, then (2, 0) and (2, 1). Update moves at most one pair a call.
class VqTextureRange : public VqModule {
public:
    VqTextureRange(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        m_P = GetParams(kRangeBlockSize);
        if (m_P == nullptr) {
            SetFlag(kFailed);
            return;
        }
        m_Duration = F(m_P, kRangeDuration);
        m_FirstRes = I(m_P, kRangeFirstResource);
        m_FirstTex = I(m_P, kRangeFirstTexture);
        m_LastRes = I(m_P, kRangeLastResource);
        m_LastTex = I(m_P, kRangeLastTexture);
        m_Loop = U(m_P, kRangeLoop) != 0;
        m_Count = int32_t(GetResourceCount());
        // The two ends must be in order as pairs. The last texture may be lower than the first
        // when the resources differ, but not within one resource.
        if (m_Count <= 0 || m_FirstRes < 0 || m_FirstRes > m_LastRes || m_LastRes >= m_Count ||
            (m_FirstRes == m_LastRes && m_FirstTex > m_LastTex)) {
            SetFlag(kFailed);
            return;
        }
        m_Res = m_FirstRes;
        m_Tex = m_FirstTex;
        if (U(m_P, kRangeRandomStart) == 1) {
            m_Res = m_FirstRes == m_LastRes ? m_FirstRes : m_FirstRes + RandomInt(m_LastRes - m_FirstRes);
            // The texture draw below needs m_TexCount of the resource just chosen, so the load has
            // to come first.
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
        // The exact comparison holds for a texture whose time is still untouched, as after a Begin
        // at local time 0. That Update only takes its step off, even when the step is longer than
        // the duration.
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
            // The last resource ends at m_LastTex or at its own final texture, whichever comes
            // first.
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
        // The resource may have changed, so m_Item and m_TexCount are fetched again before Show
        // and before the next Update compares against them.
        if (!Load()) return;
        Show();
        // The whole step counts against the new texture and the old one's overrun is dropped. With
        // a duration of 2 and steps of 1, the time left goes 2, 1, 0 and then, in the third
        // Update, 2 - 1 = 1.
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
    // A failed lookup leaves m_Item null, but it also sets the flag that makes Begin and Update
    // return before they use it.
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

// Chooses a resource and a texture at Begin, so a new Begin draws again. Update puts the same
// choice on the node at each call until OnEvent replaces it.
class VqTextureSelect : public VqModule {
public:
    VqTextureSelect(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) : VqModule(c, o, out) {
        m_P = GetParams(kSelectBlockSize);
        if (m_P == nullptr) SetFlag(kFailed);
    }

    void Begin(float*, float) override {
        if (HasFlag(kFailed)) return;
        m_Count = int32_t(GetResourceCount());
        const int32_t resource = I(m_P, kSelectResource), texture = I(m_P, kSelectTexture);
        const bool randomResource = U(m_P, kSelectRandomResource) != 0;
        const bool randomTexture = U(m_P, kSelectRandomTexture) != 0;
        // A negative largest index gives a draw no range.
        if (m_Count <= 0 || (randomResource && resource < 0) || (randomTexture && texture < 0)) {
            SetFlag(kFailed);
            return;
        }
        // The word holds the largest index while the draw takes a count, hence the 1: a value of 3
        // draws from 0 to 3. The result is not fitted to m_Count; the next test refuses one beyond
        // it.
        m_Res = randomResource ? RandomInt(resource + 1) : resource;
        if (m_Res < 0 || m_Res >= m_Count || !Load()) {
            SetFlag(kFailed);
            return;
        }
        m_Tex = randomTexture ? RandomInt(texture + 1) : texture;
        if (m_Tex >= m_TexCount) SetFlag(kFailed);
    }

    void Update(float*, float) override {
        // m_Item stays null until Begin or OnEvent has loaded something, and until then there is
        // nothing to attach.
        if (HasFlag(kFailed) || m_Item == nullptr) return;
        if (ScnNode* node = m_Output->node) {
            node->Attach(m_Item);
            node->SetTextureIndex(m_Tex);
            node->Attach(m_Item);
        }
    }

    void OnEvent(int32_t a, int32_t b) override {
        // An index out of range falls back to resource 0 instead of failing. Before Begin m_Count
        // is 0, so that happens for any a.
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

VqModule* VqCreateResourceFlipBook(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    // VqFlipBook takes its key size, block size and Show branch from this number, the same one the
    // type id function returns.
    return Make<VqFlipBook>("MTLA", c, o, out, 255u);
}
uint32_t VqResourceFlipBookTypeId() { return 255; }
VqModule* VqCreateTextureFlipBook(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqFlipBook>("MTSA", c, o, out, 250u);
}
uint32_t VqTextureFlipBookTypeId() { return 250; }
VqModule* VqCreateCellFlipBook(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqFlipBook>("MTPA", c, o, out, 251u);
}
uint32_t VqCellFlipBookTypeId() { return 251; }
VqModule* VqCreateCellRange(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqCellRange>("MTPE", c, o, out);
}
uint32_t VqCellRangeTypeId() { return 254; }
VqModule* VqCreateTextureRange(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqTextureRange>("MTAE", c, o, out);
}
uint32_t VqTextureRangeTypeId() { return 253; }
VqModule* VqCreateTextureSelect(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out) {
    return Make<VqTextureSelect>("MTXS", c, o, out);
}
uint32_t VqTextureSelectTypeId() { return 256; }
