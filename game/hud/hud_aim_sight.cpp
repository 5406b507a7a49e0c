/*
 * Builds the sight's animated parts once, then each frame poses them from player 0's zoom value
 * and fighter state and draws them at the gun's screen position. Main does the building and
 * posing; Draw chooses the parts by the full sight and zoom part switches and hands them to
 * DrawPart. A part that was not built is skipped there, so the others still show.
 */
#include "game/hud/hud_aim_sight.h"

#include "framework/ko_print.h"
#include "game/hud/hud_links.h"
#include "game/net/net_link_data.h"
#include "graphics/xgld_math.h"

namespace {

constexpr int32_t kList = 114;
constexpr int32_t kImage = 121;
constexpr int32_t kMainScene = 74;
constexpr int32_t kZoomScene = 87;
constexpr int32_t kReady1Scene = 85;
constexpr int32_t kCursorScene = 12;
constexpr int32_t kReady2Scene = 11;

void Start(CScneAnim& anim, CScneTexList* list, ScneScene* scene, int32_t loop, int32_t priority) {
    anim.Setup(list, scene, loop, 1.0f, priority);
    anim.SetFrame(0.0f);
    anim.SetPlaying(1);
    anim.SetFrame(0.0f);
}

float LastOf(const CScneAnim& anim) { return static_cast<float>(anim.GetLastFrame()); }

}  // namespace

TCSprAimSight::TCSprAimSight(ApTask* parent, const SHudPlace& place, int32_t buildMode)
    : TCSpr(parent, place), m_BuildMode(buildMode) {
    m_BankId = HUD_BANK_SPR;
    m_Visible = 1;
    for (CScneAnim* a : {&m_Anim, &m_ZoomA, &m_ZoomB, &m_Ready1.anim, &m_Cursor.anim, &m_Ready2.anim}) a->SetPlaying(0);
}

// Zoom A and zoom B share one scene and list, so those are deleted once; parts never built hold
// null, which delete ignores.
TCSprAimSight::~TCSprAimSight() {
    for (SPart* p : {&m_Ready1, &m_Cursor, &m_Ready2}) {
        delete p->list;
        delete p->scene;
    }
    delete m_ZoomList;
    delete m_ZoomScene;
}

TCSprAimSight* TCSprAimSight::Create(ApTask* parent, const SHudPlace& place, int32_t buildMode) {
    return GameTaskCreate<TCSprAimSight>(parent, place, buildMode);
}

// An index outside 1 to 5 gives the main part here, but DrawPart also counts in m_PartDraws[i] and
// so needs 0 to 5.
CScneAnim& TCSprAimSight::Part(int32_t i) {
    switch (i) {
        case 1:
            return m_ZoomA;
        case 2:
            return m_ZoomB;
        case 3:
            return m_Ready1.anim;
        case 4:
            return m_Cursor.anim;
        case 5:
            return m_Ready2.anim;
        default:
            return m_Anim;
    }
}

