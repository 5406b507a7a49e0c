// The event overlay: rows of 2D cells, captions and a portrait over event
// scenes, driven by the event module's commands.
#include "game/event/event_overlay.h"

#include <new>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/event/event_scene.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/zp.h"
#include "game/machine/backup_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/screen_frame.h"
#include "game/sprite/scne_anim.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "graphics/xg_texture.h"
#include "graphics/xg_vector.h"
#include "media/snd_manager.h"
#include "scene/scne_data.h"

namespace {

// The one overlay, null before Create and after Destroy. The static calls test it, so without an
// overlay they do nothing or answer a default.
CEventOverlay* g_Overlay = nullptr;
EventSeHook g_SeHook = nullptr;

constexpr int32_t kPortraitBank = 162;
constexpr int32_t kPortraitTexture = 25;
constexpr int32_t kPortraitList = 19;
constexpr int32_t kPortraitPriority = 2000;
// Indexed by character, like kCharacterBanks below. The last four characters share entry 12.
constexpr int32_t kPortraitEntries[EVOVL_PORTRAITS] = {3, 2, 4, 5, 6, 7, 8, 12, 12, 12, 12};
constexpr int32_t kCharacterBanks[EVOVL_PORTRAITS] = {106, 111, 116, 122, 128, 133, 139, 148, 154, 143, 105};
// Taken off the base priority per row. Cells step down by 10, so 120 leaves each row a range of
// twelve cells that does not run into the next row's.
constexpr int32_t kRowOffsets[EVOVL_ROWS] = {0, 120, 240};
constexpr int32_t kBasePriority = 8000;
// Word 0 of a row is its bank, word 1 the texture entry, word 2 the texture list entry, and the
// words from 3 on are the cells' scene entries, negative for no cell.
constexpr int32_t kRowWords = 15;

// Captions: 9 surface rows x 9 character columns; columns 0-5 hold a bank
// (by row), the texture item of the column and a list of 3 to 12 caption ids
// (column + 1) x 100000 + n, n from 1, ending with -1; columns 6 and 7 no
// bank; column 8 zeros (nothing found). Row 0's lists hold 3 ids; the other
// rows' lists take the most, 12: a texture entry with fewer surfaces still
// shows nothing for an id past them.
constexpr int32_t kCaptionRows = 9, kCaptionColumns = 9, kCaptionIdsMax = 12;
constexpr int32_t kCaptionIdCounts[kCaptionRows] = {3, 12, 12, 12, 12, 12, 12, 12, 12};
struct CaptionIdTable {
    int32_t ids[kCaptionRows][6][kCaptionIdsMax + 1];
};
// Filled at compile time. Row 1, column 2 gets 300001 to 300012 and then -1 in the thirteenth
// slot, which is why the array is one longer than the longest list. Row 0 has its -1 in the fourth
// slot, and the zeros after it are not reached by a search.
constexpr CaptionIdTable MakeCaptionIds() {
    CaptionIdTable t{};
    for (int32_t row = 0; row < kCaptionRows; ++row)
        for (int32_t column = 0; column < 6; ++column) {
            int32_t n = 0;
            for (; n < kCaptionIdCounts[row]; ++n) t.ids[row][column][n] = (column + 1) * 100000 + n + 1;
            t.ids[row][column][n] = -1;
        }
    return t;
}
constexpr CaptionIdTable kCaptionIds = MakeCaptionIds();
constexpr int32_t kCaptionBanks[kCaptionRows][6] = {
    {238, 247, 257, 266, 275, 284}, {240, 249, 259, 268, 277, 286}, {242, 252, 261, 270, 279, 288},
    {243, 253, 262, 271, 280, 289}, {239, 248, 258, 267, 276, 285}, {246, 256, 265, 274, 283, 292},
    {245, 255, 264, 273, 282, 291}, {241, 250, 260, 269, 278, 287}, {244, 254, 263, 272, 281, 290}};
constexpr int32_t kCaptionItems[6] = {6, 6, 10, 14, 10, 10};

float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// The character type of a player's fighter, -1 without one.
int32_t PlayerCharacter(int32_t player) {
    // A player may have no fighter; -1 then fails SetCharacter's range test and leaves the
    // portrait as it was.
    CZp* zp = CCharaMgr::GetZpByPlayer(player);
    return zp ? zp->GetCharaType() : -1;
}

}  // namespace

