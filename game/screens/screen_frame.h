#pragma once

#include <cstdint>

#include "game/sprite/scne_anim.h"

class ScneScene;
class XgHandle;

// The full-screen frame that the game opens over the picture and closes
// again: one 2D scene of bank 162 ("commonspr", scene 10, texture list 20,
// image 26) drawn on render layer 15, in three looks (0 and 1 for matches
// and event scenes, 2 for the prologue and epilogue). An engine singleton,
// not a task: the engine creates and destroys it, a stage task loads,
// updates, draws and releases its picture, everybody else sends commands.
// Every entry point does nothing without the frame; commands do nothing
// while the picture is not loaded. Main thread only.

enum : int32_t {
    SCREEN_FRAME_SHOWN = 4096,  // hold animation looping
    SCREEN_FRAME_HIDDEN = 4097,
    SCREEN_FRAME_OPENING = 4098,
    SCREEN_FRAME_CLOSING = 4099,
};
enum : int32_t {
    SCREEN_FRAME_OPEN = 256,
    SCREEN_FRAME_OPEN_AT_ONCE = 257,
    SCREEN_FRAME_CLOSE = 258,
    SCREEN_FRAME_CLOSE_AT_ONCE = 259,
};
constexpr int32_t SCREEN_FRAME_BANK = 162;

class CScreenFrame {
public:
    CScreenFrame() = default;
    ~CScreenFrame();
    CScreenFrame(const CScreenFrame&) = delete;
    CScreenFrame& operator=(const CScreenFrame&) = delete;

    // Builds the picture from bank 162 (which must be loaded): state hidden.
    // False (message) when the scene or texture list cannot be read.
    bool Load();
    void Release();
    bool IsLoaded() const { return m_Scene != nullptr; }
    void Command(int32_t command, int32_t look);
    void Update();
    void Draw();

    int32_t GetState() const { return m_State; }
    int32_t GetLook() const { return m_Look; }
    const CScneAnim& GetAnim() const { return m_Anim; }

private:
    // Open, close and hold animations of a look for the current screen mode.
    static int32_t OpenAnimation(int32_t look);
    static int32_t CloseAnimation(int32_t look) { return OpenAnimation(look) + 1; }
    static int32_t HoldAnimation(int32_t look) { return OpenAnimation(look) + 2; }
    void Select(int32_t animation, float frame, bool loop);

    int32_t m_State = SCREEN_FRAME_HIDDEN;
    CScneAnim m_Anim;
    ScneScene* m_Scene = nullptr;
    CScneTexList* m_TexList = nullptr;
    XgHandle* m_Image = nullptr;
    int32_t m_Look = 0;
};

// The singleton's entry points.
int32_t ScreenFrameCreate();   // 1
int32_t ScreenFrameDestroy();  // 1, or 0 without a frame
CScreenFrame* ScreenFrameGet();
void ScreenFrameLoad();
void ScreenFrameRelease();
int32_t ScreenFrameUpdate();  // 0 without a frame
void ScreenFrameDraw();
// show non-zero opens, zero closes; look 1 when lookFlag is 0, else look 0.
void ScreenFrameSet(int32_t show, int32_t lookFlag, int32_t atOnce);
// The same with look 2 (prologue and epilogue).
void ScreenFrameSetStory(int32_t show, int32_t atOnce);
void ScreenFrameCommand(int32_t command, int32_t look);
void ScreenFrameNop();
