#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/scne_anim.h"
#include "graphics/xg_vector.h"

class ScneScene;

// HUD banks: in-game HUD scenes, mission sprites, common messages. The
// power-on initialisation requests all three and keeps them; no HUD sprite
// releases a bank.
constexpr int32_t HUD_BANK_SPR = 487;      // "test_spr"
constexpr int32_t HUD_BANK_MISSION = 211;  // "mission_commonspr"
constexpr int32_t HUD_BANK_COMMON = 162;   // "commonspr"

// A placement record {x, y, z}: z is the draw priority (lower in front).
struct SHudPlace {
    float x, y, z;
};

// Base of every HUD sprite task: visible flag, placement, slide offset,
// step counter, one scene animation with the scene and texture list the
// subclass builds from a bank (owned, deleted with the sprite). The draw of
// a subclass goes through DrawAnim, which also counts the draws (what a
// test or a debug page can ask: did this sprite draw this frame).
class TCSpr : public CGameTask {
public:
    TCSpr(ApTask* parent, const SHudPlace& place);
    explicit TCSpr(ApTask* parent);  // without placement: position (0, 0, 0, 0)
    ~TCSpr() override;

    // Stores the flag and returns it (banners override it).
    virtual int32_t SetVisible(int32_t visible);
    // Store directly, bypassing an override of SetVisible.
    void Show() { m_Visible = 1; }
    void Hide() { m_Visible = 0; }
    int32_t IsVisible() const { return m_Visible; }

    void SetPosition(float x, float y, float z, float w);
    void SetOffset(float x, float y, float z, float w);
    void SetScale(float scale) { m_Scale = scale; }
    const xgVec3& GetPosition() const { return m_Position; }
    const xgVec3& GetOffset() const { return m_Offset; }
    float GetScale() const { return m_Scale; }
    int32_t GetStep() const { return m_Step; }
    bool IsBuilt() const { return m_Scene != nullptr; }
    CScneAnim& Anim() { return m_Anim; }
    const CScneAnim& Anim() const { return m_Anim; }

    // The standard draw gate: HUD enabled, not hidden, scene built, visible.
    bool CanDraw() const;

    // Draws handed to the animation since construction, and the matrix of
    // the last one.
    uint32_t GetDrawCount() const { return m_DrawCount; }
    const xgMatrix& GetLastDrawMatrix() const { return m_LastDrawMatrix; }

    // The frame step of the HUD: frame delta x time scale.
    static float FrameStep();

protected:
    // visible 1, step 0, player index 0, no scene or list, animation not
    // playing, offset (0, 0, 0, 1), no user word, scale 1.
    void InitMembers();

    // Step 0 and 1 of the load pattern: request the bank (unless ready) as
    // requester (null: the sprite relies on another's request), then wait.
    // True once the bank is ready (step 2 reached).
    bool StepLoad(int32_t bank, const char* requester);
    // Builds a scene and a texture list with its image from three entries
    // of a bank. A missing entry, or one that is no 2D scene or list, builds
    // nothing and says so once for this sprite; false then.
    bool BuildParts(int32_t bank, int32_t sceneEntry, int32_t listEntry, int32_t imageEntry, ScneScene** scene,
                    CScneTexList** list);
    // BuildParts into the base's scene and list, then Setup (speed 1.0,
    // priority the position's z truncated) and frame 0.
    bool BuildMain(int32_t bank, int32_t sceneEntry, int32_t listEntry, int32_t imageEntry, int32_t loop);

    // Identity, then the position, then the offset.
    xgMatrix PlacedMatrix(bool withOffset = true) const;
    // Selects layer 13 and draws the animation with the matrix.
    void DrawAnim(CScneAnim& anim, const xgMatrix& matrix);
    // Advances an animation by a step, without its own playing switch.
    static void Advance(CScneAnim& anim, float step) { anim.ScnePlayer::Update(step); }
    static void Evaluate(CScneAnim& anim) { anim.ScnePlayer::Draw(false); }

    int32_t m_Visible = 1;
    xgVec3 m_Position{0.0f, 0.0f, 0.0f, 0.0f};
    xgVec3 m_Offset{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_Step = 0;
    int32_t m_PlayerIndex = 0;
    int32_t m_BankId = 0;
    float m_Scale = 1.0f;
    void* m_UserWord = nullptr;
    CScneAnim m_Anim;
    ScneScene* m_Scene = nullptr;
    CScneTexList* m_TexList = nullptr;

private:
    uint32_t m_DrawCount = 0;
    xgMatrix m_LastDrawMatrix{};
    bool m_BuildTold = false;
};

// The HUD-hidden flag every sprite's draw tests (0 at start, kept for the
// whole run).
void HudSetHidden();
void HudClearHidden();
int32_t HudIsHidden();

// The global switches of the HUD, alive without a HUD manager: non-zero
// shows the whole HUD (clears the hidden flag), zero hides it; the enable
// flag (1 at start) that every sprite draw reads.
void HudSetVisible(int32_t show);
int32_t HudIsEnabled();
void HudSetEnabled(int32_t value);
