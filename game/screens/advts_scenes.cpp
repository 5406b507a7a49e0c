/*
 * Runs the attract loop's logo, board identifier, movie, title and demo screens as small state
 * machines. Main advances a state number, mostly by timers that add the scaled frame delta, and
 * Draw picks what to show from that state. State 0 loads pictures if their bank is ready and
 * starts the fade or movie; the chained scenes report progress through the STARTED and FINISHED
 * status bits. A refused bank does not stop a scene, so pictures are null-checked. The two movie
 * scenes share movie row 0, so each releases it in its destructor.
 */
#include "game/screens/advts_scenes.h"

#include <cstring>

#include "board/am_osinfo.h"
#include "framework/ko_print.h"
#include "framework/ko_string.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/bank/data_bank.h"
#include "game/flow/command_watcher.h"
#include "game/machine/backup_mgr.h"
#include "game/machine/board_io.h"
#include "game/machine/credit_mgr.h"
#include "game/machine/system_io.h"
#include "game/movie_task.h"
#include "game/render/fade_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/screens/advts_ctrl.h"
#include "game/sprite/scne_anim.h"
#include "game/sprite/spr_layout.h"
#include "graphics/xg_vector.h"
#include "media/snd_manager.h"
#include "scene/scne_data.h"

namespace {

constexpr int32_t kAdvertiseBank = 90;
constexpr int32_t kDemoBank = 92;
constexpr int32_t kLayer2D = 13;
constexpr uint32_t kCreditChangeSe = 0x800027EBu;
constexpr int32_t kTitleVoice = 1112;

// Outlives the task. It is cleared once the white fade-in to the second logo has passed, so a logo
// scene killed before that leaves the second logo due next time.
int32_t g_SecondLogoPending = 1;

float Step() { return AppGetFrameDelta() * AppGetTimeScale(); }

// Status bits are added to the word, not written over it, so STARTED stays set after FINISHED and
// other bits survive.
void MarkStarted(ApTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_STARTED); }
void MarkFinished(ApTask* task) { task->SetStatus(task->GetStatus() | GAME_TASK_FINISHED); }

// The caller owns the returned layout and has to delete it.
CSprLayout* NewLayout(int32_t bank, int32_t scene, int32_t texList, int32_t image, int32_t priority, int32_t loop) {
    CSprLayout* layout = new CSprLayout;
    const CSprLayout::SInfo info = {bank, scene, texList, image, 0, -1, priority, loop};
    layout->Load(info);
    return layout;
}