void TCSprAimSight::Main() {
    if (m_Step < 2) m_Step = 2;
    if (m_Step == 2) {
        // Any other build mode stays in step 2 and neither builds nor poses anything.
        if (m_BuildMode != 1) return;
        KoPrintDebug("TEST\n");
        const int32_t priority = static_cast<int32_t>(m_Position.z);
        // A part whose scene cannot be built is skipped and never drawn.
        if (BuildParts(m_BankId, kMainScene, kList, kImage, &m_Scene, &m_TexList))
            Start(m_Anim, m_TexList, m_Scene, 1, priority);
        if (BuildParts(m_BankId, kZoomScene, kList, kImage, &m_ZoomScene, &m_ZoomList)) {
            Start(m_ZoomA, m_ZoomList, m_ZoomScene, 0, priority);
            Start(m_ZoomB, m_ZoomList, m_ZoomScene, 0, priority);
        }
        const std::pair<SPart*, int32_t> parts[] = {
            {&m_Ready1, kReady1Scene}, {&m_Cursor, kCursorScene}, {&m_Ready2, kReady2Scene}};
        for (const auto& [part, scene] : parts) {
            if (BuildParts(m_BankId, scene, kList, kImage, &part->scene, &part->list))
                Start(part->anim, part->list, part->scene, 0, priority);
        }
        m_Step = 3;
    }
    const float v = HudGetZoomValue0();
    const float limit = HudGetZoomLimit0();
    // k falls from 1 to 0 as the zoom value nears the limit: with a limit of 30 it is 1 at 0, 0.5
    // at 10 and 0 from 20 on. For values not below 0 the test also keeps the divisor above 0.
    const float k = v + 10.0f < limit ? 1.0f - v / (limit - 10.0f) : 0.0f;
    m_ZoomAAngle = 0;
    m_ZoomBAngle = 0;
    const SHudFighter f = HudGetFighter(HUD_FIGHTER_PLAYER0);
    CScneAnim& r1 = m_Ready1.anim;
    CScneAnim& r2 = m_Ready2.anim;
    if (!f.exists) {
        if (m_ZoomParts) {
            r1.SetFrame(LastOf(r1) - 1.0f);
            r2.SetFrame(LastOf(r2) - 1.0f);
        }
    } else if (v > 0.0f || f.aiming) {
        if (f.quickZoom) {
            r1.SetFrame(LastOf(r1) - 1.0f);
            r2.SetFrame(LastOf(r2) - 1.0f);
            m_ZoomA.SetAnimation(0);
            m_ZoomA.SetFrame(r1.GetFrame());
        } else {
            r1.SetFrame(0.0f);
            r2.SetFrame(0.0f);
            m_ZoomA.SetAnimation(1);
            const float last = LastOf(m_ZoomA);
            // Runs animation 1 back from its last frame to its middle: with a last frame of 40, k
            // 1 gives 40, k 0.5 gives 30 and k 0 gives 20.
            m_ZoomA.SetFrame((k * last + last) * 0.5f);
        }
        Evaluate(m_ZoomA);
    } else {
        for (CScneAnim* r : {&r1, &r2}) {
            if (r->GetFrame() < LastOf(*r))
                Advance(*r, FrameStep());
            else
                r->SetFrame(LastOf(*r));
        }
        m_ZoomA.SetAnimation(0);
        // Follows ready 1, already advanced above, until zoom A reaches its own last frame.
        if (m_ZoomA.GetFrame() < LastOf(m_ZoomA)) m_ZoomA.SetFrame(r1.GetFrame());
        Evaluate(m_ZoomA);
    }
    for (CScneAnim* a : {&m_Cursor.anim, &m_Anim, &r1, &r2}) Evaluate(*a);
}

void TCSprAimSight::DrawPart(int32_t i, const xgMatrix& base, int32_t angle) {
    CScneAnim& anim = Part(i);
    if (!anim.IsVisible() || !anim.GetScene()) return;
    // A copy, so the turn and scale of one part do not reach the next part drawn with the same
    // base.
    xgMatrix m = base;
    if (i == 1 || i == 2) xgMatrixRotateZ(&m, &m, angle);
    xggldMatScale(m.m, m.m, m_ScaleXyz[0], m_ScaleXyz[1], m_ScaleXyz[2]);
    ++m_PartDraws[i];
    DrawAnim(anim, m);
}

void TCSprAimSight::Draw() {
    if (!m_Visible) return;
    SNetInput in{};
    CNetLinkData::SampleInputEntry(&in, 0);
    if (!in.onScreen) return;
    m_Position.x = static_cast<float>(in.x);
    m_Position.y = static_cast<float>(in.y);
    const xgMatrix base = PlacedMatrix(false);
    if (!m_FullSight) {
        DrawPart(4, base, 0);
        return;
    }
    DrawPart(0, base, 0);
    if (!m_ZoomParts) return;
    DrawPart(3, base, 0);
    DrawPart(5, base, 0);
    const float v = HudGetZoomValue0();
    const float limit = HudGetZoomLimit0();
    if (v >= limit && HudGetCameraPhase0() == 0) return;
    // With a limit of 30 the zoom parts are drawn up to a value of 21; above that only a quick
    // zoom keeps them.
    if (limit - 9.0f - v >= 0.0f || HudGetFighter(HUD_FIGHTER_PLAYER0).quickZoom) {
        DrawPart(1, base, m_ZoomAAngle);
        DrawPart(2, base, m_ZoomBAngle);
    }
}
