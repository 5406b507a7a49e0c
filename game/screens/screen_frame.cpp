/*
 * Keeps one animated frame scene and switches it between hidden, opening, shown and closing.
 * Commands choose the state and the animation, Update moves the animation and turns a finished
 * opening into the looping hold or a finished closing into hidden, and Draw shows every state but
 * hidden. The free functions forward to the single instance in g_Frame, which must be created and
 * then loaded before commands have an effect.
 */
#include "game/screens/screen_frame.h"

#include <new>

#include "framework/ko_print.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "game/sprite/spr_part.h"
#include "scene/scne_data.h"

namespace {

CScreenFrame* g_Frame = nullptr;

constexpr int32_t kSceneItem = 10;
constexpr int32_t kTexListItem = 20;
constexpr int32_t kImageItem = 26;
constexpr int32_t kPriority = 2000;
constexpr int32_t kLayer = 15;
constexpr const char* kWho = "screen frame";

}  // namespace

CScreenFrame::~CScreenFrame() { Release(); }

// Animations come in threes: open, close at +1, hold at +2. Look 1 on a screen that is not wide
// gives 9, 10 and 11; look 2 has one set, 12 to 14, for both screen modes.
int32_t CScreenFrame::OpenAnimation(int32_t look) {
    if (look == 2) return 12;
    const int32_t base = look == 1 ? 6 : 0;
    return AppIsWideScreen() ? base : base + 3;
}

// Drops an earlier picture first, so it can be called again. On failure nothing stays loaded, and
// IsLoaded then turns commands, updates and drawing away.
bool CScreenFrame::Load() {
    Release();
    m_State = SCREEN_FRAME_HIDDEN;
    m_TexList = SprNewTexList(SCREEN_FRAME_BANK, kTexListItem, kImageItem, kWho);
    m_Image = CDataBank::GetEntry(SCREEN_FRAME_BANK, kImageItem);
    m_Scene = SprNewScene(SCREEN_FRAME_BANK, kSceneItem, kWho);
    if (!m_TexList || !m_Scene) {
        Release();
        return false;
    }
    m_Anim.SetPriority(kPriority);
    m_Anim.SetTexList(m_TexList);
    m_Anim.SetScene(m_Scene);
    m_Anim.Bind();
    m_Anim.SetLoop(false);
    m_Anim.SetSpeed(1.0f);
    m_Anim.SetAnimation(OpenAnimation(0));
    m_Anim.SetFrame(0.0f);
    m_Anim.ScnePlayer::Draw(false);
    return true;
}

// Clearing the pointers makes a second call harmless, as when the destructor follows an explicit
// release.
void CScreenFrame::Release() {
    // The player's per-part arrays point into the scene: they go first.
    m_Anim.Reset();
    m_Anim.SetScene(nullptr);
    m_Anim.SetTexList(nullptr);
    delete m_Scene;
    m_Scene = nullptr;
    delete m_TexList;
    m_TexList = nullptr;
    m_Image = nullptr;
}

void CScreenFrame::Select(int32_t animation, float frame, bool loop) {
    m_Anim.SetAnimation(animation);
    m_Anim.SetFrame(frame);
    m_Anim.SetLoop(loop);
    m_Anim.ScnePlayer::Draw(false);
}

void CScreenFrame::Command(int32_t command, int32_t look) {
    if (!IsLoaded()) return;
    switch (command) {
        case SCREEN_FRAME_OPEN: {
            // The comparison must come before m_Look is overwritten. An open frame with the same
            // look is left alone, while a new look, or any other state, starts the opening from
            // frame 0.
            const bool same = m_Look == look;
            m_Look = look;
            if (m_State == SCREEN_FRAME_SHOWN && same) return;
            m_State = SCREEN_FRAME_OPENING;
            Select(OpenAnimation(look), 0.0f, false);
            return;
        }
        case SCREEN_FRAME_OPEN_AT_ONCE:
            m_Look = look;
            m_State = SCREEN_FRAME_SHOWN;
            // The animation is set before Select so that GetLastFrame, evaluated for Select's
            // argument, refers to the hold animation. A last frame of 60 would start it at 59.
            m_Anim.SetAnimation(HoldAnimation(look));
            Select(HoldAnimation(look), static_cast<float>(m_Anim.GetLastFrame() - 1), true);
            return;
        case SCREEN_FRAME_CLOSE:
            if (m_State == SCREEN_FRAME_HIDDEN) return;
            m_State = SCREEN_FRAME_CLOSING;
            // Closing uses the look that was opened, not the one passed in.
            Select(CloseAnimation(m_Look), 0.0f, false);
            return;
        case SCREEN_FRAME_CLOSE_AT_ONCE:
            // Only the state changes; that is enough for Draw to stop.
            m_State = SCREEN_FRAME_HIDDEN;
            return;
        default:
            return;
    }
}