// Returns the hook it replaces so the caller can put it back. Null returns the sounds to
// SndPlaySe.
EventSeHook EventSetSeHook(EventSeHook hook) {
    const EventSeHook old = g_SeHook;
    g_SeHook = hook;
    return old;
}

void EventPlaySe(uint32_t id) {
    if (g_SeHook)
        g_SeHook(id);
    else
        SndPlaySe(id);
}

// --- The singleton ----------------------------------------------------------------------

CEventOverlay* CEventOverlay::Create() {
    // A second call returns the overlay that already exists, with its state untouched. The result
    // is null if the allocation fails.
    if (!g_Overlay) g_Overlay = new (std::nothrow) CEventOverlay;
    return g_Overlay;
}

void CEventOverlay::Destroy() {
    if (!g_Overlay) return;
    // Rows and portraits are freed while the object still exists; the pointer is cleared last, so
    // later static calls find no overlay.
    g_Overlay->ReleaseRows();
    g_Overlay->ReleasePortraitData();
    delete g_Overlay;
    g_Overlay = nullptr;
}

CEventOverlay* CEventOverlay::Get() { return g_Overlay; }

// Raises the flag; Hide(2) lowers it again.
void CEventOverlay::SetEventFlag() {
    if (g_Overlay) g_Overlay->m_EventFlag = 1;
}
int32_t CEventOverlay::IsEventFlag() { return g_Overlay ? g_Overlay->m_EventFlag : 0; }
// While either busy value is nonzero, Command drops kinds 10, 20 to 22 and 30 to 32, both showing
// and hiding. Kinds 2, 3 and 4 still go through.
void CEventOverlay::SetBusyA(int32_t v) {
    if (g_Overlay) g_Overlay->m_BusyA = v;
}
void CEventOverlay::SetBusyB(int32_t v) {
    if (g_Overlay) g_Overlay->m_BusyB = v;
}
int32_t CEventOverlay::IsBusyA() { return g_Overlay ? g_Overlay->m_BusyA : 0; }
int32_t CEventOverlay::IsBusyB() { return g_Overlay ? g_Overlay->m_BusyB : 0; }
// Hide(2) calls FinishScene through this pointer, so the scene must outlive its stay here or be
// replaced with null first.
void CEventOverlay::SetCurrentScene(CEventScene* scene) {
    if (g_Overlay) g_Overlay->m_Scene = scene;
}
CEventScene* CEventOverlay::GetCurrentScene() { return g_Overlay ? g_Overlay->m_Scene : nullptr; }
// The placement picks the caption's bank and id list at the moment a pair is shown, so it has to
// be set before that Show; changing it later does not alter captions already made.
void CEventOverlay::SetPlacement(const SEventPlacement& placement) {
    if (g_Overlay) g_Overlay->m_Placement = placement;
}
const SEventPlacement* CEventOverlay::GetPlacement() { return g_Overlay ? &g_Overlay->m_Placement : nullptr; }

// --- Rows --------------------------------------------------------------------------------

