/*
 * Checks the gimmick manager through its static entry points, with small test gimmicks registered
 * by hand. Registration puts a gimmick in the full list and, when its words at that moment allow,
 * in one of three kind lists, which the lookups then search. A gimmick leaves the lists through a
 * purge in the frame step, through its owner's death or through its own deletion. Since the kind
 * lists are filled at registration, several tests set the words first, clear the manager and
 * register again. Later tests cover the stage-wide switches, the view test and the scene
 * statistics.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "game/render/camera_mgr.h"
#include "game/render/render_layer_mgr.h"
#include "game/stage/entity_loader.h"
#include "graphics/xg_camera.h"
#include "graphics/xg_math.h"
#include "tests/game/stage/gim_fixture.h"

namespace {

using testing::ElementsAre;

// Copies the full list in registration order, so one comparison checks both the members and their
// order.
std::vector<CGimBase*> All() {
    std::vector<CGimBase*> out;
    for (int32_t i = 0; i < CGimMgr::GetCount(); ++i) out.push_back(CGimMgr::GetAt(i));
    return out;
}
std::vector<CGimBase*> Kind(int32_t n) {
    std::vector<CGimBase*> out;
    for (int32_t i = 0; i < CGimMgr::GetListCount(n); ++i) out.push_back(CGimMgr::GetListItem(n, i));
    return out;
}

TEST_F(GimTest, TheThirtyThirdRegistrationGrowsTheListInOrder) {
    std::vector<CGimBase*> made;
    for (int i = 0; i < 33; ++i) {
        made.push_back(Register(MakeGim()));
        // The list starts with room for 32 and doubles when full: registration 33 brings it to 64.
        EXPECT_EQ(CGimMgr::GetListCapacity(0), i < 32 ? 32 : 64);
    }
    EXPECT_EQ(All(), made);
    // With 33 entries the last index is 32, so 33 is the first one past the end. Both ends give
    // null.
    EXPECT_EQ(CGimMgr::GetAt(33), nullptr);
    EXPECT_EQ(CGimMgr::GetAt(-1), nullptr);
}

// The slot names the kind list a gimmick goes to, and list is where it must be found after
// registration.
struct KindCase {
    int32_t active, hideId, slot;
    int32_t list;  // 0: none
};

TEST_F(GimTest, KindListsTakeActiveCoversWithAHideIdOfSlotsOneToThree) {
    // The rows fail one condition at a time: no activity, hide id 0 or -1, slot 0 or 4. Any
    // non-zero activity passes, as the last row with 2 shows.
    const KindCase cases[] = {
        {1, 1, 1, 1}, {0, 1, 1, 0}, {1, 0, 2, 0}, {1, -1, 2, 0}, {1, 2, 3, 3},
        {1, 3, 0, 0}, {1, 3, 4, 0}, {1, 4, 2, 2}, {2, 5, 1, 1},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " " << c.hideId << " " << c.slot);
        CGimMgr::Clear();
        TestGim* gim = MakeGim();
        gim->Active(c.active).Hide(c.hideId).Slot(c.slot);
        Register(gim);
        EXPECT_EQ(CGimMgr::GetCount(), 1);
        for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(CGimMgr::GetListCount(n), n == c.list ? 1 : 0);
        if (c.list) {
            EXPECT_EQ(CGimMgr::FindInList(c.list, c.hideId), gim);
            EXPECT_EQ(CGimMgr::GetListItem(c.list, 1), nullptr);
        }
        // For lookups by hide id, list 0 means the full list, so even a gimmick refused by the
        // kind lists is found there. Counting and indexing do not take 0 this way and report an
        // empty list.
        EXPECT_EQ(CGimMgr::FindInList(0, c.hideId), gim);
    }
    EXPECT_EQ(CGimMgr::GetListCount(0), 0);
    EXPECT_EQ(CGimMgr::GetListItem(0, 0), nullptr);
    EXPECT_EQ(CGimMgr::GetListItem(4, 0), nullptr);
    // Activity after registration does not move anything in.
    CGimMgr::Clear();
    // The words are read once, at registration. Setting active afterwards leaves the kind list as
    // it was.
    TestGim* late = MakeGim();
    late->Hide(1).Slot(1);
    Register(late);
    late->Active(1);
    EXPECT_EQ(CGimMgr::GetListCount(1), 0);
}

TEST_F(GimTest, LookupsReturnTheFirstMatch) {
    TestGim* a = Register(MakeGim());
    TestGim* b = Register(MakeGim());
    TestGim* c = Register(MakeGim());
    a->Type(5);
    b->Type(9);
    c->Type(9);
    EXPECT_EQ(CGimMgr::FindByType(9), b);
    EXPECT_EQ(CGimMgr::FindByType(7), nullptr);
    EXPECT_EQ(CGimMgr::FindByKey(c->GetKey()), c);
    EXPECT_EQ(CGimMgr::FindByKey(0), nullptr);
    EXPECT_EQ(CGimMgr::FindOwnerOfPart(12345), nullptr);
    // Two covers of one slot with one hide id: the first registered.
    a->Active(1).Hide(4).Slot(2);
    b->Active(1).Hide(4).Slot(2);
    // The gimmicks were registered before they had a slot. Clearing and registering again is what
    // puts them in kind list 2.
    CGimMgr::Clear();
    Register(a);
    Register(b);
    EXPECT_EQ(CGimMgr::FindInList(2, 4), a);
}

TEST_F(GimTest, NearestActiveCoverWinsAndATieGivesTheFirst) {
    TestGim* far = MakeGim();
    TestGim* tieA = MakeGim();
    TestGim* tieB = MakeGim();
    TestGim* closest = MakeGim();
    // The distances from the origin are 50, 10, 10 and about 1.41. The two at 10 lie on different
    // axes, so the tie is decided by registration order.
    far->Active(1).Hide(1).Slot(1).At(50.0f, 0.0f, 0.0f);
    tieA->Active(1).Hide(2).Slot(1).At(0.0f, 0.0f, 10.0f);
    tieB->Active(1).Hide(3).Slot(1).At(10.0f, 0.0f, 0.0f);
    closest->Active(1).Hide(4).Slot(1).At(1.0f, 0.0f, 1.0f);
    for (TestGim* g : {far, tieA, tieB, closest}) Register(g);
    const xgVec3 origin{0.0f, 0.0f, 0.0f, 1.0f};
    // All four were registered while active, so they stay listed. The search reads the active word
    // afresh on each call and skips this one for now.
    closest->Active(0);  // inactive covers are passed over
    EXPECT_EQ(CGimMgr::FindNearestInList(1, &origin), tieA);
    closest->Active(1);
    EXPECT_EQ(CGimMgr::FindNearestInList(1, &origin), closest);
    EXPECT_EQ(CGimMgr::FindNearestInList(2, &origin), nullptr);
    // The nearest search covers kind lists alone. Here 0 does not stand for the full list, unlike
    // in FindInList.
    EXPECT_EQ(CGimMgr::FindNearestInList(0, &origin), nullptr);
    for (TestGim* g : {far, tieA, tieB, closest}) g->Active(0);
    EXPECT_EQ(CGimMgr::FindNearestInList(1, &origin), nullptr);
}

TEST_F(GimTest, CreateAgainKeepsTheListsAndReappliesTheSideDirections) {
    TestGim* gim = Register(MakeGim());
    EXPECT_EQ(CGimMgr::GetStageVecA()->z, 1.0f);  // no background
    // The query reports stage kind 1, whose first direction is -x. The table is static, so a
    // pointer kept by the setter stays valid after the test returns.
    static const SPlayRootQueries queries = {[] { return 1; }, nullptr, nullptr, nullptr, nullptr};
    PlayRootSetQueries(&queries);
    // A second Create returns the existing manager and keeps its list, but works out the side
    // directions again, now with a background kind to go by.
    EXPECT_EQ(CGimMgr::Create(root), gimMgr);
    EXPECT_THAT(All(), ElementsAre(gim));
    EXPECT_EQ(CGimMgr::GetStageVecA()->x, -1.0f);
    EXPECT_EQ(CGimMgr::GetStageVecB()->x, 1.0f);
}

// The first play scene of a kind.
int32_t SceneOfKind(int32_t kind) {
    for (int32_t s = 0; s < PLAY_SCENE_COUNT; ++s) {
        if (PlayScene::GetKind(s) == kind) return s;
    }
    return -1;
}

// A global carries the kind to the query, because a lambda used as a plain function pointer cannot
// capture a local.
int32_t g_StageKind = -1;

// The four inputs that decide the two side directions, and the directions expected. In every row b
// is the opposite of a.
struct SideCase {
    int32_t stageKind;
    bool linked;
    int32_t sceneKind;  // -1: the scene below by number
    int32_t sceneNo;
    float a[3], b[3];
};

TEST_F(GimTest, SideDirectionsByStageKindRowByRow) {
    // For example, stage kind 2 faces +x in scenes 55 and 122 but +z in scene 54, and the linked
    // flag turns scene 55 back to +z. Stage kinds -1 and 11 give the default +z.
    const SideCase cases[] = {
        {0, false, 0, -1, {0, 0, 1}, {0, 0, -1}},   {0, false, 12, -1, {0, 0, -1}, {0, 0, 1}},
        {8, false, 17, -1, {0, 0, -1}, {0, 0, 1}},  {8, false, 2, -1, {0, 0, -1}, {0, 0, 1}},
        {0, true, 12, -1, {0, 0, 1}, {0, 0, -1}},   {1, false, 0, -1, {-1, 0, 0}, {1, 0, 0}},
        {2, false, -1, 55, {1, 0, 0}, {-1, 0, 0}},  {2, false, -1, 122, {1, 0, 0}, {-1, 0, 0}},
        {2, true, -1, 55, {0, 0, 1}, {0, 0, -1}},   {2, false, -1, 54, {0, 0, 1}, {0, 0, -1}},
        {3, false, 0, -1, {1, 0, 0}, {-1, 0, 0}},   {4, true, 0, -1, {1, 0, 0}, {-1, 0, 0}},
        {10, false, 0, -1, {1, 0, 0}, {-1, 0, 0}},  {5, false, 0, -1, {0, 0, -1}, {0, 0, 1}},
        {6, false, 8, -1, {-1, 0, 0}, {1, 0, 0}},   {7, false, 10, -1, {1, 0, 0}, {-1, 0, 0}},
        {7, true, 10, -1, {0, 0, -1}, {0, 0, 1}},   {9, false, 12, -1, {0, 0, 1}, {0, 0, -1}},
        {-1, false, 12, -1, {0, 0, 1}, {0, 0, -1}}, {11, false, 0, -1, {0, 0, 1}, {0, 0, -1}},
    };
    static const SPlayRootQueries queries = {[] { return g_StageKind; }, nullptr, nullptr, nullptr, nullptr};
    PlayRootSetQueries(&queries);
    for (const SideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage kind " << c.stageKind << " linked " << c.linked << " scene kind "
                                        << c.sceneKind << " scene " << c.sceneNo);
        g_StageKind = c.stageKind;
        // The stage kind, linked byte and current scene must all be set before SetStageParams,
        // which works out the directions from them when called.
        GameState::SetByte(SHARED_PLAY_KIND, c.linked ? 1 : 0);
        const int32_t scene = c.sceneKind >= 0 ? SceneOfKind(c.sceneKind) : c.sceneNo;
        ASSERT_GE(scene, 0);
        PlayScene::Start(scene);
        ASSERT_EQ(PlayScene::GetCurrentNo(), scene);
        CGimMgr::SetStageParams();
        const xgVec3* a = CGimMgr::GetStageVecA();
        const xgVec3* b = CGimMgr::GetStageVecB();
        // Comparing whole vectors shows all the parts in a failure message. The fourth component
        // is expected to be 1.
        EXPECT_EQ((std::vector<float>{a->x, a->y, a->z, a->w}), (std::vector<float>{c.a[0], c.a[1], c.a[2], 1.0f}));
        EXPECT_EQ((std::vector<float>{b->x, b->y, b->z, b->w}), (std::vector<float>{c.b[0], c.b[1], c.b[2], 1.0f}));
    }
}

// --- Purge -------------------------------------------------------------------------------

TEST_F(GimTest, KeepWordOneLeavesTheListsAndRunsOn) {
    TestGim* kept = MakeGim();
    kept->Active(1).Hide(1).Slot(1).Keep(1);
    TestGim* other = Register(MakeGim());
    Register(kept);
    ASSERT_EQ(CGimMgr::GetListCount(1), 1);
    // MarkChanged raises the shared flag at once but removes nothing. The purge in the next step
    // does that and lowers the flag.
    kept->MarkChanged();
    EXPECT_EQ(CGimMgr::IsChangeFlagRaised(), 1);
    stepper.Step();
    EXPECT_EQ(CGimMgr::IsChangeFlagRaised(), 0);
    EXPECT_THAT(All(), ElementsAre(other));
    EXPECT_EQ(CGimMgr::GetListCount(1), 0);
    // The keep word takes the gimmick out of the lists without killing it, so its task goes on
    // running once a frame, as the mains count shows next.
    EXPECT_FALSE(kept->IsKilled());
    const int mains = kept->mains;
    stepper.Step();
    EXPECT_EQ(kept->mains, mains + 1);
}

TEST_F(GimTest, TwoAdjacentChangedGimmicksPurgeInOnePassAndAreKilled) {
    TestGim* a = Register(MakeGim());
    TestGim* b = Register(MakeGim());
    TestGim* c = Register(MakeGim());
    TestGim* d = Register(MakeGim());
    // The ids are saved now because the step deletes both gimmicks, and their pointers must not be
    // used after it.
    const int32_t idB = b->GetId(), idC = c->GetId();
    // Two neighbours are chosen on purpose: taking out the first moves the second into its place,
    // where a loop that simply advanced would miss it.
    b->MarkChanged();
    c->MarkChanged();
    stepper.Step();
    EXPECT_THAT(All(), ElementsAre(a, d));
    // Killed in the last phase and deleted by the frame's reap.
    EXPECT_EQ(root->FindByIdAny(idB), nullptr);
    EXPECT_EQ(root->FindByIdAny(idC), nullptr);
}

TEST_F(GimTest, PurgeTakesTheChangedCoverOutOfItsKindListByIdentity) {
    // Two covers of slot 2 share hide id 4; the later one leaves.
    TestGim* first = MakeGim();
    TestGim* second = MakeGim();
    first->Active(1).Hide(4).Slot(2);
    second->Active(1).Hide(4).Slot(2);
    Register(first);
    Register(second);
    second->MarkChanged();
    stepper.Step();
    // A removal that searched by hide id 4 would find the first cover and drop the wrong one.
    EXPECT_THAT(Kind(2), ElementsAre(first));
    EXPECT_THAT(All(), ElementsAre(first));
    EXPECT_FALSE(first->IsKilled());
}

// --- One loader's gimmicks -------------------------------------------------------------

TEST_F(GimTest, ClearOwnedByForgetsOnlyThatOwnersGimmicksAtAnyDepth) {
    ApTask* loaderA = new ApTask(root);
    ApTask* loaderB = new ApTask(root);
    TestGim* a1 = Register(GameTaskCreate<TestGim>(loaderA));
    TestGim* b1 = Register(GameTaskCreate<TestGim>(loaderB));
    // This one hangs under a1 and not directly under the loader, so ownership has to be followed
    // up through the parents.
    TestGim* a2 = Register(GameTaskCreate<TestGim>(a1));  // a piece an entity made
    a1->Active(1).Hide(1).Slot(1);
    b1->Active(1).Hide(2).Slot(1);
    CGimMgr::Clear();
    for (TestGim* g : {a1, b1, a2}) Register(g);
    // The gimmicks are only taken off the lists here. Their tasks stay alive until loaderA is
    // deleted at the end.
    CGimMgr::ClearOwnedBy(loaderA);
    EXPECT_THAT(All(), ElementsAre(b1));
    EXPECT_THAT(Kind(1), ElementsAre(b1));
    // A listed gimmick deleted without the manager being told leaves the lists.
    delete loaderB;
    EXPECT_THAT(All(), ElementsAre());
    delete loaderA;
}

TEST_F(GimTest, TheManagerIsTheFactorysListing) {
    ASSERT_NE(EntityGetGimmickListing(), nullptr);
    TestGim* gim = MakeGim();
    // The entity factory reaches the manager through this pair of functions. removeUnder also
    // covers the task it is given, not just those below it.
    EntityGetGimmickListing()->add(gim);
    EXPECT_THAT(All(), ElementsAre(gim));
    EntityGetGimmickListing()->removeUnder(gim);
    EXPECT_THAT(All(), ElementsAre());
}

// --- Stage-wide switches ------------------------------------------------------------------

TEST_F(GimTest, StageWideSwitchesReachEveryGimmick) {
    TestGim* a = Register(MakeGim());
    TestGim* b = Register(MakeGim());
    EXPECT_EQ(CGimMgr::IsAllReady(), 0);
    a->Ready(1);
    b->Ready(1);
    // All registered gimmicks must be ready: the answer was 0 with neither set and becomes 1 once
    // both are.
    EXPECT_EQ(CGimMgr::IsAllReady(), 1);
    // One gimmick is hidden first, so that StopAll can be seen to bring it back into sight.
    a->SetVisible(0);
    CGimMgr::StopAll();
    EXPECT_EQ(a->GetVisible(), 1);
    CGimMgr::SetPausedAll(1);
    EXPECT_EQ(a->IsPaused() + b->IsPaused(), 2);
    CGimMgr::SetEndWordAll(1);
    EXPECT_EQ(a->GetEndWord() + b->GetEndWord(), 2);
    EXPECT_EQ(CGimMgr::IsSceneEnded(), 0);
    CGimMgr::SetSceneEnded(1);
    EXPECT_EQ(CGimMgr::IsSceneEnded(), 1);
    // One flag under three names: the scene ended is the halt and the hit lock.
    EXPECT_EQ(CGimMgr::IsHalted(), 1);
    EXPECT_EQ(CGimMgr::IsHitsLocked(), 1);
    // Clearing through the hit lock also clears the other two names, so releasing one of them
    // releases all three.
    CGimMgr::SetHitsLocked(0);
    EXPECT_EQ(CGimMgr::IsSceneEnded() + CGimMgr::IsHalted(), 0);
    EXPECT_EQ(CGimMgr::IsStageShown(), 1);
    CGimMgr::HideStage();
    EXPECT_EQ(CGimMgr::IsStageShown(), 0);
    CGimMgr::ShowStage();
    CGimMgr::SetHalt(1);
    CGimMgr::SetViewIndex(2);
    CGimMgr::SetSeeThrough(1);
    // The sum of 4 is 1 for the halt, 2 for the view index and 1 for see-through.
    EXPECT_EQ(CGimMgr::IsHalted() + CGimMgr::GetViewIndex() + CGimMgr::IsSeeThrough(), 4);
    stepper.Step();  // see-through update without a camera: nothing changes
    EXPECT_EQ(a->IsSeeThrough(), 0);
    EXPECT_EQ(gimMgr->IsStarted(), 1);
    EXPECT_STREQ(CGimMgr::GetAreaLayoutFile(), "stage_souko_01.mxe");
    EXPECT_EQ(CGimMgr::IsLayoutTest(), 0);
}

TEST_F(GimTest, EveryEntryToleratesAMissingManager) {
    // From here each static entry has to answer without a manager. Setters do nothing and lookups
    // give null, while IsAllReady gives 1, as an empty stage has nothing to wait for.
    delete gimMgr;
    EXPECT_EQ(CGimMgr::Get(), nullptr);
    EXPECT_EQ(EntityGetGimmickListing(), nullptr);
    TestGim* gim = MakeGim();
    CGimMgr::Register(gim);
    EXPECT_EQ(CGimMgr::GetCount(), 0);
    EXPECT_EQ(CGimMgr::IsAllReady(), 1);
    EXPECT_EQ(CGimMgr::IsStageShown(), 0);
    EXPECT_EQ(CGimMgr::GetStageVecA(), nullptr);
    EXPECT_EQ(CGimMgr::FindInList(1, 0), nullptr);
    CGimMgr::SetHalt(1);
    EXPECT_EQ(CGimMgr::IsHalted(), 0);
    CGimMgr::SetSceneEnded(1);
    EXPECT_EQ(CGimMgr::IsSceneEnded(), 0);
    CGimMgr::SetEndWordAll(1);
    // A gimmick also reports its change through the manager, so this call must get through without
    // one.
    gim->MarkChanged();
}

// --- IsInView --------------------------------------------------------------------------

TEST_F(GimTest, IsInViewAtTheFrustumEdges) {
    CCameraMgr::Create();
    struct Cleanup {
        // The destructor runs on every way out of the test, including a failed assertion, so the
        // camera manager does not outlive it.
        ~Cleanup() { CCameraMgr::Destroy(); }
    } cleanup;
    XgCamera* camera = CCameraMgr::GetCamera(RENDER_LAYER_MAIN);
    ASSERT_NE(camera, nullptr);
    const xgVec3 eye{0.0f, 0.0f, 0.0f, 1.0f}, target{0.0f, 0.0f, -1.0f, 1.0f};
    xgCameraSetPositionTarget(camera, &eye, &target);
    xgCameraSetFov(camera, 16384);  // a quarter turn: tan 45 degrees = 1
    xgCameraSetAspect(camera, 1.5f);
    // Half the vertical angle is 8192, or 45 degrees, so ty is 1 and the edge at depth 10 lies at
    // y = 10. The cases stand just inside at 9.99 and just outside at 10.01.
    const float ty = xgTan(16384 / 2);
    // The aspect scales the angle and not its tangent: 24576 / 2 = 12288 is 67.5 degrees, so tx is
    // about 2.414 and not 1.5. At depth 10 the side edge lies near x = 24.1.
    const float tx = xgTan(int32_t(16384 * 1.5f) / 2);
    struct Case {
        float x, y, z;
        int32_t in;
    };
    const float d = 10.0f;
    const Case cases[] = {
        {0, 0, -d, 1},
        {0, 0.999f * ty * d, -d, 1},
        {0, 1.001f * ty * d, -d, 0},
        {0, -0.999f * ty * d, -d, 1},
        {0, -1.001f * ty * d, -d, 0},
        {0.999f * tx * d, 0, -d, 1},
        {1.001f * tx * d, 0, -d, 0},
        {-0.999f * tx * d, 0.999f * ty * d, -d, 1},
        {0, 0, d, 0},  // behind
        {0, 0, 0, 0},  // at the eye: in front by z, but no ratio passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        const xgVec3 p{c.x, c.y, c.z, 1.0f};
        EXPECT_EQ(CGimMgr::IsInView(&p), c.in);
    }
    TestGim* gim = MakeGim();
    const xgVec3 ahead{0.0f, 0.0f, -5.0f, 1.0f}, behind{0.0f, 0.0f, 5.0f, 1.0f};
    // The gimmick's own test is checked with points straight ahead and straight behind, which
    // differ in the sign of their depth.
    EXPECT_EQ(gim->IsInFrontOfCamera(&ahead), 1);
    EXPECT_EQ(gim->IsInFrontOfCamera(&behind), 0);
}

}  // namespace

namespace {

// The scene statistics read the first type-11 gimmick's hit points.
TEST_F(GimTest, FinishingASceneReadsTheFirstTypeElevenGimmick) {
    struct Case {
        bool present;
        int32_t hp, maxHp;
    };
    // The first row leaves out type 11 and expects zeros. The second expects 30 of 120 from the
    // first match.
    for (const Case& c : {Case{false, 0, 0}, Case{true, 30, 120}}) {
        SCOPED_TRACE(c.present);
        CGimMgr::Clear();
        // A gimmick of type 10 is listed first, so a reader that took the first gimmick of any
        // type would report 7.
        Register(MakeGim())->Type(10).Hp(7);
        if (c.present) {
            TestGim* car = Register(MakeGim());
            // Hp sets the full amount, and the current word is then lowered to 30 directly so that
            // the two values differ. The later type-11 gimmick with 999 must not be read.
            car->Type(11).Hp(c.maxHp);
            *car->HpWord() = c.hp;
            Register(MakeGim())->Type(11).Hp(999);
        }
        PlayScene::Start(2);
        PlayScene::SetCleared(2, 120.0f);
        // The clear gets one frame to pass before the scene is finished, and it is the finishing
        // that takes the snapshot.
        NextFrame();
        ASSERT_TRUE(GameState::FinishScene(1));
        const SPlayStatsSnapshot s = PlayStats::GetLastSnapshot();
        EXPECT_EQ(s.hasGimmick11, c.present ? 1 : 0);
        EXPECT_EQ(s.gimmickHitPoints, c.hp);
        EXPECT_EQ(s.gimmickMaxHitPoints, c.maxHp);
    }
}

}  // namespace

namespace {

// One loader's death unlists only the gimmicks under it, with those its
// entities made; the other loader's stay listed and in order.
TEST_F(GimTest, ALoadersDeathUnlistsOnlyItsOwnGimmicks) {
    CEntityLoader* first = GameTaskCreate<CEntityLoader>(root);
    CEntityLoader* second = GameTaskCreate<CEntityLoader>(root);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    TestGim* a = Register(GameTaskCreate<TestGim>(first));
    TestGim* b = Register(GameTaskCreate<TestGim>(second));
    TestGim* piece = Register(GameTaskCreate<TestGim>(a));
    TestGim* c = Register(GameTaskCreate<TestGim>(second));
    a->Active(1).Hide(1).Slot(1);
    c->Active(1).Hide(2).Slot(1);
    // Active, hide id and slot were set after the first registration, so the lists are emptied and
    // filled again for a and c to enter kind list 1.
    CGimMgr::Clear();
    for (TestGim* g : {a, b, piece, c}) Register(g);
    ASSERT_EQ(CGimMgr::GetListCount(1), 2);
    // Killing the loader unlists its gimmicks at once, while their tasks exist until the next
    // step. No lookup can return one of them in between.
    first->Kill();
    EXPECT_THAT(All(), ElementsAre(b, c));
    EXPECT_THAT(Kind(1), ElementsAre(c));
    stepper.Step();  // the reap deletes the first loader with its gimmicks
    EXPECT_THAT(All(), ElementsAre(b, c));
    // Deleting a loader directly, without Kill, must clear its gimmicks from both lists as well.
    delete second;
    EXPECT_EQ(CGimMgr::GetCount(), 0);
    EXPECT_EQ(CGimMgr::GetListCount(1), 0);
}

}  // namespace
