/*
 * Runs the practice lessons as a small state machine driven by Main(): step 0 loads, step 1 waits
 * for the scene's sub index to rise above 0, step 2 runs the lessons. The fighters and markers are
 * read once per frame into m_View, and the checks, the choice of the next lesson and the marker
 * drawing work from that view. A lesson moves from m_Pending to m_Current when it starts,
 * CheckStep() judges it, and ChooseNextLesson() fills m_Pending again after a pause. Hits arrive
 * separately through OnDamage() and last until the end of the next Main().
 */
#include "game/flow/practice_course.h"

#include "framework/ko_print.h"
#include "game/app_test_settings.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/cpu_ctrl.h"
#include "game/fighter/zp.h"
#include "game/fighter/zp_states.h"
#include "game/flow/ctrl_generate.h"
#include "game/flow/practice_ctrl.h"
#include "game/flow/practice_sprite.h"
#include "game/net/net_link_data.h"
#include "game/render/render_layer_mgr.h"
#include "game/sprite/scne_anim.h"
#include "game/stage/gim_base.h"
#include "game/stage/gim_mgr.h"
#include "game/state/play_scene.h"
#include "graphics/xg_env.h"
#include "graphics/xg_math.h"
#include "graphics/xg_object.h"
#include "graphics/xg_vector.h"
#include "graphics/xgld_math.h"
#include "media/snd_manager.h"

namespace {

struct Lesson {
    float minTime;
    int32_t instruction;
    int32_t followUp;
};
// Indexed by lesson number. A follow-up of -1 means that completing the lesson shows no further
// sprite besides the praise.
const Lesson kLessons[PRACTICE_LESSONS] = {
    {0.0f, 3, 4},   {0.0f, 5, 6},   {0.0f, 7, 8},   {0.0f, 9, 10},  {0.0f, 11, 12}, {0.0f, 13, 14},
    {0.0f, 15, 16}, {0.0f, 17, 18}, {0.0f, 19, 20}, {0.0f, 21, 22}, {0.0f, 23, -1}, {0.0f, 24, -1},
};

struct Marker {
    int32_t lesson;
    int32_t gimmick;  // registration index in the gimmick manager
    float position[4];
    float scale[4];
    int32_t model;  // entry of the marker bank
};
// CheckFirst() reads markerAlive[1] directly for lesson 1, so that lesson has to stay in row 1.
const Marker kMarkers[PRACTICE_MARKERS] = {
    {0, 11, {47.0f, 0.1f, 120.0f, 1.0f}, {1.1f, 1.0f, 1.1f, 1.0f}, 116},
    {1, 8, {45.0f, 20.1f, 20.0f, 1.0f}, {1.1f, 1.0f, 1.1f, 1.0f}, 117},
    {2, 13, {41.484f, 35.083f, 5.579f, 1.0f}, {1.1f, 1.0f, 1.1f, 1.0f}, 115},
};
constexpr int32_t kMarkerBank = 475;

constexpr int32_t kSpriteTitle = 29;
constexpr int32_t kSpritePraise = 2;
// These limits are compared with timers that grow by FrameStep(), so they count scaled frames, not
// calls of Main().
constexpr float kAbandonFrames = 1200.0f;
constexpr float kNextLessonFrames = 180.0f;
constexpr float kFollowUpFrames = 300.0f;
// The opponent must come closer than the marker row's z + 10 for lessons 1 and 2.
constexpr float kLesson1MaxZ = 30.0f;
constexpr float kLesson2MaxZ = 20.0f;

constexpr uint32_t kSeInstruction = 0x800027d5u;
constexpr uint32_t kSeDone = 0x800027d7u;
constexpr uint32_t kSeDone2 = 0x800027bcu;
constexpr uint32_t kSePraise = 0x800027d6u;

constexpr int32_t kReasonFight = 2;
constexpr int32_t kReasonStart = 12;

// With a frame delta of 1 and a time scale of 0.5 each call adds 0.5, so the 1200-frame limit then
// takes 2400 calls.
float FrameStep() { return AppGetFrameDelta() * AppGetTimeScale(); }

// The -1 for a lesson without a marker is what ends the skip loop in ChooseNextLesson() and keeps
// DrawMarkers() from drawing.
int32_t MarkerRowOf(int32_t lesson) {
    for (int32_t r = 0; r < PRACTICE_MARKERS; ++r)
        if (kMarkers[r].lesson == lesson) return r;
    return -1;
}

// The states accepted as being at a base in the first half of lessons 3 and 4; the second half
// waits for ZP_ST_BASE_APPEAR.
bool IsBaseState(int32_t state) {
    return state == ZP_ST_BASE_WAIT || state == ZP_ST_BASE_HIDE || state == ZP_ST_MOVE_HIDE;
}

}  // namespace