// Frame 0 and evaluated.
void Rewind(CScneAnim* player) {
    // A layout may have no player, so callers pass GetPlayer() on without testing it.
    if (!player) return;
    player->SetFrame(0.0f);
    player->ScnePlayer::Draw(false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Logo

TAdvtsLogo::TAdvtsLogo(ApTask* parent) : CGameTask(parent) {}

// m_BoardId is not deleted here: it was created as a child task of this one, not as an owned
// picture.
TAdvtsLogo::~TAdvtsLogo() {
    delete m_First;
    delete m_Second;
}

ApTask* TAdvtsLogo::Create(ApTask* parent) { return GameTaskCreate<TAdvtsLogo>(parent); }

void TAdvtsLogo::SetSecondLogoPending(int32_t pending) { g_SecondLogoPending = pending; }
int32_t TAdvtsLogo::IsSecondLogoPending() { return g_SecondLogoPending; }

// A change of state returns before the addition at the end, so the new state begins with the timer
// at exactly 0. With a step of 1, state 1 adds up to 30 and the call after that moves on. The
// timed states total 300 frames with one logo (30 + 240 + 30) and 600 with both.
void TAdvtsLogo::Main() {
    switch (m_State) {
        case 0: {
            // Without the bank (refused: the controller no longer waits
            // for it) the logos' time passes on a black screen.
            if (CDataBank::IsReady(kAdvertiseBank)) {
                // Region 0 has its own first logo, scene 6; the other regions share scene 7. The
                // second logo is scene 3 everywhere.
                const int32_t scene = CBackupMgr::GetRegion() == 0 ? 6 : 7;
                m_First = NewLayout(kAdvertiseBank, scene, 15, 19, 5000, 0);
                m_Second = NewLayout(kAdvertiseBank, 3, 15, 19, 5000, 0);
                Rewind(m_First->GetPlayer());
                Rewind(m_Second->GetPlayer());
            }
            m_BoardId = GameTaskCreate<TAdvtsBoardId>(this);
            m_Timer = 0.0f;
            CFadeMgr::Reset();
            CFadeMgr::FadeOut(0);
            CFadeMgr::FadeIn(30);
            m_State = 1;
            MarkStarted(this);
            return;
        }
        case 1:
            if (m_Timer >= 30.0f) {
                m_State = 2;
                m_Timer = 0.0f;
                return;
            }
            break;
        case 2:
            if (m_Timer >= 240.0f) {
                m_State = 3;
                m_Timer = 0.0f;
                CFadeMgr::Reset();
                // The flag picks the fade colour here and is read again in state 3 to pick the
                // next state. It has to keep its value in between, or a white fade-out would lead
                // to the end of the scene.
                if (g_SecondLogoPending) {
                    CFadeMgr::FadeOutWhite(30);
                } else {
                    CFadeMgr::FadeOut(30);
                }
                return;
            }
            break;
        case 3:
            if (m_Timer >= 30.0f) {
                if (g_SecondLogoPending) {
                    m_State = 4;
                    m_Timer = 0.0f;
                    CFadeMgr::Reset();
                    CFadeMgr::FadeInWhite(30);
                } else {
                    MarkFinished(this);
                    // State 7 falls to the default case: the timer stops, nothing is drawn and
                    // FINISHED is not set again.
                    m_State = 7;
                }
                return;
            }
            break;
        case 4:
            if (m_Timer >= 30.0f) {
                m_State = 5;
                m_Timer = 0.0f;
                g_SecondLogoPending = 0;
                return;
            }
            break;
        case 5:
            if (m_Timer >= 240.0f) {
                m_State = 6;
                m_Timer = 0.0f;
                CFadeMgr::Reset();
                CFadeMgr::FadeOut(30);
                return;
            }
            break;
        case 6:
            if (m_Timer >= 30.0f) {
                MarkFinished(this);
                m_State = 7;
                return;
            }
            break;
        default:
            return;
    }
    m_Timer += Step();
}

void TAdvtsLogo::Draw() {
    // The picture changes on entering state 4, when the white fade-out has run its time, so the
    // swap is hidden. Either pointer is null when the bank was not ready.
    CSprLayout* layout = m_State >= 1 && m_State <= 3 ? m_First : m_State >= 4 && m_State <= 6 ? m_Second : nullptr;
    if (!layout) return;
    CRenderLayerMgr::Select(kLayer2D);
    layout->Draw();
}

// ---------------------------------------------------------------------------
// Board identifiers

namespace {
constexpr char kGlyphOrder[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
}

TAdvtsBoardId::TAdvtsBoardId(ApTask* parent) : CGameTask(parent) {}

TAdvtsBoardId::~TAdvtsBoardId() {
    // The player was set up with the scene and the texture list, so it goes first. m_Image is a
    // bank entry and is not deleted here.
    delete m_Player;
    delete m_Scene;
    delete m_TexList;
}

int32_t TAdvtsBoardId::GlyphOf(char c) {
    // strchr also finds the terminating zero, which would give 37, one past the last glyph.
    // Otherwise '0' gives 0, 'A' gives 10 and '-' gives 36; a space or a lower-case letter gives
    // -1.
    if (c == '\0') return -1;
    const char* at = std::strchr(kGlyphOrder, c);
    return at ? static_cast<int32_t>(at - kGlyphOrder) : -1;
}

TAdvtsBoardId::SLine TAdvtsBoardId::LineOf(int32_t line, int32_t screenMode) {
    if (screenMode == 1) return {185.0f, line == 0 ? 285.0f : 300.0f, 10.0f};
    return {370.0f, line == 0 ? 570.0f : 600.0f, 20.0f};
}

// State 0 waits for the bank, state 1 builds the player and both texts once, and state 2 animates.
// The identifiers are read in state 1 alone, so a board that answers later does not change the
// text.
void TAdvtsBoardId::Main() {
    switch (m_State) {
        case 0:
            if (CDataBank::IsReady(kAdvertiseBank)) m_State = 1;
            // Nothing to show without the bank (its message names it).
            if (CDataBank::IsRefused(kAdvertiseBank)) m_State = 3;
            break;
        case 1: {
            m_Image = CDataBank::GetEntry(kAdvertiseBank, 20);
            XgHandle* list = CDataBank::GetEntry(kAdvertiseBank, 16);
            m_TexList = new CScneTexList;
            m_TexList->Load(CBankData::GetData(list), CBankData::GetDataSize(list));
            m_TexList->SetImage(m_Image);
            XgHandle* scene = CDataBank::GetEntry(kAdvertiseBank, 0);
            m_Scene = new ScneScene(CBankData::GetData(scene), CBankData::GetDataSize(scene));
            m_Player = new CScneAnim;
            m_Player->Setup(m_TexList, m_Scene, 0, 1.0f, 0);
            m_Player->SetAnimation(0);
            Rewind(m_Player);
            // One byte longer than the record's field and zeroed, so a serial that fills the field
            // still ends in a zero. Without a board state the line shows its label alone.
            char serial[sizeof(AmSysDataBoardRecord::serial) + 1] = {};
            if (const BoardIoState* board = CSystemIo::GetBoardState(1)) {
                std::memcpy(serial, board->boardRecord.serial, sizeof board->boardRecord.serial);
            }
            char base[64] = {};
            // A non-zero answer means failure and leaves the identifier empty. The last byte is
            // then forced to zero so that formatting stops inside the buffer.
            if (amOsinfoGetBaseBoardId(base) != 0) base[0] = '\0';
            base[sizeof base - 1] = '\0';
            KoSnprintf(m_MainText, sizeof m_MainText, "MAIN BD ID %s", serial);
            KoSnprintf(m_BaseText, sizeof m_BaseText, "BASE BD ID %s", base);
            m_State = 2;
            break;
        }
        case 2:
            m_Player->ScnePlayer::Update(Step() * 0.8f);
            m_Player->ScnePlayer::Draw(false);
            break;
        default:
            break;
    }
}

// One player serves all the glyphs, so each character has to select its animation and evaluate it
// before drawing. Skipped characters still take a cell: the serial follows the 11 characters of
// "MAIN BD ID ", so in the full-size layout it starts at 370 + 11 * 20 = 590.
void TAdvtsBoardId::DrawLine(const char* text, const SLine& line) {
    for (int32_t i = 0; text[i] != '\0'; ++i) {
        const int32_t glyph = GlyphOf(text[i]);
        if (glyph < 0) continue;  // the cell stays empty
        m_Player->SetAnimation(glyph);
        m_Player->ScnePlayer::Draw(false);
        xgMatrix m;
        xgMatrixIdentity(&m);
        const xgVec3 at = {line.x + static_cast<float>(i) * line.step, line.y, 0.0f, 0.0f};
        xgMatrixTranslateSelf(&m, &at);
        m_Player->Draw(&m);
    }
}

void TAdvtsBoardId::Draw() {
    if (m_State != 2) return;
    CRenderLayerMgr::Select(kLayer2D);
    const int32_t mode = AppGetScreenMode();
    DrawLine(m_MainText, LineOf(0, mode));
    DrawLine(m_BaseText, LineOf(1, mode));
}

// ---------------------------------------------------------------------------
// Attract movie

namespace {
// A movie row whose file is missing or refused keeps answering that it
// plays, without ever showing a frame: the attract's movie scenes give up on
// it after this many frames without a picture, so that the loop goes on.
constexpr int32_t kMovieNoPictureFrames = 300;
}  // namespace

// A frame number of 0 or more counts as a picture and resets the count, so only an unbroken run of
// calls without one ends the wait. The 300th such call warns and returns false; both callers then
// leave their playing state, which keeps the warning to one.
bool AdvtsMovieRowPlays(int32_t* framesWithoutPicture) {
    if (!TMovieTask::IsPlaying(0)) return false;
    if (TMovieTask::GetFrame(0) >= 0.0f) {
        *framesWithoutPicture = 0;
        return true;
    }
    if (++*framesWithoutPicture < kMovieNoPictureFrames) return true;
    KoPrintWarning("attract: the movie shows no picture; the scene goes on without it\n");
    return false;
}

TAdvtsMovie::TAdvtsMovie(ApTask* parent) : CGameTask(parent) {}

TAdvtsMovie::~TAdvtsMovie() { TMovieTask::Release(0); }

ApTask* TAdvtsMovie::Create(ApTask* parent) { return GameTaskCreate<TAdvtsMovie>(parent); }

void TAdvtsMovie::Main() {
    if (m_State == 0) {
        CFadeMgr::Reset();
        TMovieTask::Play(0, CBackupMgr::IsOverseas() ? 1 : 0, 0, 0);
        TMovieTask::Begin(0);
        m_State = 1;
        MarkStarted(this);
        return;
    }
    if (m_State != 1) return;
    const float count = TMovieTask::GetFrameCount(0);
    // The fade needs a movie longer than 60 frames; a count of 0 would otherwise start it at once.
    // With 1800 frames it starts at frame 1740, and m_FadeStarted keeps it from starting again on
    // the next call.
    if (!m_FadeStarted && count - 60.0f > 0.0f && TMovieTask::GetFrame(0) >= count - 60.0f) {
        CFadeMgr::FadeOut(60);
        m_FadeStarted = 1;
    }
    if (!AdvtsMovieRowPlays(&m_FramesWithoutPicture)) {
        MarkFinished(this);
        m_State = 2;
    }
}

// ---------------------------------------------------------------------------
// Title

namespace {
constexpr int32_t kTitleFirstItem = 10;
constexpr int32_t kTitleLastItem = 14;
// Indexed by item - 10, so item 13 has priority 4900. The separate frame layout, at 4700, falls
// between items 11 and 12 at 4800 and item 14 at 4500.
const int32_t kTitlePriorities[5] = {5000, 4800, 4800, 4900, 4500};
}  // namespace

TAdvtsTitle::TAdvtsTitle(ApTask* parent) : CGameTask(parent) {}

TAdvtsTitle::~TAdvtsTitle() {
    // Switches off every command, including the two that state 0 enabled, so none stays enabled
    // after the title.
    for (int32_t i = 0; i < COMMAND_COUNT; ++i) CommandWatcherEnable(i, 0);
    delete m_Set;
    delete m_Frame;
}

ApTask* TAdvtsTitle::Create(ApTask* parent) { return GameTaskCreate<TAdvtsTitle>(parent); }

// Player indices start at 0, so item 12 is player 2. The item is not range-checked; callers keep
// to 10 to 14.
CScneAnim* TAdvtsTitle::Item(int32_t item) const { return m_Set ? m_Set->GetPlayer(item - kTitleFirstItem) : nullptr; }

int32_t TAdvtsTitle::IsItemPlaying(int32_t item) const {
    if (item == 11) return m_Playing11;
    if (item == 12) return m_Playing12;
    if (item == 13) return m_Playing13;
    return 0;
}

// Only an animation still under way needs rewinding, because AdvanceOneShot puts a finished one
// back to frame 0.
void TAdvtsTitle::Restart(int32_t item, int32_t* playing) {
    if (CScneAnim* player = Item(item)) {
        if (*playing) player->SetFrame(0.0f);
    }
    *playing = 1;
}

void TAdvtsTitle::AdvanceOneShot(int32_t item, int32_t* playing) {
    CScneAnim* player = Item(item);
    if (!*playing || !player) return;
    // A fixed step of one frame per call, so the title's animations ignore the time scale that its
    // timer follows.
    player->ScnePlayer::Update(1.0f);
    player->ScnePlayer::Draw(false);
    if (player->GetFrame() >= static_cast<float>(player->GetLastFrame())) {
        player->SetFrame(0.0f);
        *playing = 0;
    }
}

void TAdvtsTitle::BuildPictures() {
    m_Set = new CSprLayoutSet;
    m_Set->Load(CSprLayoutSet::Range(kAdvertiseBank, kTitleFirstItem, kTitleLastItem, 17, 21, kTitlePriorities));
    // These three play once per credit change. With looping off they can reach the last frame,
    // which AdvanceOneShot takes as the end.
    for (int32_t item : {11, 12, 13}) {
        if (CScneAnim* player = Item(item)) player->SetLoop(false);
    }
    m_Frame = NewLayout(kAdvertiseBank, 2, 17, 21, 4700, 0);
}

void TAdvtsTitle::Main() {
    switch (m_State) {
        case 0:
            // Without the bank (refused: the controller no longer waits
            // for it) the title's time passes unseen.
            if (CDataBank::IsReady(kAdvertiseBank)) BuildPictures();
            CFadeMgr::FadeIn(30);
            AdvtsPlaySound(ADVTS_SOUND_VOICE, kTitleVoice);
            CommandWatcherEnable(0, 1);
            CommandWatcherEnable(1, 1);
            CommandWatcherEnable(2, 0);
            TCommandWatcher::Create(this);
            m_State = 1;
            MarkStarted(this);
            break;
        case 1:
            if (CFadeMgr::IsDone()) {
                // Credit changes alternate between items 11 and 12, with 13 played each time: the
                // first change plays 11 and 13, the second 12 and 13. Each one sets the 960 frames
                // running anew. They are looked at only in this state and once the fade-in is
                // done.
                if (CCreditMgr::IsCreditTextChanged()) {
                    m_Timer = 0.0f;
                    if (m_Toggle == 0) {
                        m_Toggle = 1;
                        Restart(11, &m_Playing11);
                    } else {
                        m_Toggle = 0;
                        Restart(12, &m_Playing12);
                    }
                    Restart(13, &m_Playing13);
                    AdvtsPlaySound(ADVTS_SOUND_SE, kCreditChangeSe);
                }
                AdvanceOneShot(11, &m_Playing11);
                AdvanceOneShot(12, &m_Playing12);
                AdvanceOneShot(13, &m_Playing13);
                for (int32_t item : {10, 14}) {
                    if (CScneAnim* player = Item(item)) {
                        player->ScnePlayer::Update(1.0f);
                        player->ScnePlayer::Draw(false);
                    }
                }
            }
            m_Timer += Step();
            // The bit is set and not taken back: a credit at 700 restarts the count but leaves the
            // permission to load in place.
            if (m_Timer >= 660.0f) SetStatus(GetStatus() | ADVTS_TITLE_EXPLANATION_MAY_LOAD);
            if (m_Timer >= 960.0f) {
                CFadeMgr::FadeOut(30);
                m_State = 2;
            }
            break;
        case 2:
            if (CFadeMgr::IsDone()) {
                MarkFinished(this);
                m_State = 3;
            }
            break;
        default:
            break;
    }
}

void TAdvtsTitle::Draw() {
    // Main enters state 1 with the timer at 0, so nothing is drawn until the first pass through
    // that state has advanced it.
    if ((m_State != 1 && m_State != 2) || m_Timer <= 0.0f) return;
    CRenderLayerMgr::Select(kLayer2D);
    for (int32_t item = kTitleFirstItem; item <= kTitleLastItem; ++item) {
        if (CScneAnim* player = Item(item)) player->Draw(nullptr);
    }
    if (m_Frame && CBackupMgr::IsVgaLayout()) m_Frame->Draw();
}

// ---------------------------------------------------------------------------
// Demo movie

namespace {
struct SDemoRow {
    int32_t movie;
    int32_t timeline;
};
constexpr SDemoRow kDemoRows[3] = {{2, 3}, {3, 4}, {4, 5}};
}  // namespace

TAdvtsDemo::TAdvtsDemo(ApTask* parent, int32_t index) : CGameTask(parent) {
    // Keeps the row within the three entries whatever the counter: 7 gives row 1 (movie 3,
    // timeline 4), and a negative counter gives row 0.
    m_Index = index < 0 ? 0 : index % 3;
    CDataBank::Request("TAdvtsDemo::TAdvtsDemo(ApTask *, signed int)", kDemoBank);
}

TAdvtsDemo::~TAdvtsDemo() {
    TMovieTask::Release(0);
    // Sounds stop and the timeline goes before the bank is released, because the timeline is bound
    // to that bank. The release matches the request in the constructor.
    SndStopAll();
    delete m_Caption;
    delete m_Timeline;
    CDataBank::Release("TAdvtsDemo::~TAdvtsDemo()", kDemoBank);
}

ApTask* TAdvtsDemo::Create(ApTask* parent, int32_t counter) { return GameTaskCreate<TAdvtsDemo>(parent, counter); }

int32_t TAdvtsDemo::MovieOf(int32_t index) { return kDemoRows[index < 0 ? 0 : index % 3].movie; }
int32_t TAdvtsDemo::TimelineOf(int32_t index) { return kDemoRows[index < 0 ? 0 : index % 3].timeline; }

void TAdvtsDemo::Main() {
    switch (m_State) {
        case 0:
            // A refused bank (its message names it) leaves the movie without
            // its caption and sounds.
            if (CDataBank::IsSettled(kDemoBank)) m_State = 1;
            break;
        case 1:
            CFadeMgr::Reset();
            SndStopAll();
            if (CDataBank::IsReady(kDemoBank)) {
                m_Caption = NewLayout(kDemoBank, 0, 1, 2, 5000, 1);
                Rewind(m_Caption->GetPlayer());
                m_Timeline = new CSeTimeline;
                m_Timeline->Bind(kDemoBank, kDemoRows[m_Index].timeline);
            }
            TMovieTask::Play(0, kDemoRows[m_Index].movie, 0, 0);
            TMovieTask::Begin(0);
            m_State = 2;
            MarkStarted(this);
            break;
        case 2: {
            if (CScneAnim* player = m_Caption ? m_Caption->GetPlayer() : nullptr) {
                player->ScnePlayer::Update(Step());
                player->ScnePlayer::Draw(false);
            }
            if (m_Timeline) m_Timeline->Update(Step());
            const float count = TMovieTask::GetFrameCount(0);
            // As in the attract movie, but over 30 frames: a movie of 900 frames starts to fade at
            // 870.
            if (!m_FadeStarted && count - 30.0f > 0.0f && TMovieTask::GetFrame(0) >= count - 30.0f) {
                CFadeMgr::FadeOut(30);
                m_FadeStarted = 1;
            }
            if (!AdvtsMovieRowPlays(&m_FramesWithoutPicture)) {
                MarkFinished(this);
                m_State = 3;
            }
            break;
        }
        default:
            break;
    }
}

void TAdvtsDemo::Draw() {
    // State 3 still draws, so the caption stays up after the movie ends until the task is killed.
    if ((m_State != 2 && m_State != 3) || !m_Caption) return;
    CRenderLayerMgr::Select(kLayer2D);
    m_Caption->Draw();
}
