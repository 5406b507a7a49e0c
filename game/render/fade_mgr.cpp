/*
 * Runs the colour fades and the two-part wipe from one Fade object. Start and StartWipe only set
 * state; Update advances it by the scaled frame time, hands the fade's level and colour to the
 * render layers, and steps the wipe overlays, which DrawWipe then draws. Fade and wipe share the
 * done flag, which is what IsDone reports. Update builds the wipe on the first call that finds the
 * bank ready, and until the bank is ready or refused a started fade stands still.
 */
#include "game/render/fade_mgr.h"

#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "game/sprite/scne_anim.h"

namespace {

constexpr int32_t kWipeTexList = 17;
constexpr int32_t kWipeImage = 23;
constexpr int32_t kWipeScenes[2] = {13, 14};

struct Fade {
    // Opacity of the flat colour: 0 shows the picture alone, 1 the colour alone.
    float level = 0.0f;
    int32_t active = 0;
    int32_t done = 0;
    // Change of level per frame; Start overwrites this value before a fade can use it.
    float rate = -1.0f;
    uint32_t color = 0xFFFFFFFFu;
    int32_t direction = 0;
    int32_t wipeActive = 0;
    int32_t wipeBuilt = 0;
    // Non-zero keeps a finished wipe active, so DrawWipe goes on drawing its last frame.
    int32_t wipeHold = 0;
    CScneTexList* texList = nullptr;
    ScneScene* scenes[2] = {};
    CScneAnim overlays[2];
};

Fade* g_Fade = nullptr;

// Frames passed since the last update, scaled by the game's time, so a time scale of 0 freezes a
// fade.
float Step() { return AppGetFrameDelta() * AppGetTimeScale(); }

void BuildWipe(Fade& f) {
    XgHandle* texc = CDataBank::GetEntry(FADE_WIPE_BANK, kWipeTexList);
    // Both overlays use this one texture list, so the Fade owns it and Destroy deletes it once.
    f.texList = new CScneTexList;
    f.texList->Load(CBankData::GetData(texc), CBankData::GetDataSize(texc));
    f.texList->SetImage(CDataBank::GetEntry(FADE_WIPE_BANK, kWipeImage));
    for (int i = 0; i < 2; ++i) {
        XgHandle* scne = CDataBank::GetEntry(FADE_WIPE_BANK, kWipeScenes[i]);
        f.scenes[i] = new ScneScene(CBankData::GetData(scne), CBankData::GetDataSize(scne));
        CScneAnim& o = f.overlays[i];
        o.SetTexList(f.texList);
        o.SetScene(f.scenes[i]);
        o.Bind();
        o.SetLoop(false);
        o.SetSpeed(1.0f);
        o.SetAnimation(0);
        o.SetFrame(0.0f);
        o.ScnePlayer::Draw(false);
        // The priorities differ, 1000 and 1001, which gives the two overlays a fixed order.
        o.SetPriority(1000 + i);
    }
    f.wipeBuilt = 1;
}

void StartWipe(int32_t hold, int32_t animation) {
    if (!g_Fade) return;
    g_Fade->wipeActive = 1;
    g_Fade->wipeHold = hold;
    g_Fade->done = 0;
    for (CScneAnim& o : g_Fade->overlays) {
        o.SetAnimation(animation);
        o.SetFrame(0.0f);
    }
}

}  // namespace