// --- Creation

CPracticeCourse::CPracticeCourse(ApTask* parent) : CGameTask(parent) { PlayScene::SetCounter(-1); }

CPracticeCourse::~CPracticeCourse() {
    // The fighter may have been deleted before the course, so the stored pointer is only compared,
    // and used only if it is still the side-1 fighter.
    if (m_Listened && CCharaMgr::GetZpBySide(1) == m_Listened) m_Listened->RemoveListener(this);
    delete m_TexList;
}

CPracticeCourse* CPracticeCourse::Create(ApTask* parent) { return GameTaskCreate<CPracticeCourse>(parent); }

void PracticeCourseCreate(CCtrlGenerate* playRoot) {
    if (!CPracticeCourse::Create(playRoot))
        KoPrintWarning("CPracticeCourse: no memory for the practice course; the scene runs without lessons\n");
}

int32_t PracticeGetResultKind(bool cleared) {
    if (!cleared) return 2;
    const int32_t reason = PlayScene::GetClearReason();
    if (reason == kReasonStart) return 0;
    // The counter is -1 from the constructor on and becomes 1 in CompleteLesson(), when lesson 10
    // is done and no lesson was abandoned before it.
    if (reason == kReasonFight && PlayScene::GetCounter() == 1) return 1;
    return 2;
}

int32_t CPracticeCourse::OnDamage(CZp*, const SZpDamageResult* damage) {
    // A hit on body part 0 is ignored. The flag is read by the second check of lesson 1.
    if (damage && damage->record.bodyPart != 0) m_HitFlag = 1;
    return 0;
}

// --- What the lessons see

void CPracticeCourse::Observe(SPracticeView* view) {
    *view = SPracticeView{};
    // A zeroed view would look like a base with key 0, and lesson 8 compares these keys, so "no
    // base" needs its own value.
    view->baseId = -1;
    if (CZp* p = CCharaMgr::GetZpByPlayer(0)) {
        view->player = true;
        view->playerState = p->GetActionStateId();
        view->playerMoving = p->IsMoving();
        view->playerQuickZoom = p->IsQuickZoom();
        view->coverSide = p->GetCoverSide();
        if (CGimBase* base = p->GetBase()) {
            view->hasBase = true;
            view->baseType = base->GetTypeId();
            view->baseId = static_cast<int32_t>(base->GetKey());
        }
    }
    if (CZp* e = CCharaMgr::GetZpByPlayer(1)) {
        view->opponent = true;
        view->opponentState = e->GetActionStateId();
        view->opponentKnockedBack = e->IsKnockedBack();
        view->opponentDamaged = e->IsDamageResolved() != 0;
    }
    if (CZp* side1 = CCharaMgr::GetZpBySide(1)) {
        view->opponentSide1 = true;
        xgVec3 at{};
        side1->CalcPosition(&at);
        view->opponentZ = at.z;
    }
    for (int32_t r = 0; r < PRACTICE_MARKERS; ++r) {
        CGimBase* gimmick = CGimMgr::GetAt(kMarkers[r].gimmick);
        // A gimmick that is not there reads the same as a destroyed one, which makes lessons 0 and
        // 2 pass and lessons 1 and 2 be skipped.
        view->markerAlive[r] = gimmick && gimmick->GetHp() >= 1;
    }
}

bool CPracticeCourse::NeedPlayer() {
    if (m_View.player) return true;
    KoPrintWarningOnce(&m_ToldNoPlayer, "CPracticeCourse: no player fighter; lesson checks skipped\n");
    return false;
}

bool CPracticeCourse::NeedOpponent() {
    if (m_View.opponent) return true;
    KoPrintWarningOnce(&m_ToldNoOpponent, "CPracticeCourse: no opponent fighter; its lesson steps skipped\n");
    return false;
}

// --- Frame

void CPracticeCourse::Load() {
    m_TexList = PracticeNewTexList("CPracticeCourse");
    m_Step = 1;
    // Lesson 0 is queued here directly, so it starts in the first RunCourse() without the pause
    // that precedes later lessons.
    m_Pending = 0;
    m_Current = -1;
    for (int32_t r = 0; r < PRACTICE_MARKERS; ++r)
        m_Markers[r] = static_cast<XgObject*>(CDataBank::GetModel(kMarkerBank, kMarkers[r].model));
}