void CScreenFrame::Update() {
    if (!IsLoaded()) return;
    m_Anim.Update(1.0f);
    // The end is tested after the step, so opening becomes shown in the very update that reaches
    // the last frame.
    if (m_Anim.GetFrame() >= static_cast<float>(m_Anim.GetLastFrame())) {
        if (m_State == SCREEN_FRAME_OPENING) {
            m_State = SCREEN_FRAME_SHOWN;
            // The frame number carries over; the looping player wraps it.
            m_Anim.SetAnimation(HoldAnimation(m_Look));
            m_Anim.SetLoop(true);
        } else if (m_State == SCREEN_FRAME_CLOSING) {
            m_State = SCREEN_FRAME_HIDDEN;
        }
    }
    m_Anim.ScnePlayer::Draw(false);
}

void CScreenFrame::Draw() {
    if (!IsLoaded()) return;
    // The layer is selected even when the frame is hidden.
    if (!CRenderLayerMgr::Select(kLayer)) return;
    if (m_State == SCREEN_FRAME_HIDDEN) return;
    m_Anim.Draw(nullptr);
}

// ---------------------------------------------------------------------------
// The singleton

int32_t ScreenFrameCreate() {
    // An existing frame is kept. The result is 1 even when the allocation fails; g_Frame then
    // stays null and the other entry points do nothing.
    if (g_Frame) return 1;
    g_Frame = new (std::nothrow) CScreenFrame;
    if (!g_Frame) KoPrintWarning("ScreenFrameCreate: no memory for the screen frame");
    return 1;
}

int32_t ScreenFrameDestroy() {
    if (!g_Frame) return 0;
    delete g_Frame;
    g_Frame = nullptr;
    return 1;
}

CScreenFrame* ScreenFrameGet() { return g_Frame; }

void ScreenFrameLoad() {
    if (g_Frame) g_Frame->Load();
}

void ScreenFrameRelease() {
    if (g_Frame) g_Frame->Release();
}

int32_t ScreenFrameUpdate() {
    if (!g_Frame) return 0;
    g_Frame->Update();
    return 1;
}

void ScreenFrameDraw() {
    if (g_Frame) g_Frame->Draw();
}

// The look matters only for opening. A close from here or from ScreenFrameSetStory closes
// whichever look is showing.
void ScreenFrameSet(int32_t show, int32_t lookFlag, int32_t atOnce) {
    const int32_t look = lookFlag == 0 ? 1 : 0;
    if (show)
        ScreenFrameCommand(atOnce ? SCREEN_FRAME_OPEN_AT_ONCE : SCREEN_FRAME_OPEN, look);
    else
        ScreenFrameCommand(atOnce ? SCREEN_FRAME_CLOSE_AT_ONCE : SCREEN_FRAME_CLOSE, look);
}

void ScreenFrameSetStory(int32_t show, int32_t atOnce) {
    if (show)
        ScreenFrameCommand(atOnce ? SCREEN_FRAME_OPEN_AT_ONCE : SCREEN_FRAME_OPEN, 2);
    else
        ScreenFrameCommand(atOnce ? SCREEN_FRAME_CLOSE_AT_ONCE : SCREEN_FRAME_CLOSE, 2);
}

void ScreenFrameCommand(int32_t command, int32_t look) {
    if (g_Frame) g_Frame->Command(command, look);
}

void ScreenFrameNop() {}