int32_t CEventOverlay::LoadEvent(int32_t character, int32_t index, int32_t scene, int32_t type) {
    (void)index;  // the route index selects nothing here
    CEventOverlay* o = g_Overlay;
    if (!o) return 0;
    // The old event's rows go first, even if the new event turns out to have none.
    o->ReleaseRows();
    o->m_EventType = type;
    int32_t words[3 * kRowWords];
    int32_t rows = PlayScene::GetOverlayRows(words, scene, type);
    // The buffer and m_Rows hold three rows, so a count outside 0 to 3 is treated as no rows. That
    // also drops the portraits and returns 0.
    if (rows < 0 || rows > EVOVL_ROWS) rows = 0;
    if (rows == 0) {
        o->ReleasePortraitData();
        return 0;
    }
    o->m_RowCount = rows;
    o->m_StartCounter = 0;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t* w = words + r * kRowWords;
        Row& row = o->m_Rows[r];
        row.texture = CDataBank::GetEntry(w[0], w[1]);
        if (XgHandle* list = CDataBank::GetEntry(w[0], w[2])) {
            // The row owns this list and ReleaseRows deletes it. The texture belongs to the bank
            // and is merely pointed at.
            row.texList = new CScneTexList;
            row.texList->Load(CBankData::GetData(list), CBankData::GetDataSize(list));
            row.texList->SetImage(row.texture);
        }
        for (int32_t k = 0; k < EVOVL_CELLS; ++k) {
            if (w[3 + k] < 0) continue;
            XgHandle* entry = CDataBank::GetEntry(w[0], w[3 + k]);
            if (!entry) continue;  // not loaded: no cell
            Cell& cell = row.cells[k];
            ++row.cellCount;
            cell.scene = new ScneScene(CBankData::GetData(entry), CBankData::GetDataSize(entry));
            cell.anim = new CScneAnim;
            // Later cells and later rows get lower priorities: row 1, cell 2 has 8000 - 20 - 120 =
            // 7860.
            cell.anim->Setup(row.texList, cell.scene, 0, 1.0f, kBasePriority - 10 * k - kRowOffsets[r]);
            cell.anim->SetAnimation(0);
            cell.anim->SetFrame(0.0f);
            // Idle cells are neither animated nor drawn, so a loaded row stays unseen until
            // StartCell.
            cell.state = EVOVL_IDLE;
        }
    }
    int32_t banks[PLAY_SCENE_MAX_BANKS * 2] = {};
    int32_t count = 0;
    PlayScene::GetSceneBankList(character, scene, &count, banks, 0);
    int32_t listed[EVOVL_PORTRAITS];
    int32_t n = 0;
    // Turns the scene's banks into character numbers: bank 116 is character 2, bank 139 character
    // 6. A bank that matches no character is passed over, and n stops at the size of listed.
    for (int32_t i = 0; i < count && i < PLAY_SCENE_MAX_BANKS; ++i)
        for (int32_t c = 0; c < EVOVL_PORTRAITS && n < EVOVL_PORTRAITS; ++c)
            if (banks[i] == kCharacterBanks[c]) listed[n++] = c;
    LoadPortraits(n, listed);
    o->m_Animate = o->m_Draw = 1;
    // The result counts the characters listed, not the rows, so an event with rows but no matching
    // bank also returns 0.
    return n;
}

// Also runs at the start of each LoadEvent. An animation was set up on its scene and the row's
// texture list, so it is deleted before both.
void CEventOverlay::ReleaseRows() {
    ReleaseCaptions();
    for (Row& row : m_Rows) {
        for (Cell& cell : row.cells) {
            delete cell.anim;
            delete cell.scene;
            cell = Cell{};
        }
        delete row.texList;
        row = Row{};
    }
    m_RowCount = 0;
}

// The caption texture was built over its surface and is released before it. The slots below the
// count are the used ones, and a zero count frees them for the next captions.
void CEventOverlay::ReleaseCaptions() {
    for (int32_t i = 0; i < m_CaptionCount; ++i) {
        if (m_CaptionTextures[i]) m_CaptionTextures[i]->Release();
        if (m_CaptionSurfaces[i]) m_CaptionSurfaces[i]->Release();
        m_CaptionTextures[i] = nullptr;
        m_CaptionSurfaces[i] = nullptr;
    }
    m_CaptionCount = 0;
}

void CEventOverlay::ReleaseEvent() {
    CEventOverlay* o = g_Overlay;
    if (!o) return;
    // The overlay itself stays, and so do its event type, busy values, current scene and
    // placement; Destroy is what ends those.
    o->ReleaseRows();
    o->m_Animate = o->m_Draw = 0;
    ReleasePortraits();
}

// --- Portraits ---------------------------------------------------------------------------

