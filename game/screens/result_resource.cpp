/*
 * Keeps one shared resource task that loads the result bank and then serves layout data, texture
 * lists, digit sprites, a running total and a counting sound. Create picks a layout and starts the
 * task, whose constructor requests the bank; Main waits for it, builds everything on a later call
 * and marks itself ready. Until then the drawing, total and sound functions do nothing and return
 * 0, so callers can poll them. Destroying the task gives back the bank and the player and clears
 * the shared pointer, after which Create can start again.
 */
#include "game/screens/result_resource.h"

#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_link_data.h"
#include "game/screens/screen_links.h"
#include "game/sprite/scne_anim.h"
#include "graphics/xg_vector.h"

namespace Result {

namespace {

constexpr const char* kRequester = "Result::TResource::TResource(ApTask *, const Result::SInfo *)";
constexpr const char* kReleaser = "Result::TResource::~TResource()";

// Indexed by item number. Entry 0 is the bank, 1 to 4 feed the two texture lists, and 8 to 20 are
// the shared sprites in m_Parts order, so reordering those breaks the digit lookup.
constexpr int32_t kItems[100] = {
    430, 107, 106, 105, 104, 40,  39,  0,  72, 73,  // 0-9
    61,  62,  63,  64,  65,  66,  67,  68, 69, 70,  // 10-19 small digits
    71,  24,  18,  19,  29,  43,  55,  57, 56, 59,  // 20-29
    60,  54,  53,  58,  44,  45,  46,  47, 48, 49,  // 30-39
    50,  51,  52,  86,  88,  90,  92,  87, 89, 91,  // 40-49
    93,  94,  95,  96,  97,  98,  99,  85, 25, 16,  // 50-59
    15,  11,  12,  14,  17,  28,  13,  26, 20, 27,  // 60-69
    21,  74,  75,  78,  79,  80,  81,  37, 32, 33,  // 70-79
    34,  35,  36,  38,  103, 101, 102, 41, 42, 31,  // 80-89
    2,   3,   4,   5,   6,   7,   10,  9,  10, 8,   // 90-99
};

// Words 100-181 of the default instance.
constexpr float kDefault[82] = {
    -103, 0,   -60, 0,   0,   0,   44,     0,      88,  0, -30, 15, 247, 540, 247, 637,  // 100-115
    414,  300, 457, 300, 523, 300, 567,    300,                                          // 116-123
    461,  300, 504, 300, 570, 300, 614,    300,                                          // 124-131
    494,  300, 565, 300,                                                                 // 132-135
    461,  300, 504, 300, 570, 300, 614,    300,                                          // 136-143
    457,  300, 495, 300, 539, 300,                                                       // 144-149
    230,  2,   290, 2,   373, 2,   433,    2,      493, 2,                               // 150-159
    332,  25,  0,   150, 0,   50,                                                        // 160-165
    100,  0,   181, 0,   242, 0,   303,    0,                                            // 166-173
    233,  253, 233, 423, 233, 40,  0.666f, 0.666f,                                       // 174-181
};

// Mostly half of the overseas layout: word 112 is 511 / 2 = 255.5. The y words from 113 to 149
// also get 48 added, as in 540 / 2 + 48 = 318, and words 175 and 177 get 50. The scales in 180 and
// 181 stay as they are. Nothing derives these numbers, so a layout change must be repeated here by
// hand.
constexpr float kMode1[82] = {
    -51.5f, 0,      -30,    0,      0,      0,   22,     0,      44,     0,   -15,    7.5f,
    255.5f, 318,    226.5f, 366.5f, 222,    198, 243.5f, 198,    276.5f, 198, 298.5f, 198,  // 116-123
    230.5f, 198,    252,    198,    285,    198, 307,    198,                               // 124-131
    247,    198,    282.5f, 198,                                                            // 132-135
    230.5f, 198,    252,    198,    285,    198, 307,    198,                               // 136-143
    293.5f, 198,    312.5f, 198,    334.5f, 198,                                            // 144-149
    115,    1,      145,    1,      186.5f, 1,   216.5f, 1,      246.5f, 1,                 // 150-159
    166,    12.5f,  0,      75,     0,      25,                                             // 160-165
    50,     0,      90.5f,  0,      121,    0,   151.5f, 0,                                 // 166-173
    116.5f, 176.5f, 116.5f, 261.5f, 116.5f, 20,  0.666f, 0.666f,                            // 174-181
};

// Runs at compile time; the array reference accepts only tables of exactly 82 words.
constexpr SInfo MakeInfo(const float (&positions)[82], bool overseas) {
    SInfo info{};
    for (int i = 0; i < 100; ++i) info.item[i] = kItems[i];
    for (int i = 0; i < 82; ++i) info.position[i] = positions[i];
    if (overseas) {
        // Only the attempt digits and the special kinds 1, 5 and 6 move.
        const float moved[][3] = {{112, 511, 540}, {114, 453, 637}, {116, 444, 300}, {118, 487, 300}, {120, 553, 300},
                                  {122, 597, 300}, {144, 587, 300}, {146, 625, 300}, {148, 669, 300}};
        for (const auto& m : moved) {
            // Each row is a word number with its new x and y. Word 112 writes indices 12 and 13,
            // since the table starts at word 100.
            info.position[static_cast<int>(m[0]) - 100] = m[1];
            info.position[static_cast<int>(m[0]) - 99] = m[2];
        }
    }
    return info;
}

constexpr SInfo kDefaultInfo = MakeInfo(kDefault, false);
constexpr SInfo kOverseasInfo = MakeInfo(kDefault, true);
constexpr SInfo kMode1Info = MakeInfo(kMode1, false);

// Set by Create and cleared by the destructor; the pointer itself doesn't keep the task alive.
TResource* g_Resource = nullptr;

// Null during loading and building too, so a caller that gets a pointer can rely on Main having
// completed its build step.
TResource* Ready() { return g_Resource && g_Resource->m_State == RESOURCE_STATE_READY ? g_Resource : nullptr; }

// The sprites are shared by all callers and keep the last colour set, so a null colour must clear
// it or the previous caller's colour would show.
int DrawPart(CSprPart* part, const xgMatrix* matrix, const uint32_t* colour) {
    if (colour)
        part->SetNodeColor(colour);
    else
        part->ClearNodeColor();
    part->Draw(matrix);
    return 1;
}

}  // namespace

const SInfo* GetDefaultInfo() { return &kDefaultInfo; }
const SInfo* GetOverseasInfo() { return &kOverseasInfo; }
const SInfo* GetMode1Info() { return &kMode1Info; }

// The info must outlive the task, because Main and the destructor read it again; the three layouts
// here are static. A count player of -2 means none has been created.
TResource::TResource(ApTask* parent, const SInfo* info)
    : CGameTask(parent),
      m_State(RESOURCE_STATE_LOADING),
      m_Info(info),
      m_TotalBase(0),
      m_TotalRunning(0),
      m_TexListA(nullptr),
      m_TexListB(nullptr),
      m_CountPlayer(-2) {
    for (CSprPart& part : m_Parts) part.Init();
    CDataBank::Request(kRequester, info->Item(0));
}

TResource::~TResource() {
    delete m_TexListA;
    delete m_TexListB;
    // Balances the constructor's request, whatever state was reached.
    CDataBank::Release(kReleaser, m_Info->Item(0));
    // A task destroyed before its build step still has -2 here and no player to release.
    if (m_CountPlayer != -2) ScreenReleasePlayer(m_CountPlayer);
    if (g_Resource == this) g_Resource = nullptr;
    for (CSprPart& part : m_Parts) part.Release();
}

void TResource::Main() {
    const int32_t bank = m_Info->Item(0);
    if (m_State == RESOURCE_STATE_LOADING) {
        // Only the state changes on this call; the build waits for the next one.
        if (CDataBank::IsReady(bank)) m_State = RESOURCE_STATE_BUILDING;
        return;
    }
    if (m_State != RESOURCE_STATE_BUILDING) return;
    m_TexListA = SprNewTexList(bank, m_Info->Item(3), m_Info->Item(1), kRequester);
    m_TexListB = SprNewTexList(bank, m_Info->Item(4), m_Info->Item(2), kRequester);
    // Item 8 becomes part 0 (big digits), item 9 part 1 (big comma), items 10 to 19 parts 2 to 11
    // (small digits) and item 20 part 12 (small comma).
    for (int32_t i = 0; i < 13; ++i) m_Parts[i].Create(bank, m_TexListA, m_Info->Item(8 + i), 2500);
    m_CountPlayer = ScreenCreatePlayer(4);
    // Set last, since this state is what opens the accessors to the members built above.
    m_State = RESOURCE_STATE_READY;
}

TResource* Create(ApTask* parent) {
    // A second call returns the existing task and ignores its parent, so the lifetime stays tied
    // to the first caller's parent.
    if (g_Resource) return g_Resource;
    const SInfo* info = &kDefaultInfo;
    // Screen mode 1 is tested first and wins over the overseas setting. If creation gives null,
    // the pointer stays null and a later call tries again.
    if (AppGetScreenMode() == 1)
        info = &kMode1Info;
    else if (CBackupMgr::IsOverseas())
        info = &kOverseasInfo;
    g_Resource = GameTaskCreate<TResource>(parent, info);
    return g_Resource;
}

// Unlike the other getters, this succeeds while the bank is still loading. A null out just tests
// for existence.
int Get(TResource** out) {
    if (!g_Resource) return 0;
    if (out) *out = g_Resource;
    return 1;
}

int IsReady() { return Ready() ? 1 : 0; }

// Asks the bank only in the loading state; once the bank has been seen ready, the answer is 0.
int IsRefused() {
    return g_Resource && g_Resource->m_State == RESOURCE_STATE_LOADING &&
                   CDataBank::IsRefused(g_Resource->m_Info->Item(0))
               ? 1
               : 0;
}

int GetInfo(const SInfo** out) {
    TResource* r = Ready();
    if (!r) return 0;
    if (out) *out = r->m_Info;
    return 1;
}

int GetTexList(CScneTexList** out) {
    TResource* r = Ready();
    // Even a ready resource returns 0 if its list is null, so a caller never receives a null list
    // along with success.
    if (!r || !r->m_TexListA) return 0;
    if (out) *out = r->m_TexListA;
    return 1;
}

int GetTexListB(CScneTexList** out) {
    TResource* r = Ready();
    if (!r || !r->m_TexListB) return 0;
    if (out) *out = r->m_TexListB;
    return 1;
}

int DrawDigit(int32_t digit, const xgMatrix* matrix, const uint32_t* colour) {
    TResource* r = Ready();
    if (!r || digit < 0 || digit > 9) return 0;
    // Each small digit has its own sprite: 7 is part 9, built from item 17. Values outside 0 to 9
    // were rejected above, as they would hit a comma or big sprite or leave the array.
    return DrawPart(&r->m_Parts[2 + digit], matrix, colour);
}

// Takes the colour before the matrix, the reverse of DrawDigit.
int DrawComma(const uint32_t* colour, const xgMatrix* matrix) {
    TResource* r = Ready();
    if (!r) return 0;
    return DrawPart(&r->m_Parts[12], matrix, colour);
}

int DrawBigDigit(int32_t digit, const xgMatrix* matrix, const uint32_t* colour) {
    TResource* r = Ready();
    if (!r || digit < 0 || digit > 9) return 0;
    // All big digits share one sprite whose frame number is the digit, so the frame must be set
    // before each draw.
    r->m_Parts[0].SetFrame(static_cast<float>(digit));
    return DrawPart(&r->m_Parts[0], matrix, colour);
}

int DrawBigComma(const uint32_t* colour, const xgMatrix* matrix) {
    TResource* r = Ready();
    if (!r) return 0;
    return DrawPart(&r->m_Parts[1], matrix, colour);
}

int ResetTotal() {
    TResource* r = Ready();
    if (!r) return 0;
    r->m_TotalBase = r->m_TotalRunning = 0;
    return 1;
}

int SetTotal(int32_t value) {
    TResource* r = Ready();
    if (!r) return 0;
    r->m_TotalBase = value;
    r->m_TotalRunning = 0;
    return 1;
}

// Commits points to the base and drops the partial amount, so a number that was counting isn't
// added twice. With base 1000 and partial 250, adding 250 leaves the total at 1250.
int AddTotal(int32_t value) {
    TResource* r = Ready();
    if (!r) return 0;
    r->m_TotalBase += value;
    r->m_TotalRunning = 0;
    return 1;
}

// Replaces the partial amount instead of adding to it: 100 followed by 250 counts as 250. The base
// is untouched.
int SetTotalPartial(int32_t value) {
    TResource* r = Ready();
    if (!r) return 0;
    r->m_TotalRunning = value;
    return 1;
}

int GetTotal(int32_t* out) {
    TResource* r = Ready();
    if (!r) return 0;
    if (out) *out = r->m_TotalBase + r->m_TotalRunning;
    return 1;
}

int PlayCountSe() {
    TResource* r = Ready();
    if (!r || r->m_CountPlayer == -2) return 0;
    // Stopping first makes repeated calls restart the sound on the same player.
    ScreenStopPlayer(r->m_CountPlayer);
    ScreenPlaySeOnPlayer(r->m_CountPlayer, COUNT_SE);
    return 1;
}

int StopCountSe() {
    TResource* r = Ready();
    if (!r || r->m_CountPlayer == -2) return 0;
    ScreenStopPlayer(r->m_CountPlayer);
    return 1;
}

// The step for the result items' clocks: a frame delta of 1 at time scale 0.5 advances them by
// 0.5.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

void Translated(xgMatrix* out, const xgMatrix* base, float x, float y) {
    xgMatrix identity;
    // A null base means identity, so callers can place something by x and y alone.
    if (!base) base = xgMatrixIdentity(&identity);
    const xgVec3 v{x, y, 0, 0};
    xgMatrixTranslate(out, base, &v);
}

bool StartHeld(bool noBlockMeansHeld) {
    CNetLinkData* link = CNetLinkData::Get();
    // Without link data there is no input to read, so the caller decides the answer: the mission
    // banner passes false to keep its normal duration.
    if (!link) return noBlockMeansHeld;
    return link->Input(0)->start != 0;
}

}  // namespace Result