void CPracticeCourse::Main() {
    const float step = FrameStep();
    // Must come before the switch: RunCourse() judges this frame's view, and Draw() later uses the
    // same one.
    Observe(&m_View);
    switch (m_Step) {
        case 0:
            Load();
            break;
        case 1:
            if (PlayScene::GetSubIndex() > 0) {
                m_Step = 2;
                TPracticeSprite::Create(this, PRACTICE_SPRITE_BANK, m_TexList, {kSpriteTitle, 2000, 1, 1, 0, 0, 0.0f});
                if (CZp* opponent = CCharaMgr::GetZpBySide(1)) {
                    opponent->AddListener(this);
                    m_Listened = opponent;
                }
            }
            break;
        default:
            RunCourse(step);
            break;
    }
    m_CourseTimer += step;
    if (m_Step == 2) {
        SNetInput own{};
        CNetLinkData::ReadInput(&own, 0);
        if (own.start) PlayScene::SetCleared(kReasonStart, 120.0f);
    }
    // Cleared after the checks, so a hit reported since the last frame is seen by one RunCourse()
    // and cannot count for a later one.
    m_HitFlag = 0;
}

TPracticeSprite* CPracticeCourse::NewSprite(int32_t item, int32_t priority, bool threePhaseHold) {
    SPracticeSpriteDesc desc{item, priority, 0, 1, 0, 0, 0.0f};
    // TPracticeSprite::Main() tests endWithHold before threePhase, so the 60-frame hold decides
    // how such a sprite ends.
    if (threePhaseHold) {
        desc.endWithHold = 1;
        desc.threePhase = 1;
        desc.holdFrames = 60.0f;
    }
    return TPracticeSprite::Create(this, PRACTICE_SPRITE_BANK, m_TexList, desc);
}

// Dropping the pointer at once matters twice: the sprite may delete itself after its leaving
// animation, and a null m_Instruction is how RunCourse() knows that no lesson is active.
void CPracticeCourse::Leave(TPracticeSprite** sprite) {
    if (*sprite) (*sprite)->Leave();
    *sprite = nullptr;
}

// Each call starts a queued lesson, judges the active one, or waits out the pause before choosing
// the next. m_LessonTimer serves both as the age of the lesson and as the length of the pause, so
// it is reset at each change between them.
void CPracticeCourse::RunCourse(float step) {
    if (m_Pending != -1 && !m_Instruction) {
        const int32_t item = kLessons[m_Pending].instruction;
        if (item != -1) {
            // If the sprite cannot be made, the lesson still becomes current but is not checked,
            // and the next one is chosen once the pause is over.
            m_Instruction = NewSprite(item, 3000, false);
            SndPlaySe(kSeInstruction);
            m_LessonTimer = 0.0f;
        }
        SetThinkSet(m_Pending);
        AppTrace("practice lesson %d", m_Pending);
        m_Current = m_Pending;
        SelectStep(m_Current);
        m_Pending = -1;
        m_GiveUp = 0;
    }
    if (m_Instruction) {
        // The comparison is strict, so with a minimum of 0 a lesson is not checked in the frame
        // that starts it, while its timer is still 0.
        if (m_LessonTimer > kLessons[m_Current].minTime && CheckStep()) {
            CompleteLesson();
        } else if (m_LessonTimer > kAbandonFrames || m_GiveUp) {
            // Giving up early lands here too and costs the complete course just as a timeout does;
            // nothing sets this back to 1.
            m_NoTimeout = 0;
            Leave(&m_Instruction);
            m_LessonTimer = 0.0f;
        }
    } else if (m_LessonTimer > kNextLessonFrames) {
        ChooseNextLesson();
    }
    // The follow-up has its own timer because it outlives the pause: the next lesson can start
    // after 180 frames while this sprite stays until 300.
    if (m_FollowUp && m_FollowUpTimer > kFollowUpFrames) Leave(&m_FollowUp);
    m_LessonTimer += step;
    m_FollowUpTimer += step;
}