void CEventOverlay::LoadPortraits(int32_t count, const int32_t* characters) {
    CEventOverlay* o = g_Overlay;
    if (!o || count <= 0 || !characters) return;
    // All portraits share one texture list, loaded by the first call that finds it and kept until
    // ReleasePortraitData.
    if (!o->m_PortraitTexList) {
        o->m_PortraitTexture = CDataBank::GetEntry(kPortraitBank, kPortraitTexture);
        if (XgHandle* list = CDataBank::GetEntry(kPortraitBank, kPortraitList)) {
            o->m_PortraitTexList = new CScneTexList;
            o->m_PortraitTexList->Load(CBankData::GetData(list), CBankData::GetDataSize(list));
            o->m_PortraitTexList->SetImage(o->m_PortraitTexture);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t c = characters[i];
        // Numbers out of range and characters already loaded are skipped, so calls add up and a
        // character listed twice is loaded once.
        if (c < 0 || c >= EVOVL_PORTRAITS || o->m_Portraits[c].anim) continue;
        XgHandle* entry = CDataBank::GetEntry(kPortraitBank, kPortraitEntries[c]);
        if (!entry) continue;
        Portrait& p = o->m_Portraits[c];
        p.scene = new ScneScene(CBankData::GetData(entry), CBankData::GetDataSize(entry));
        p.anim = new CScneAnim;
        p.anim->Setup(o->m_PortraitTexList, p.scene, 0, 1.0f, kPortraitPriority);
        p.anim->SetAnimation(0);
        p.anim->SetFrame(0.0f);
        // The qualified name calls ScnePlayer's own Draw directly; DrawAll makes the unqualified
        // call that takes a matrix.
        p.anim->ScnePlayer::Draw(false);
    }
}

void CEventOverlay::ReleasePortraitData() {
    m_PortraitAnimate = m_PortraitDraw = 0;
    // An index of -1 means no portrait is chosen; Animate and DrawAll test it before they index
    // m_Portraits.
    m_PortraitIndex = -1;
    for (Portrait& p : m_Portraits) {
        delete p.anim;
        delete p.scene;
        p = Portrait{};
    }
    delete m_PortraitTexList;
    m_PortraitTexList = nullptr;
    m_PortraitTexture = nullptr;
}

void CEventOverlay::ReleasePortraits() {
    if (g_Overlay) g_Overlay->ReleasePortraitData();
}

// Takes a character number from 0 to 10, or 100 and 200 for the character of player 0's and player
// 1's fighter. The second argument is not used. Any other number, or a player without a fighter,
// leaves the present portrait on screen.
void CEventOverlay::SetCharacter(int32_t n, int32_t) {
    CEventOverlay* o = g_Overlay;
    if (!o) return;
    int32_t c = -1;
    if (n >= 0 && n < EVOVL_PORTRAITS) c = n;
    if (n == 100) c = PlayerCharacter(0);
    if (n == 200) c = PlayerCharacter(1);
    // Only the eleven characters have portraits.
    if (c < 0 || c >= EVOVL_PORTRAITS) return;
    o->m_PortraitAnimate = o->m_PortraitDraw = 1;
    o->m_PortraitIndex = c;
}

// Takes the portrait off the screen but keeps the loaded ones, so a later SetCharacter can show
// one without loading.
void CEventOverlay::ClearCharacter() {
    CEventOverlay* o = g_Overlay;
    if (!o) return;
    o->m_PortraitAnimate = o->m_PortraitDraw = 0;
    o->m_PortraitIndex = -1;
}

// --- Show and hide -----------------------------------------------------------------------

void CEventOverlay::StartCell(Cell* cell, int32_t priority) {
    // A cell that was not loaded, or whose scene has no animation, keeps its state and so stays
    // unseen if it was idle.
    if (!cell->anim || !cell->scene || cell->scene->GetAnimationCount() < 1) return;
    // A negative priority keeps the one given at loading; rows 0 and 1 are started that way.
    if (priority >= 0) cell->anim->SetPriority(priority);
    cell->anim->SetAnimation(0);
    cell->anim->SetFrame(0.0f);
    cell->state = EVOVL_INTRO;
}

void CEventOverlay::EndCell(Cell* cell) {
    // Scenes of one or two animations have no outro: they stay in their loop.
    if (!cell->anim || !cell->scene || cell->scene->GetAnimationCount() <= 2) return;
    // Animation 2 is the third, hence the test for more than two. Animate hides the cell when it
    // reaches the last frame.
    cell->anim->SetAnimation(2);
    cell->anim->SetFrame(0.0f);
    cell->state = EVOVL_OUTRO;
}

bool CEventOverlay::CaptionEntry(int32_t row, int32_t character, int32_t* bank, int32_t* item) {
    // Columns 6 to 8 are valid placements without a bank, so they fail here before the six-column
    // tables are indexed. Either output may be null, as when CaptionIdPosition just checks the
    // pair.
    if (row < 0 || row >= kCaptionRows || character < 0 || character >= kCaptionColumns || character >= 6) return false;
    if (bank) *bank = kCaptionBanks[row][character];
    if (item) *item = kCaptionItems[character];
    return true;
}

// The position in the list is also the surface's index in the texture: in row 1, character 2, id
// 300005 gives 4. In row 0 the same id gives -1, as that list stops at 300003.
int32_t CEventOverlay::CaptionIdPosition(int32_t row, int32_t character, int32_t id) {
    if (!CaptionEntry(row, character, nullptr, nullptr)) return -1;
    const int32_t* ids = kCaptionIds.ids[row][character];
    for (int32_t j = 0; ids[j] != -1; ++j)
        if (ids[j] == id) return j;
    return -1;
}

// Puts the text with id p on a cell by wrapping one surface of the bank's texture in a texture of
// its own. With row 1, character 2 and id 300005 it takes bank 259, item 10, surface 4. Any failed
// lookup leaves the cell without a new caption.
void CEventOverlay::Caption(Cell* cell, int32_t p) {
    int32_t bank = -1, item = 0;
    // The table has 9 rows and 9 columns; a row or character outside shows no caption.
    if (!CaptionEntry(m_Placement.surfaceRow, m_Placement.characterA, &bank, &item)) return;
    // Captions pile up with each shown pair and are freed together with the rows; once the slots
    // are full, further ones are dropped.
    if (m_CaptionCount >= EVOVL_CAPTIONS || !cell->anim) return;
    const int32_t j = CaptionIdPosition(m_Placement.surfaceRow, m_Placement.characterA, p);
    if (j < 0) return;
    // The cast gives null both for an entry that is not loaded and for one that is not a texture.
    auto* texture = dynamic_cast<XgTexture*>(CDataBank::GetEntry(bank, item));
    if (!texture || j >= texture->count) return;
    auto* surface = new XgTextureSurface(texture, j);
    XgTextureSurface* one[1] = {surface};
    auto* caption = new XgTexture(one, 1);
    // Both objects are recorded so that ReleaseCaptions can release them later.
    m_CaptionSurfaces[m_CaptionCount] = surface;
    m_CaptionTextures[m_CaptionCount] = caption;
    ++m_CaptionCount;
    cell->anim->SetOverlay(0, p, caption, 0, 0);
}

// A pair is cells n and n + 6 of row 2, with n from 0 to 5; the second one carries the caption.
void CEventOverlay::ShowPair(int32_t n, int32_t p, int32_t x, int32_t y) {
    if (m_RowCount < 3) return;
    // Callers pass full-size offsets. The VGA layout halves them as integers, so 101 becomes 50.
    if (CBackupMgr::IsVgaLayout()) {
        x /= 2;
        y /= 2;
    }
    Row& row = m_Rows[2];
    for (int32_t k : {n, n + 6}) {
        Cell& cell = row.cells[k];
        // Each started cell gets a lower priority than the one before: after a load the first pair
        // has 7760 and 7750, the next 7740 and 7730. LoadEvent sets the counter back to 0.
        StartCell(&cell, kBasePriority - 10 * m_StartCounter - kRowOffsets[2]);
        ++m_StartCounter;
        cell.x = float(x);
        cell.y = float(y);
    }
    Caption(&row.cells[n + 6], p);
}

void CEventOverlay::Show(int32_t kind, int32_t p, int32_t x, int32_t y) {
    CEventOverlay* o = g_Overlay;
    if (!o) return;
    if (kind == 2) {
        if (o->m_RowCount >= 1)
            for (Cell& cell : o->m_Rows[0].cells) o->StartCell(&cell, -1);
        EventPlaySe(kShowSound);
    } else if (kind == 10) {
        if (o->m_EventType == 6) EventPlaySe(kRowOneSound);
        if (o->m_RowCount >= 2)
            for (Cell& cell : o->m_Rows[1].cells) o->StartCell(&cell, -1);
    } else if (kind >= 20 && kind <= 22) {
        // Kinds 20 to 22 are pairs 0 to 2 and kinds 30 to 32 pairs 3 to 5, so kind 31 starts cells
        // 4 and 10.
        o->ShowPair(kind - 20, p, x, y);
    } else if (kind >= 30 && kind <= 32) {
        o->ShowPair(kind - 27, p, x, y);
    }
}

void CEventOverlay::Hide(int32_t kind) {
    CEventOverlay* o = g_Overlay;
    if (!o) return;
    if (kind == 2) {
        o->m_EventFlag = 0;
        if (o->m_RowCount >= 1)
            for (Cell& cell : o->m_Rows[0].cells) o->EndCell(&cell);
        // Hiding kind 2 also finishes the current scene, at once and without waiting for the
        // outros begun above.
        if (o->m_Scene) o->m_Scene->FinishScene();
    } else if (kind == 10) {
        if (o->m_RowCount >= 2)
            for (Cell& cell : o->m_Rows[1].cells) o->EndCell(&cell);
    } else if ((kind >= 20 && kind <= 22) || (kind >= 30 && kind <= 32)) {
        if (o->m_RowCount < 3) return;
        // The same mapping as in Show, so a kind hides the two cells it showed.
        const int32_t n = kind <= 22 ? kind - 20 : kind - 27;
        o->EndCell(&o->m_Rows[2].cells[n]);
        o->EndCell(&o->m_Rows[2].cells[n + 6]);
    }
}

// Hides at once, without the outro that Hide plays. The cells stay loaded and can be started
// again.
void CEventOverlay::HideRow(int32_t row) {
    CEventOverlay* o = g_Overlay;
    if (!o || row < 0 || row >= o->m_RowCount) return;
    for (Cell& cell : o->m_Rows[row].cells)
        if (cell.anim) cell.state = EVOVL_HIDDEN;
}

// --- Per frame ---------------------------------------------------------------------------

void CEventOverlay::Animate() {
    CEventOverlay* o = g_Overlay;
    if (!o) return;
    const float step = FrameStep();
    if (o->m_Animate) {
        for (int32_t r = 0; r < o->m_RowCount; ++r) {
            for (Cell& cell : o->m_Rows[r].cells) {
                if (!cell.anim || cell.state == EVOVL_IDLE || cell.state == EVOVL_HIDDEN) continue;
                // Tested before the update, so a cell's state changes on the call after it reached
                // its last frame.
                if (cell.anim->GetFrame() >= float(cell.anim->GetLastFrame())) {
                    if (cell.state == EVOVL_INTRO) {
                        const int32_t next = cell.anim->GetQueuedNext();
                        // A queued animation takes over from the intro and is cleared so that it
                        // is used once. With none queued, the cell enters the loop state with the
                        // animation it has.
                        if (next >= 0) {
                            cell.anim->SetAnimation(next);
                            cell.anim->SetFrame(0.0f);
                            cell.anim->ClearQueuedNext();
                        }
                        cell.state = EVOVL_LOOP;
                    } else if (cell.state == EVOVL_OUTRO) {
                        cell.state = EVOVL_HIDDEN;
                        // Skips the update, as the cell is now hidden and DrawAll passes over it.
                        continue;
                    }
                }
                cell.anim->ScnePlayer::Update(step);
                cell.anim->ScnePlayer::Draw(false);
            }
        }
    }
    // The portrait has no states: it runs for as long as its flag is set and an index is chosen.
    if (o->m_PortraitAnimate && o->m_PortraitIndex >= 0) {
        if (CScneAnim* anim = o->m_Portraits[o->m_PortraitIndex].anim) {
            anim->ScnePlayer::Update(step);
            anim->ScnePlayer::Draw(false);
        }
    }
}

void CEventOverlay::DrawAll() {
    CEventOverlay* o = g_Overlay;
    if (!o) return;
    XgEnv* env = CRenderLayerMgr::GetEnv(RENDER_LAYER_2D);
    if (!env) return;
    // The draws below go to the 2D layer's environment, which stays current after this returns.
    xgCurrentEnv = env;
    if (o->m_Draw) {
        const bool bossIntro = PlayScene::GetCurrentKind() == 5;
        for (int32_t r = 0; r < o->m_RowCount; ++r) {
            for (int32_t k = 0; k < EVOVL_CELLS; ++k) {
                Cell& cell = o->m_Rows[r].cells[k];
                if (!cell.anim || cell.state == EVOVL_IDLE || cell.state == EVOVL_HIDDEN) continue;
                // In play scene kind 5 the first cell of row 0 is held back during its intro.
                // Animate still runs it, so it appears when its loop state begins.
                if (r == 0 && k == 0 && cell.state == EVOVL_INTRO && bossIntro) continue;
                // An offset of 0, 0 needs no matrix, so null is passed instead of a translation.
                if (cell.x != 0.0f || cell.y != 0.0f) {
                    xgMatrix identity, m;
                    xgMatrixUnit(&identity);
                    const xgVec3 offset{cell.x, cell.y, 0.0f, 1.0f};
                    xgMatrixTranslate(&m, &identity, &offset);
                    cell.anim->Draw(&m);
                } else {
                    cell.anim->Draw(nullptr);
                }
            }
        }
    }
    if (o->m_PortraitDraw && o->m_PortraitIndex >= 0)
        if (CScneAnim* anim = o->m_Portraits[o->m_PortraitIndex].anim) anim->Draw(nullptr);
}

void CEventOverlay::Command(int32_t kind, int32_t value, int32_t on, int32_t p, int32_t x, int32_t y) {
    switch (kind) {
        case 2:
            if (on) {
                Show(2, p, x, y);
                ScreenFrameSet(1, 0, 1);
            } else {
                Hide(2);
            }
            return;
        case 3:
        case 4:
            if (!on)
                ClearCharacter();
            else if (value < 1)
                SetCharacter(kind == 3 ? 200 : 100, -1);
            else
                SetCharacter(value < 12 ? value - 1 : value, -1);
            return;
        case 10:
        case 20:
        case 21:
        case 22:
        case 30:
        case 31:
        case 32:
            if (IsBusyA() || IsBusyB()) return;
            if (on)
                Show(kind, value, x, y);
            else
                Hide(kind);
            return;
        default:
            return;
    }
}

// --- Queries -----------------------------------------------------------------------------

int32_t CEventOverlay::GetRowCount() { return g_Overlay ? g_Overlay->m_RowCount : 0; }

int32_t CEventOverlay::GetCellState(int32_t row, int32_t cell) {
    // Checked against the full table, not the loaded rows, so a row that was not loaded answers
    // with its cells' default state.
    if (!g_Overlay || row < 0 || row >= EVOVL_ROWS || cell < 0 || cell >= EVOVL_CELLS) return EVOVL_IDLE;
    return g_Overlay->m_Rows[row].cells[cell].state;
}

void CEventOverlay::GetCellOffset(int32_t row, int32_t cell, float* x, float* y) {
    *x = *y = 0.0f;
    // Both outputs are already 0 here, so a bad index still gives the caller a usable offset.
    if (!g_Overlay || row < 0 || row >= EVOVL_ROWS || cell < 0 || cell >= EVOVL_CELLS) return;
    *x = g_Overlay->m_Rows[row].cells[cell].x;
    *y = g_Overlay->m_Rows[row].cells[cell].y;
}

// The overlay keeps ownership: the pointer is dead after the next LoadEvent, ReleaseEvent or
// Destroy.
CScneAnim* CEventOverlay::GetCell(int32_t row, int32_t cell) {
    if (!g_Overlay || row < 0 || row >= EVOVL_ROWS || cell < 0 || cell >= EVOVL_CELLS) return nullptr;
    return g_Overlay->m_Rows[row].cells[cell].anim;
}

int32_t CEventOverlay::GetPortraitIndex() { return g_Overlay ? g_Overlay->m_PortraitIndex : -1; }
int32_t CEventOverlay::IsPortraitDrawn() { return g_Overlay ? g_Overlay->m_PortraitDraw : 0; }
// Tells whether the portrait is loaded, not whether it is the one shown. The whole chain of tests
// is the condition, giving 1 or 0.
int32_t CEventOverlay::HasPortrait(int32_t c) {
    return g_Overlay && c >= 0 && c < EVOVL_PORTRAITS && g_Overlay->m_Portraits[c].anim ? 1 : 0;
}
int32_t CEventOverlay::GetCaptionCount() { return g_Overlay ? g_Overlay->m_CaptionCount : 0; }
// The type outlives ReleaseEvent; -1 means there is no overlay.
int32_t CEventOverlay::GetEventType() { return g_Overlay ? g_Overlay->m_EventType : -1; }
