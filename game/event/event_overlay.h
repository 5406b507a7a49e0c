#pragma once

#include <cstdint>

class CEventScene;
class CScneAnim;
class CScneTexList;
class ScneScene;
class XgHandle;
class XgTexture;
class XgTextureSurface;

// Sound effects of the event overlay and the camera works go through one
// call, so that tests can hear them without a sound system: with a hook
// installed the hook takes the id instead of SndPlaySe.
using EventSeHook = void (*)(uint32_t id);
EventSeHook EventSetSeHook(EventSeHook hook);  // returns the one it replaced
void EventPlaySe(uint32_t id);

// Where and with whom an event scene plays; copied whole for the overlay's
// captions.
struct SEventPlacement {
    const float* baseMatrix;  // 16 floats, or null for identity
    uint32_t flags;           // the scene's initial flag word
    int32_t slotA;            // first event fighter's slot, 0 none
    int32_t characterA;       // player 0's character type
    int32_t slotB;            // second event fighter's slot, 0 none
    int32_t characterB;       // player 1's character type
    int32_t surfaceRow;       // caption table row
};

// Cell states.
enum : int32_t {
    EVOVL_IDLE = 0,
    EVOVL_INTRO = 1,
    EVOVL_LOOP = 2,
    EVOVL_OUTRO = 3,
    EVOVL_HIDDEN = 4,
};

constexpr int32_t EVOVL_ROWS = 3;
constexpr int32_t EVOVL_CELLS = 12;
constexpr int32_t EVOVL_CAPTIONS = 10;
constexpr int32_t EVOVL_PORTRAITS = 11;

// The 2D layer of event scenes: up to three rows of twelve animated cells
// from the event's banks, captions on cells, and one character portrait.
// One instance for the whole run (engine start to shutdown); every call
// below works on it and does nothing without it. Commands on rows, cells or
// scenes that are not there do nothing. Main thread only.
class CEventOverlay {
public:
    static constexpr uint32_t kShowSound = 0x8000278au;
    static constexpr uint32_t kRowOneSound = 0x80002788u;

    // Engine start; an existing overlay is kept. Null when allocation fails.
    static CEventOverlay* Create();
    static void Destroy();
    static CEventOverlay* Get();
    // The per-frame hook of the singleton list (nothing to do).
    static void Update() {}

    static void SetEventFlag();
    static int32_t IsEventFlag();
    static void SetBusyA(int32_t v);
    static void SetBusyB(int32_t v);
    static int32_t IsBusyA();
    static int32_t IsBusyB();
    static void SetCurrentScene(CEventScene* scene);
    static CEventScene* GetCurrentScene();
    static void SetPlacement(const SEventPlacement& placement);
    static const SEventPlacement* GetPlacement();

    // Rows of (scene, type) from the play-scene data; 0 without rows, else
    // the number of characters whose portraits the scene's banks ask for.
    static int32_t LoadEvent(int32_t character, int32_t index, int32_t scene, int32_t type);
    static void ReleaseEvent();
    static void LoadPortraits(int32_t count, const int32_t* characters);
    static void ReleasePortraits();
    // n 0-10 a character, 100 player 0's, 200 player 1's; others ignored.
    static void SetCharacter(int32_t n, int32_t unused);
    static void ClearCharacter();
    static void Show(int32_t kind, int32_t p, int32_t x, int32_t y);
    static void Hide(int32_t kind);
    static void HideRow(int32_t row);
    static void Animate();
    static void DrawAll();
    // An event-module command {kind, value, on, p, x, y}.
    static void Command(int32_t kind, int32_t value, int32_t on, int32_t p, int32_t x, int32_t y);

    // For the event scene and tests.
    static int32_t GetRowCount();
    static int32_t GetCellState(int32_t row, int32_t cell);
    static void GetCellOffset(int32_t row, int32_t cell, float* x, float* y);
    static CScneAnim* GetCell(int32_t row, int32_t cell);
    static int32_t GetPortraitIndex();
    static int32_t IsPortraitDrawn();
    static int32_t HasPortrait(int32_t character);
    static int32_t GetCaptionCount();
    static int32_t GetEventType();
    // The caption table entry of (surface row, character): bank and texture
    // item; false outside the 9 x 9 table or for an entry without bank.
    static bool CaptionEntry(int32_t row, int32_t character, int32_t* bank, int32_t* item);
    // The position of caption id `id` in the entry's id list (the surface of
    // the entry's texture that shows it), -1 when the list lacks it.
    static int32_t CaptionIdPosition(int32_t row, int32_t character, int32_t id);

private:
    struct Cell {
        ScneScene* scene = nullptr;
        CScneAnim* anim = nullptr;
        int32_t state = EVOVL_IDLE;
        float x = 0.0f, y = 0.0f;
    };
    struct Row {
        XgHandle* texture = nullptr;
        CScneTexList* texList = nullptr;
        Cell cells[EVOVL_CELLS];
        int32_t cellCount = 0;
    };
    struct Portrait {
        ScneScene* scene = nullptr;
        CScneAnim* anim = nullptr;
    };

    void StartCell(Cell* cell, int32_t priority);
    void EndCell(Cell* cell);
    void Caption(Cell* cell, int32_t p);
    void ReleaseRows();
    void ReleaseCaptions();
    void ReleasePortraitData();
    void ShowPair(int32_t n, int32_t p, int32_t x, int32_t y);

    int32_t m_PortraitAnimate = 0, m_PortraitDraw = 0, m_PortraitIndex = -1;
    XgHandle* m_PortraitTexture = nullptr;
    CScneTexList* m_PortraitTexList = nullptr;
    Portrait m_Portraits[EVOVL_PORTRAITS];
    int32_t m_RowCount = 0;
    int32_t m_Animate = 1, m_Draw = 1;
    Row m_Rows[EVOVL_ROWS];
    int32_t m_BusyA = 0, m_BusyB = 0;
    int32_t m_EventFlag = 0;
    CEventScene* m_Scene = nullptr;
    SEventPlacement m_Placement{};
    XgTextureSurface* m_CaptionSurfaces[EVOVL_CAPTIONS] = {};
    XgTexture* m_CaptionTextures[EVOVL_CAPTIONS] = {};
    int32_t m_CaptionCount = 0;
    int32_t m_StartCounter = 0;
    int32_t m_EventType = -1;
};
