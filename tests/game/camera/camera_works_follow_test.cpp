// The follow works: shoulder (1), straight follow (4, 10), the accelerating
// move (8) and the run between covers (9).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "game/app_math.h"
#include "game/app_screen.h"
#include "game/camera/camera_works_follow.h"
#include "game/flow/mid_event.h"
#include "game/state/game_state.h"
#include "game/state/play_scene.h"
#include "tests/game/camera/camera_fixture.h"
#include "tests/support/segment_box.h"
#include "tools/sample_placements.h"
#include "tools/sample_stage_banks.h"

namespace {

// A test fighter whose cover side the test sets.
class SideZp : public TestZp {
public:
    using TestZp::TestZp;
    void SetCoverSide(int32_t side) { m_CoverSide = side; }
};

xgVec3 Sub(const xgVec3& a, const xgVec3& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
float Dot(const xgVec3& a, const xgVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
xgVec3 Unit(const xgVec3& v) {
    const float l = std::sqrt(Dot(v, v));
    return V(v.x / l, v.y / l, v.z / l);
}

// The screen box of a box in the world as a camera draws it (corners behind
// the camera are left out; an empty box has left > right).
struct ScreenRect {
    int32_t left, right, top, bottom;
    bool Holds(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
ScreenRect BoxOnScreen(XgCamera* camera, const float lo[3], const float hi[3]) {
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    ScreenRect r{width, -width, height, -height};
    for (int corner = 0; corner < 8; ++corner) {
        int32_t sx = 0, sy = 0;
        const float f[3] = {(corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1], (corner & 4) ? hi[2] : lo[2]};
        if (AppProjectToScreen(&sx, &sy, camera, f) == 0) continue;
        r.left = std::min(r.left, sx), r.right = std::max(r.right, sx);
        r.top = std::min(r.top, sy), r.bottom = std::max(r.bottom, sy);
    }
    return r;
}

// A work of view 0 and the cover side the player's fighter holds in it.
struct View {
    int32_t work, coverSide;
};
// The views a player at its cover looks through: the follow view (waiting,
// hiding) and over either shoulder (stepped out).
constexpr View kFollowAndBothShoulders[3] = {{CAMWORK_FOLLOW, 0}, {CAMWORK_SHOULDER, 0}, {CAMWORK_SHOULDER, 1}};

class FollowWorksTest : public CameraTest {
protected:
    SideZp* Fighter(int32_t player, int32_t charaType, int32_t coverSide, const xgVec3& at) {
        SZpParticipant p = Participant(player, player, player + 1);
        p.charaType = charaType;
        const SCharaModelDesc noModel{};
        SideZp* zp = GameTaskCreate<SideZp>(CCharaMgr::GetRootTask(), p, noModel, nullptr);
        EXPECT_NE(zp, nullptr);
        if (!zp) return nullptr;
        zp->SetPosition(&at);
        zp->SetCoverSide(coverSide);
        return zp;
    }
    // The two fighters of a case removed with the stage, and a fresh stage
    // for the next case.
    void NextCase(SideZp* own, SideZp* other) {
        driver.reset();
        delete own;
        delete other;
        driver = std::make_unique<testkit::StageDriver>();
    }
    // Where the own figure (the sample fighter's box, 4.5 tall and 3.2 wide,
    // standing at x on its cover's row) and its cover's crate stand in the
    // picture.
    static std::array<ScreenRect, 2> OwnFigureAndCrate(XgCamera* camera, float x, const ToolStoryStartCover& cover) {
        const float figureLo[3] = {x - 1.6f, 0.0f, cover.z - 1.0f}, figureHi[3] = {x + 1.6f, 4.5f, cover.z + 1.0f};
        ToolCollPoint crateLo, crateHi;
        ToolSampleCoverCrate(cover, &crateLo, &crateHi);
        const float cLo[3] = {crateLo.x, crateLo.y, crateLo.z}, cHi[3] = {crateHi.x, crateHi.y, crateHi.z};
        return {BoxOnScreen(camera, figureLo, figureHi), BoxOnScreen(camera, cLo, cHi)};
    }
    // View 0 made and settled on `work`: its goals taken at once, three frames run.
    CCameraCtrl* SettledView(int32_t work) {
        driver->AddCameraViews(1);
        CCameraCtrl* ctrl = driver->View(0);
        ctrl->RequestWork(work, 0, 0);
        ctrl->SetFlags(-1, CAMVIEW_RECOMPUTE);
        driver->Step(3);
        return ctrl;
    }
    static xgVec3 Point2(CZp* zp) {
        xgVec3 p;
        zp->GetPointPosition(&p, 2);
        return p;
    }
    // The camera eye relative to the eye point: {behind along the view, to the right}.
    static void EyeOffsets(XgCamera* camera, const xgVec3& eyePoint, float* behind, float* right) {
        const xgVec3 dir = Unit(Sub(Target(camera), eyePoint));
        const xgVec3 side = Unit(V(-dir.z, 0.0f, dir.x));  // dir turned 90 degrees to the right about y
        const xgVec3 d = Sub(Eye(camera), eyePoint);
        *behind = -Dot(d, dir);
        *right = Dot(d, side);
    }
};

TEST_F(FollowWorksTest, ShoulderOffsetsByTypeSideAndNotice) {
    struct Case {
        int32_t charaType, coverSide;
        bool notice;
        float behind, side;
    };
    for (const Case& c :
         {Case{2, 0, false, 12.0f, 7.0f}, Case{2, 0, true, 42.0f, 7.0f}, Case{0, 0, false, 12.0f, 6.0f},
          Case{0, 1, false, 12.0f, -6.0f}, Case{0, 2, false, 12.0f, 0.0f}, Case{9, 0, false, 12.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << "type " << c.charaType << " side " << c.coverSide << " notice " << c.notice);
        SideZp* own = Fighter(0, c.charaType, c.coverSide, V(0, 0, 0));
        SideZp* other = Fighter(1, 0, 2, V(20, 0, -100));
        ASSERT_TRUE(own && other);
        if (c.notice) own->GetNoteMachine().ChangeNow(CZp::StateRecord(CZp::kNoteGimmick));
        CCameraCtrl* ctrl = SettledView(CAMWORK_SHOULDER);
        ASSERT_NE(dynamic_cast<CCamWorkShoulder*>(ctrl->GetMainWork()), nullptr);
        EXPECT_NE(ctrl->GetMainWork()->GetStatus() & GAME_TASK_STARTED, 0u);
        // eye = p - behind dir + side s, s the view direction turned a
        // quarter about y (level and square to the view, but for its height).
        const xgVec3 p = Point2(own);
        const xgVec3 dir = Unit(Sub(Target(ctrl->GetCamera()), p));
        const xgVec3 q = Sub(Eye(ctrl->GetCamera()), p);
        const xgVec3 s = V(q.x + c.behind * dir.x, q.y + c.behind * dir.y, q.z + c.behind * dir.z);
        EXPECT_NEAR(std::sqrt(Dot(s, s)), std::fabs(c.side), 1e-3f);
        EXPECT_NEAR(s.x * dir.x + s.z * dir.z, 0.0f, 1e-3f);
        if (c.side != 0.0f) {
            // Side 0 and side 1 lie on opposite sides of the view.
            const float cross = dir.x * s.z - dir.z * s.x;
            EXPECT_EQ(cross > 0.0f, c.coverSide == 0) << cross;
        }
        EXPECT_NE(ctrl->GetFlags() & CAMVIEW_ARRIVED, 0);
        ctrl->RequestWork(CAMWORK_HOLD, 0, 0);
        driver->Step();
        EXPECT_EQ(ctrl->GetFlags() & CAMVIEW_ARRIVED, 0);  // cleared by the work's end
        NextCase(own, other);
    }
    EXPECT_FLOAT_EQ(CCamWorkShoulder::ShoulderWidth(2), 7.0f);
    EXPECT_FLOAT_EQ(CCamWorkShoulder::ShoulderWidth(8), 6.0f);
    EXPECT_FLOAT_EQ(CCamWorkShoulder::ShoulderWidth(-1), 0.0f);
}

// What a person sees over the shoulder: a fighter that leans out to the
// right of its cover (cover side 0, the gun in the right third) stands at
// the left of the picture with the opponent to its right, clear of its
// figure; side 1 is the mirror image. The figure is the sample fighters'
// box, about 4.5 tall and 3.2 wide across the hands, seen from 12 behind.
TEST_F(FollowWorksTest, ShoulderShowsTheOpponentBesideTheOwnFigure) {
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    ASSERT_GT(width, 0);
    for (const float sideways : {0.0f, 25.0f, -25.0f}) {
        for (int32_t coverSide : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "cover side " << coverSide << " opponent sideways " << sideways);
            SideZp* own = Fighter(0, 0, coverSide, V(0, 0, 0));
            SideZp* other = Fighter(1, 0, 2, V(sideways, 0, -100));
            ASSERT_TRUE(own && other);
            CCameraCtrl* ctrl = SettledView(CAMWORK_SHOULDER);
            XgCamera* camera = ctrl->GetCamera();
            auto project = [&](const xgVec3& p, int32_t* x, int32_t* y) {
                const float f[3] = {p.x, p.y, p.z};
                return AppProjectToScreen(x, y, camera, f) != 0;
            };
            // The own figure's screen box; a corner behind the eye is off to the side.
            int32_t left = width, right = -width, top = height, bottom = -height;
            const xgVec3 at = Point2(own);
            for (int corner = 0; corner < 8; ++corner) {
                const xgVec3 c = V(at.x + ((corner & 1) ? 1.6f : -1.6f), at.y + ((corner & 2) ? 4.5f : 0.0f),
                                   at.z + ((corner & 4) ? 1.0f : -1.0f));
                int32_t x = 0, y = 0;
                if (!project(c, &x, &y)) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
            int32_t ownX = 0, ownY = 0, otherX = 0, otherY = 0;
            ASSERT_TRUE(project(V(at.x, at.y + 2.0f, at.z), &ownX, &ownY));
            const xgVec3 o = Point2(other);
            ASSERT_TRUE(project(V(o.x, o.y + 2.0f, o.z), &otherX, &otherY));
            // The opponent is in the picture ...
            EXPECT_GE(otherX, 0);
            EXPECT_LT(otherX, width);
            EXPECT_GE(otherY, 0);
            EXPECT_LT(otherY, height);
            // ... on the open side of the own figure, and not behind it.
            if (coverSide == 0) {
                EXPECT_LT(ownX, width / 2);
                EXPECT_GT(otherX, right);
            } else {
                EXPECT_GT(ownX, width / 2);
                EXPECT_LT(otherX, left);
            }
            NextCase(own, other);
        }
    }
}

// The scenes whose view 0 looks at one fixed point whatever the fighters do
// (the bomb-car scene 32, kToolBombCarViewPoint, which the car's body saves;
// the drive-in car scenes 56 and 123, kToolDriveInViewPoint, which the
// car's cover saves). From each of the player's covers of their sample
// placement, stepped out or hiding (the fighter's head, point 2, about 4
// above the floor), in the follow view (waiting and hiding) and over either
// shoulder, the opponent's aim point (about 2 above the floor) at each of
// its covers lies inside the picture at the fight's opening field of view;
// in the follow view, at its start cover, it also lies clear of the own
// figure (the sample fighter's box, 4.5 tall and 3.2 wide) and of the crate
// of the player's cover, which stand between the camera and the middle of
// the picture.
// Over the shoulder it stays in the picture when the player zooms on it:
// the zoom narrows the view to atan(25 / d) (d the distance from the eye to
// the aimed point) about the screen point of the fixed point, not of the
// opponent, so an opponent far from the picture's middle left it (the
// placements before: covers at the row's ends).
TEST_F(FollowWorksTest, TheFixedViewScenesShowTheOpponentAtEachOfItsCoversFromEveryPlayerCover) {
    constexpr float kHead = 4.0f, kAim = 2.0f;
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    ASSERT_GT(width, 0);
    // The zoomed opponent keeps this far from the picture's sides.
    const int32_t margin = width / 20;
    GameState::SetByte(SHARED_PLAY_KIND, 0);  // story play
    struct Scene {
        int32_t no, kind;
        const char* file;
        const float* viewPoint;
    };
    for (const Scene& s : {Scene{32, 14, kToolBombCarFile, kToolBombCarViewPoint},
                           Scene{56, 21, kToolDriveInCarFiles[0], kToolDriveInViewPoint},
                           Scene{123, 21, kToolDriveInCarFiles[1], kToolDriveInViewPoint}}) {
        SCOPED_TRACE(testing::Message() << "scene " << s.no << " " << s.file);
        ASSERT_EQ(PlayScene::GetKind(s.no), s.kind);
        ASSERT_STREQ(PlayScene::GetDesc(s.no)->file1, s.file);
        ASSERT_TRUE(PlayScene::HasFlag4(s.no));  // view 0 looks at the saved point
        const SPlaySceneDesc* desc = PlayScene::GetDesc(s.no);
        std::vector<ToolStoryStartCover> players, opponents;
        for (const ToolStoryStartCover& c : ToolSampleSceneCovers(s.file)) {
            if (c.slot == 1) players.push_back(c);
            if (c.slot == 2) opponents.push_back(c);
        }
        ASSERT_FALSE(players.empty());
        ASSERT_FALSE(opponents.empty());
        for (const ToolStoryStartCover& cover : players) {
            for (const float x : {cover.x + float(cover.standOffset), cover.x}) {
                for (const View& view : kFollowAndBothShoulders) {
                    SCOPED_TRACE(testing::Message() << "player's cover " << cover.hideId << " at x " << x << " work "
                                                    << view.work << " side " << view.coverSide);
                    PlayScene::Start(s.no);
                    const float point[4] = {s.viewPoint[0], s.viewPoint[1], s.viewPoint[2], 1.0f};
                    PlayScene::SaveVector(point);
                    SideZp* own = Fighter(0, 0, view.coverSide, V(x, kHead, cover.z));
                    SideZp* other = Fighter(1, 0, 2, V(opponents[0].x, 0, opponents[0].z));
                    ASSERT_TRUE(own && other);
                    CCameraCtrl* ctrl = SettledView(view.work);
                    XgCamera* camera = ctrl->GetCamera();
                    auto project = [&](float px, float py, float pz, int32_t* sx, int32_t* sy) {
                        const float f[3] = {px, py, pz};
                        return AppProjectToScreen(sx, sy, camera, f) != 0;
                    };
                    const std::array<ScreenRect, 2> covering = OwnFigureAndCrate(camera, x, cover);
                    const int32_t openingFov = xgCameraGetFov(camera);
                    for (const ToolStoryStartCover& o : opponents) {
                        const float ox = o.x + float(o.standOffset);
                        int32_t sx = 0, sy = 0;
                        xgCameraSetFov(camera, openingFov);
                        ASSERT_TRUE(project(ox, kAim, o.z, &sx, &sy)) << "opponent's cover " << o.hideId;
                        EXPECT_TRUE(sx >= 0 && sx < width && sy >= 0 && sy < height)
                            << "opponent's cover " << o.hideId << " at " << sx << " " << sy;
                        // While the player waits or hides, the opponent's start cover.
                        if (view.work == CAMWORK_FOLLOW && o.hideId == uint32_t(desc->opponent[0].startPoint)) {
                            for (const ScreenRect& r : covering)
                                EXPECT_FALSE(r.Holds(sx, sy))
                                    << "opponent's cover " << o.hideId << " at " << sx << " " << sy << " behind "
                                    << r.left << ".." << r.right << " x " << r.top << ".." << r.bottom;
                        }
                        if (view.work == CAMWORK_FOLLOW) continue;
                        const xgVec3 eye = Eye(camera);
                        const float d = std::sqrt(Dot(Sub(V(ox, kAim, o.z), eye), Sub(V(ox, kAim, o.z), eye)));
                        xgCameraSetFov(camera, int32_t(std::atan2(25.0f, d) * 65536.0f / 6.2831853f));
                        ASSERT_TRUE(project(ox, kAim, o.z, &sx, &sy)) << "opponent's cover " << o.hideId;
                        EXPECT_TRUE(sx >= margin && sx < width - margin)
                            << "opponent's cover " << o.hideId << " zoomed at " << sx;
                    }
                    xgCameraSetFov(camera, openingFov);
                    NextCase(own, other);
                }
            }
        }
    }
    PlayScene::Reset();
}

// The ship's window scene (scenes 71 and 115, "mid_3_02_zp04.mxe"), whose
// view 0 looks at the window wall's middle whatever the fighters do: from
// each of the player's covers, stepped out or hiding, in the follow view and
// over either shoulder, the opponent standing in any of the 20 windows lies
// inside the picture, a sixth of its height clear of the lower edge; out
// of cover, over the shoulder of the cover's lean side, it also lies clear of
// the own figure and crate. From the covers
// at z 100 the lowest row stood at the picture's lower edge, and on the
// rolling deck an opponent at a corner window was outside it.
TEST_F(FollowWorksTest, TheWindowSceneShowsTheOpponentInEveryWindowFromEveryPlayerCover) {
    constexpr float kHead = 4.0f, kAim = 2.0f;
    int32_t width = 0, height = 0;
    AppGetScreenSize(&width, &height);
    ASSERT_GT(width, 0);
    // The ship's rolling deck carries the wall about a tenth of the picture
    // lower than this still one shows it (the survey's traced points).
    const int32_t margin = height / 6;
    GameState::SetByte(SHARED_PLAY_KIND, 0);  // story play
    std::vector<ToolStoryStartCover> players;
    for (const ToolStoryStartCover& c : ToolSampleSceneCovers(kToolWindowSceneFile))
        if (c.slot == 1) players.push_back(c);
    ASSERT_FALSE(players.empty());
    const std::vector<ToolWindowCover> windows = ToolSampleWindowCovers(kToolWindowSceneFile);
    ASSERT_EQ(windows.size(), size_t(MID_EVENT_WINDOWS));
    for (const int32_t scene : {71, 115}) {
        ASSERT_STREQ(PlayScene::GetDesc(scene)->file1, kToolWindowSceneFile);
        ASSERT_TRUE(PlayScene::HasFlag4(scene));  // view 0 looks at the saved point
        for (const ToolStoryStartCover& cover : players) {
            // Stepped out, the player looks over the shoulder of its cover's lean side.
            const int32_t ownSide = ToolSampleCoverHideType(cover) == kToolCoverLeansSide0 ? 0 : 1;
            for (const float x : {cover.x + float(cover.standOffset), cover.x}) {
                const bool out = x != cover.x;
                for (const View& view : kFollowAndBothShoulders) {
                    SCOPED_TRACE(testing::Message() << "scene " << scene << " player's cover " << cover.hideId
                                                    << " at x " << x << " work " << view.work << " side "
                                                    << view.coverSide);
                    PlayScene::Start(scene);
                    PlayScene::SaveVector(MID_EVENT_CAMERA_POINT);
                    SideZp* own = Fighter(0, 0, view.coverSide, V(x, kHead, cover.z));
                    SideZp* other = Fighter(1, 0, 2, V(windows[0].hide[0], windows[0].hide[1], windows[0].hide[2]));
                    ASSERT_TRUE(own && other);
                    XgCamera* camera = SettledView(view.work)->GetCamera();
                    const std::array<ScreenRect, 2> covering = OwnFigureAndCrate(camera, x, cover);
                    for (const ToolWindowCover& w : windows) {
                        const float at[3] = {w.hide[0] + float(w.standOffset), w.hide[1] + kAim, w.hide[2]};
                        int32_t sx = 0, sy = 0;
                        ASSERT_TRUE(AppProjectToScreen(&sx, &sy, camera, at) != 0) << "window cover " << w.hideId;
                        EXPECT_TRUE(sx >= 0 && sx < width && sy >= 0 && sy < height - margin)
                            << "window cover " << w.hideId << " at " << sx << " " << sy;
                        if (!out || view.work == CAMWORK_FOLLOW || view.coverSide != ownSide) continue;
                        for (const ScreenRect& r : covering)
                            EXPECT_FALSE(r.Holds(sx, sy))
                                << "window cover " << w.hideId << " at " << sx << " " << sy << " behind " << r.left
                                << ".." << r.right << " x " << r.top << ".." << r.bottom;
                    }
                    NextCase(own, other);
                }
            }
        }
    }
    PlayScene::Reset();
}

// The factory's story scenes (the rows turned round: the player at the far
// row's crates looking along -z, the opponents 100 ahead where the near
// row stands in other stages): from each of the player's covers, stepped
// out at its stand point, the over-the-shoulder eye of the cover's own lean
// side sees the opponent's aim point at each of its covers, and all down
// its ride on the conveyor, past every crate of the factory's room (the
// line between them crosses no crate's footprint). The rows' third-slot
// crates, 10 beside each of the player's, stood right where that view
// looks out; the near row's crates, which the opponents rode away from
// within seconds, stood on the line to them for the rest of the scene.
TEST_F(FollowWorksTest, TheFactoryScenesShowEachOpponentCoverPastTheRoomsCrates) {
    constexpr float kHead = 4.0f;
    GameState::SetByte(SHARED_PLAY_KIND, 0);  // story play
    // Whether the segment a-b crosses the rectangle [lo, hi] in x and z
    // (the box taken at every height).
    const auto crosses = [](float ax, float az, float bx, float bz, const ToolCollPoint& lo, const ToolCollPoint& hi) {
        const float a[3] = {ax, 0.0f, az}, b[3] = {bx, 0.0f, bz}, l[3] = {lo.x, -1.0f, lo.z}, h[3] = {hi.x, 1.0f, hi.z};
        return testkit::SegmentCrossesBox(a, b, l, h);
    };
    for (const char* file : {"mid_8_01_zp01.mxe", "mid_8_01_zp02.mxe"}) {
        ASSERT_TRUE(ToolIsFactoryStoryFile(file));
        int32_t scene = -1;
        for (int32_t s = 0; s < PLAY_SCENE_COUNT && scene < 0; ++s)
            if (PlayScene::GetDesc(s)->file1 && std::string(PlayScene::GetDesc(s)->file1) == file) scene = s;
        ASSERT_GE(scene, 0) << file;
        std::vector<ToolStoryStartCover> players, opponents;
        for (const ToolStoryStartCover& c : ToolSampleSceneCovers(file)) (c.slot == 1 ? players : opponents).push_back(c);
        ASSERT_FALSE(players.empty());
        ASSERT_FALSE(opponents.empty());
        for (const ToolStoryStartCover& cover : players) {
            const int32_t side = ToolSampleCoverHideType(cover) == kToolCoverLeansSide0 ? 0 : 1;
            const float x = cover.x + float(cover.standOffset);
            for (const ToolStoryStartCover& o : opponents) {
                SCOPED_TRACE(testing::Message() << file << " player's cover " << cover.hideId << " side " << side
                                                << " opponent's cover " << o.slot << "/" << o.hideId);
                PlayScene::Start(scene);
                const float ox = o.x + float(o.standOffset);
                SideZp* own = Fighter(0, 0, side, V(x, kHead, cover.z));
                SideZp* other = Fighter(1, 0, 2, V(ox, kHead, o.z));
                ASSERT_TRUE(own && other);
                CCameraCtrl* ctrl = SettledView(CAMWORK_SHOULDER);
                xgVec3 eye;
                xgCameraGetPosition(ctrl->GetCamera(), &eye);
                EXPECT_GT(eye.z, cover.z) << "behind the player's own cover";
                // At its cover and as the conveyor carries it away down the
                // hall (some 300 in the first ten seconds).
                for (float ride : {0.0f, 25.0f, 50.0f, 100.0f, 200.0f, 300.0f}) {
                    const float oz = o.z - ride;
                    for (const ToolStoryStartCover& c : ToolSampleRoomCrateCovers(469)) {
                        ToolCollPoint lo, hi;
                        ToolSampleCoverCrate(c, &lo, &hi);
                        EXPECT_FALSE(crosses(eye.x, eye.z, ox, oz, lo, hi))
                            << "the crate of slot " << c.slot << " at x " << c.x << ", z " << c.z << " hides it at z "
                            << oz << " from " << eye.x << ", " << eye.z;
                    }
                }
                NextCase(own, other);
            }
        }
    }
    PlayScene::Reset();
}

// The chase ("mid_7_02.mxe"): the opponent runs along its chain of covers
// (along x at z 150, then away along z) while the player watches. From
// where the player stands out, the over-the-shoulder eye of its cover's
// lean side (and the straight follow behind it) sees the runner's chest at
// each of its covers, and halfway between them, past every crate of both
// rows. Begun at x 0 with the player at the origin stepping out to the
// left, the row ran behind the crates of the opponents' row at z 100 for
// its first 70 units, and the shoulder view looked across the next crate
// of the player's own row.
TEST_F(FollowWorksTest, TheChasesRunnerStaysInSightOfThePlayersCover) {
    constexpr float kHead = 4.0f, kChest = 3.0f;
    GameState::SetByte(SHARED_PLAY_KIND, 0);  // story play
    std::vector<ToolStoryStartCover> players, runner;
    for (const ToolStoryStartCover& c : ToolSampleStoryCovers(kToolChaseFile))
        (c.slot == 1 ? players : runner).push_back(c);
    ASSERT_EQ(players.size(), 1u);
    ASSERT_EQ(runner.size(), kToolChaseCovers);
    std::vector<std::pair<float, float>> runnerAt;  // x, z
    for (size_t i = 0; i < runner.size(); ++i) {
        runnerAt.emplace_back(runner[i].x, runner[i].z);
        if (i + 1 < runner.size())
            runnerAt.emplace_back((runner[i].x + runner[i + 1].x) / 2.0f, (runner[i].z + runner[i + 1].z) / 2.0f);
    }
    const float x = players[0].x + float(players[0].standOffset), z = players[0].z;
    const int32_t side = ToolSampleCoverHideType(players[0]) == kToolCoverLeansSide0 ? 0 : 1;
    for (const auto& [rx, rz] : runnerAt) {
        for (const View& view : {View{CAMWORK_FOLLOW, side}, View{CAMWORK_SHOULDER, side}}) {
            SCOPED_TRACE(testing::Message() << "the runner at x " << rx << ", z " << rz << " work " << view.work
                                            << " side " << view.coverSide);
            SideZp* own = Fighter(0, 0, view.coverSide, V(x, kHead, z));
            SideZp* other = Fighter(1, 0, 2, V(rx, 0, rz));
            ASSERT_TRUE(own && other);
            CCameraCtrl* ctrl = SettledView(view.work);
            const xgVec3 eye = Eye(ctrl->GetCamera());
            const float from[3] = {eye.x, eye.y, eye.z}, to[3] = {rx, kChest, rz};
            for (const ToolStoryStartCover& c : ToolSampleRoomCrateCovers(0)) {
                ToolCollPoint lo, hi;
                ToolSampleCoverCrate(c, &lo, &hi);
                const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
                EXPECT_FALSE(testkit::SegmentCrossesBox(from, to, l, h))
                    << "the crate at x " << c.x << ", z " << c.z << " hides it from " << eye.x << ", " << eye.y << ", "
                    << eye.z;
            }
            NextCase(own, other);
        }
    }
}

TEST_F(FollowWorksTest, FollowSnapsUnderRecomputeAndEasesOtherwise) {
    for (int32_t type : {CAMWORK_FOLLOW, CAMWORK_FOLLOW_DAMAGED}) {
        for (bool recompute : {true, false}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " recompute " << recompute);
            SideZp* own = Fighter(0, 0, 2, V(0, 0, 0));
            SideZp* other = Fighter(1, 0, 2, V(0, 0, -100));
            driver->AddCameraViews(1);
            CCameraCtrl* ctrl = driver->View(0);
            ctrl->RequestWork(type, 0, 0);
            ctrl->SetFlags(-1, CAMVIEW_RECOMPUTE);
            driver->Step();  // the controller takes the request, the work snaps
            if (!recompute) {
                ctrl->SetFlags(~CAMVIEW_RECOMPUTE, 0);
                const xgVec3 moved = V(40, 0, 0);
                own->SetPosition(&moved);
            }
            driver->Step();
            const xgVec3 p = Point2(own);
            float behind = 0, right = 0;
            EyeOffsets(ctrl->GetCamera(), p, &behind, &right);
            if (recompute) {
                EXPECT_NEAR(behind, 32.0f, 1e-3f);
                EXPECT_NEAR(right, 0.0f, 1e-3f);
                EXPECT_NE(ctrl->GetFlags() & CAMVIEW_ARRIVED, 0);
            } else {
                // A quarter of the way a frame: not there yet.
                EXPECT_GT(std::fabs(right), 1.0f);
            }
            NextCase(own, other);
        }
    }
}

TEST_F(FollowWorksTest, MoveHoldsStillThenSnaps) {
    SideZp* own = Fighter(0, 0, 0, V(0, 0, 0));
    Fighter(1, 0, 2, V(0, 0, -100));
    ASSERT_NE(own, nullptr);
    driver->AddCameraViews(1);
    CCameraCtrl* ctrl = driver->View(0);
    // A follow frame puts the camera behind the fighter first.
    ctrl->RequestWork(CAMWORK_FOLLOW, 0, 0);
    ctrl->SetFlags(-1, CAMVIEW_RECOMPUTE);
    driver->Step();
    ctrl->SetFlags(~CAMVIEW_RECOMPUTE, 0);
    const xgVec3 before = Eye(ctrl->GetCamera());
    ctrl->RequestWork(CAMWORK_MOVE, 0, 0);
    driver->Step();
    auto* move = dynamic_cast<CCamWorkMove*>(ctrl->GetMainWork());
    ASSERT_NE(move, nullptr);
    // Frame 1: rate 0, the eye stays where it was.
    EXPECT_VEC_NEAR(Eye(ctrl->GetCamera()), before, 1e-3f);
    EXPECT_FLOAT_EQ(move->GetSideAmount(), 8.0f);
    EXPECT_NEAR(move->GetEyeRate(), 0.1f, 1e-6f);
    // The rate reaches 0.99 within ten frames; then the eye sits on its goal.
    driver->Step(10);
    EXPECT_FLOAT_EQ(move->GetEyeRate(), 1.0f);
    float behind = 0, right = 0;
    EyeOffsets(ctrl->GetCamera(), Point2(own), &behind, &right);
    EXPECT_NEAR(behind, 12.0f, 1.0f);  // the side offset is not square to a sloped view
    EXPECT_NEAR(std::fabs(right), 8.0f, 1.0f);
    // PullBack: 12 behind a, the amount to the right of a-b.
    xgVec3 out;
    const xgVec3 a = V(0, 0, 0), b = V(0, 0, -10);
    move->PullBack(&a, &b, &out, -8.0f);
    EXPECT_NEAR(out.z, 12.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(out.x), 8.0f, 1e-4f);
}

TEST_F(FollowWorksTest, RunStatesFollowTheFighter) {
    struct Case {
        int32_t startId, startState;
    };
    for (const Case& c : {Case{ZP_ST_MOVE_RECOVER, 2}, Case{ZP_ST_MOVE_TURN, 3}, Case{ZP_ST_MOVE_NEAR, 1}}) {
        SCOPED_TRACE(testing::Message() << "start state id " << c.startId);
        SideZp* own = Fighter(0, 0, 2, V(0, 0, 0));
        SideZp* other = Fighter(1, 0, 2, V(0, 0, -100));
        ASSERT_TRUE(own && other);
        SetState(own, c.startId);
        driver->AddCameraViews(1);
        CCameraCtrl* ctrl = driver->View(0);
        ctrl->RequestWork(CAMWORK_RUN, 0, 0);
        driver->Step();
        auto* run = dynamic_cast<CCamWorkRun*>(ctrl->GetMainWork());
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->GetStartState(), c.startState);
        EXPECT_EQ(run->GetState(), c.startState);  // the first frame chased whatever the start
        EXPECT_FLOAT_EQ(run->GetTurnAngle(), 0.0f);
        driver->Step();
        if (c.startState == 2) {
            EXPECT_FLOAT_EQ(run->GetTurnAngle(), 1.0f);  // aligned once
            driver->Step(20);
            EXPECT_FLOAT_EQ(run->GetTurnAngle(), 15.0f);  // grows to 15 and stays
            SetState(own, ZP_ST_MOVE_TURN);
            driver->Step();
            EXPECT_EQ(run->GetState(), 3);
            EXPECT_FLOAT_EQ(run->GetTurnAngle(), 0.0f);
        } else {
            EXPECT_EQ(run->GetState(), c.startState);
            SetState(own, ZP_ST_MOVE_LOOP);
            driver->Step();
            EXPECT_EQ(run->GetState(), 2);
        }
        // The chase and align goals lie level with the eye point.
        EXPECT_NEAR(Eye(ctrl->GetCamera()).y, Point2(own).y, 5.0f);
        NextCase(own, other);
    }
}

}  // namespace