namespace CFadeMgr {

void Create() {
    if (g_Fade) return;
    g_Fade = new Fade;
}

void Destroy() {
    if (!g_Fade) return;
    // The overlays are members of the Fade and outlive the deletes below, so they let go of the
    // scenes and the texture list first.
    for (CScneAnim& o : g_Fade->overlays) {
        o.SetScene(nullptr);
        o.SetTexList(nullptr);
    }
    delete g_Fade->texList;
    delete g_Fade->scenes[0];
    delete g_Fade->scenes[1];
    delete g_Fade;
    g_Fade = nullptr;
}

bool Exists() { return g_Fade != nullptr; }

void Update() {
    if (!g_Fade) return;
    Fade& f = *g_Fade;
    if (!f.wipeBuilt) {
        // The building frame does nothing else. The colour fades need nothing
        // of the bank: once it is refused (its message names it) they run
        // without the wipe, whose calls end at once, so that nobody waits for
        // a fade for ever.
        if (CDataBank::IsReady(FADE_WIPE_BANK)) {
            BuildWipe(f);
            return;
        }
        if (!CDataBank::IsRefused(FADE_WIPE_BANK)) return;
    }
    if (f.active) {
        float next = f.level + f.rate * Step();
        // The fade to the picture ends only below 0, not at it. With 4 frames and a step of 1 the
        // level runs 0.75, 0.5, 0.25, 0, and the fifth update reaches -0.25 and ends it. The
        // negated test also ends the fade on a not-a-number.
        if (!(next >= 0.0f)) {
            f.active = 0;
            f.done = 1;
            next = 0.0f;
        }
        // The fade to the colour is done here but stays active, so the screen remains covered
        // until another Start or Reset.
        if (next > 1.0f) {
            f.done = 1;
            f.level = 1.0f;
        } else {
            f.level = next;
        }
    }
    // Tested again because the step above may have just ended the fade; the overlay then goes off
    // in the same update.
    if (f.active) {
        CRenderLayerMgr::EnableFadeOverlay();
        CRenderLayerMgr::SetFadeAlpha(f.level);
        CRenderLayerMgr::SetFadeColor(f.color);
    } else {
        CRenderLayerMgr::DisableFadeOverlay();
    }
    if (f.wipeActive) {
        for (CScneAnim& o : f.overlays) {
            // The first overlay to reach its last frame finishes the wipe for both. The loop still
            // runs on, so the other one gets its step in this update.
            if (o.GetFrame() >= static_cast<float>(o.GetLastFrame())) {
                if (!f.wipeHold) f.wipeActive = 0;
                f.done = 1;
            } else {
                o.Update(AppGetTimeScale());
                o.ScnePlayer::Draw(false);
            }
        }
    }
}

void Start(uint32_t color, int32_t direction, int32_t frames) {
    if (!g_Fade) return;
    Fade& f = *g_Fade;
    f.color = color;
    // No duration means the end state at once: direction 0 leaves the full colour showing with a
    // rate of 0, any other direction leaves the fade off.
    if (static_cast<float>(frames) <= 0.0f) {
        f.done = 1;
        f.rate = 0.0f;
        f.active = direction ? 0 : 1;
        f.level = direction ? 0.0f : 1.0f;
    } else {
        f.active = 1;
        f.done = 0;
        f.level = direction ? 1.0f : 0.0f;
        f.rate = static_cast<float>((direction ? -1.0 : 1.0) / static_cast<double>(frames));
    }
    f.direction = direction ? 1 : 0;
}

void FadeIn(int32_t n) { Start(FADE_BLACK, 1, n); }
void FadeOut(int32_t n) { Start(FADE_BLACK, 0, n); }
void FadeInWhite(int32_t n) { Start(FADE_WHITE, 1, n); }
void FadeOutWhite(int32_t n) { Start(FADE_WHITE, 0, n); }
void FadeInColor(int32_t n) { Start(FADE_YELLOW, 1, n); }
void FadeOutColor(int32_t n) { Start(FADE_YELLOW, 0, n); }

// Sets done, so that code waiting for a fade or wipe goes on. The overlay itself goes off at the
// next Update that gets past the bank check, which finds active at 0. The built wipe is kept.
void Reset() {
    if (!g_Fade) return;
    g_Fade->level = 0.0f;
    g_Fade->active = 0;
    g_Fade->done = 1;
    g_Fade->wipeActive = 0;
}

int32_t IsDone() { return g_Fade ? g_Fade->done : 0; }
int32_t IsFadingIn() { return g_Fade ? g_Fade->direction : 0; }
void PlayWipeOnce() { StartWipe(0, 2); }
void PlayWipeHold() { StartWipe(1, 0); }
int32_t IsWipeActive() { return g_Fade ? g_Fade->wipeActive : 0; }
int32_t IsWipeBuilt() { return g_Fade ? g_Fade->wipeBuilt : 0; }
float GetLevel() { return g_Fade ? g_Fade->level : 0.0f; }
int32_t IsActive() { return g_Fade ? g_Fade->active : 0; }

void DrawWipe() {
    if (!g_Fade || !g_Fade->wipeActive) return;
    if (!CRenderLayerMgr::Select(RENDER_LAYER_2D)) return;
    for (CScneAnim& o : g_Fade->overlays) o.Draw(nullptr);
}

}  // namespace CFadeMgr