void CPracticeCourse::CompleteLesson() {
    // Kept until ChooseNextLesson() has read it, since the lessons after 5 and 9 depend on it.
    m_LessonDone = 1;
    SndPlaySe(kSeDone);
    SndPlaySe(kSeDone2);
    NewSprite(kSpritePraise, 2000, true);
    SndPlaySe(kSePraise);
    // An earlier follow-up may still be showing; it has to be sent off before m_FollowUp is
    // overwritten, or nothing would tell it to leave.
    Leave(&m_FollowUp);
    const int32_t followUp = kLessons[m_Current].followUp;
    if (followUp != -1) {
        m_FollowUp = NewSprite(followUp, 3000, false);
        m_FollowUpTimer = 0.0f;
    }
    Leave(&m_Instruction);
    m_LessonTimer = 0.0f;
    if (m_Current == 10 && m_NoTimeout == 1) PlayScene::SetCounter(1);
}

// Called every frame once the pause is over, until a lesson is queued. Lesson 10 leads on to 11,
// and 11 gives 12, which is outside the table, so nothing is queued any more.
void CPracticeCourse::ChooseNextLesson() {
    auto next = [this](int32_t from) {
        if (from == 5) return m_LessonDone ? 6 : 8;
        if (from == 9) return m_LessonDone ? 10 : 11;
        return from + 1;
    };
    int32_t candidate = next(m_Current);
    // A marker lesson whose marker is gone is skipped at once.
    for (int32_t row = MarkerRowOf(candidate); row >= 0; row = MarkerRowOf(candidate)) {
        if (m_View.markerAlive[row]) {
            // The opponent gets the pattern set before the lesson is queued, so it already acts on
            // it while the distance test below is still failing.
            SetThinkSet(candidate);
            break;
        }
        // Skipping moves m_Current on without touching m_NoTimeout, so a skipped lesson does not
        // spoil the complete course. With markers 1 and 2 both gone, lesson 0 leads straight to 3.
        m_Current = candidate;
        m_LessonDone = 0;
        m_GiveUp = 0;
        candidate = next(m_Current);
    }
    bool ready = candidate >= 0 && candidate < PRACTICE_LESSONS;
    if (ready && (candidate == 1 || candidate == 2)) {
        if (m_View.opponentSide1) {
            ready = m_View.opponentZ < (candidate == 1 ? kLesson1MaxZ : kLesson2MaxZ);
        } else {
            // Without the opponent there is nothing to wait for.
            KoPrintWarningOnce(&m_ToldNoOpponent, "CPracticeCourse: no opponent fighter; its lesson steps skipped\n");
        }
    }
    if (ready) m_Pending = candidate;
    // Clearing this while still waiting does no harm: only lessons 1 and 2 wait, and the step to
    // them does not depend on it.
    m_LessonDone = 0;
    m_MarkerHits = 0;
}

void CPracticeCourse::SetThinkSet(int32_t lesson) {
    // Waiting for the opponent repeats this call every frame, and the start of the lesson makes it
    // once more; the set is handed over the first time.
    if (lesson == m_LastThinkSet) return;
    const SThinkTable* set = CZpCtrlCpu::GetEventThinkPatternSet(lesson);
    if (!set) return;
    if (CZpCtrlPractice* ctrl = CZpCtrlPractice::Get()) ctrl->SetThinkTable(set);
    m_LastThinkSet = lesson;
}

// --- Lesson checks

void CPracticeCourse::SelectStep(int32_t lesson) {
    m_LessonUnderTest = lesson;
    m_Fulfilled = 0;
    // Lessons 1, 3 and 4 have two parts, judged by CheckFirst() and then CheckSecond(); the others
    // are done after the first.
    m_Required = lesson == 1 || lesson == 3 || lesson == 4 ? 2 : 1;
}

bool CPracticeCourse::CheckStep() {
    // At most one part passes per call, so a two-part lesson takes at least two frames.
    const bool passed = m_Fulfilled == 0 ? CheckFirst(m_LessonUnderTest) : CheckSecond(m_LessonUnderTest);
    if (passed) ++m_Fulfilled;
    return m_Fulfilled >= m_Required;
}

bool CPracticeCourse::CheckFirst(int32_t lesson) {
    const SPracticeView& v = m_View;
    switch (lesson) {
        case 0:
        case 2:
            return !v.markerAlive[MarkerRowOf(lesson)];
        case 1:
            if (!NeedOpponent()) return false;
            if (v.opponentState == ZP_ST_GO_OFF_START) return true;
            // This counts frames, not hits: the opponent has 10 frames after the marker is
            // destroyed to enter ZP_ST_GO_OFF_START, and the 11th gives the lesson up.
            if (!v.markerAlive[1] && ++m_MarkerHits > 10) m_GiveUp = 1;
            return false;
        case 3:
        case 4:
            return NeedPlayer() && v.hasBase && v.baseType == 1 && IsBaseState(v.playerState);
        case 5:
            return NeedPlayer() && (v.playerState == ZP_ST_JUMP_ATTACK || v.playerState == ZP_ST_JUMP_DEFENSE);
        case 6:
            return NeedPlayer() && NeedOpponent() && v.playerState == ZP_ST_JUMP_ATTACK && v.opponentDamaged;
        case 7:
            return NeedPlayer() && v.playerState == ZP_ST_JUMP_DEFENSE;
        case 8:
            if (!NeedPlayer() || !NeedOpponent()) return false;
            // On consecutive moving frames, base 4 and then base 7 pass. If the player stops or
            // the opponent turns in between, 4 is forgotten and 7 is merely remembered.
            if (v.playerMoving && v.opponentState != ZP_ST_MOVE_TURN) {
                // A base remembered before counts; the first moving frame only remembers.
                const bool changed = m_RememberedBase != -1 && v.baseId != m_RememberedBase;
                m_RememberedBase = v.baseId;
                return changed;
            }
            m_RememberedBase = -1;
            return false;
        case 9:
            return NeedPlayer() && v.playerState == ZP_ST_QUICK_ZOOM_START;
        case 10:
            return NeedPlayer() && NeedOpponent() && v.playerQuickZoom && v.opponentState == ZP_ST_HEAD_SHOT;
        default:
            return false;
    }
}

bool CPracticeCourse::CheckSecond(int32_t lesson) {
    const SPracticeView& v = m_View;
    switch (lesson) {
        case 1:
            if (!NeedOpponent()) return false;
            // The hit must come while the opponent is knocked back. The first frame in which it no
            // longer is ends the lesson as given up.
            if (v.opponentKnockedBack) return m_HitFlag != 0;
            m_GiveUp = 1;
            return false;
        case 3:
        case 4:
            // Lessons 3 and 4 differ only in the cover side the player has to come out on: 1 for
            // lesson 3, 0 for lesson 4.
            return NeedPlayer() && v.hasBase && v.baseType == 1 && v.playerState == ZP_ST_BASE_APPEAR &&
                   v.coverSide == (lesson == 3 ? 1 : 0);
        default:
            return false;
    }
}

// --- Draw

void CPracticeCourse::Draw() { DrawMarkers(); }

void CPracticeCourse::DrawMarkers() {
    const int32_t row = MarkerRowOf(m_Current);
    // The marker shows only while the instruction is up, so it disappears as soon as the lesson is
    // completed or abandoned.
    if (row < 0 || !m_View.markerAlive[row] || !m_Instruction || !m_Markers[row]) return;
    XgEnv* env = CRenderLayerMgr::Select(RENDER_LAYER_MAIN);
    if (!env) return;
    const Marker& m = kMarkers[row];
    xgMatrix world;
    xgMatrixIdentity(&world);
    const xgVec3 at{m.position[0], m.position[1], m.position[2], 1.0f};
    xgMatrixTranslate(&world, &world, &at);
    xggldMatScale(world.m, world.m, m.scale[0], m.scale[1], m.scale[2]);
    xgEnvPushMatrix(env);
    xgEnvSetMatrix(env, &world);
    xgEnvUnshareAttr(env);
    if (XgAttr* attr = xgEnvEditAttr(env)) {
        attr->flags |= XG_ATTR_ALPHA_OVERRIDE | XG_ATTR_BLEND_OVERRIDE;
        // A pulse with a 30-frame period.
        attr->alpha = xgCos(static_cast<int32_t>(m_LessonTimer * 2184.5334f));
    }
    xgObjectDraw(m_Markers[row]);
    // The overrides are taken back before the pop so that the pulsing alpha does not stay behind
    // in the environment's attributes.
    xgEnvUnshareAttr(env);
    if (XgAttr* attr = xgEnvEditAttr(env)) {
        attr->flags &= ~(XG_ATTR_ALPHA_OVERRIDE | XG_ATTR_BLEND_OVERRIDE);
        attr->color[0] = attr->color[1] = attr->color[2] = 0.0f;
        attr->alpha = 1.0f;
    }
    xgEnvPopMatrix(env);
}
