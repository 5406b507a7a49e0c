// The practice course: lesson order, the checks of each lesson, abandoned
// lessons, skipped marker lessons, the opponent's distance before lessons 1
// and 2, START, and the result kind. The course here sees the fighters and
// markers through a view that each test writes; the last test lets it look
// at a stage without fighters.
#include "game/flow/practice_course.h"

#include <vector>

#include "game/fighter/zp_states.h"
#include "game/flow/practice_sprite.h"
#include "game/state/play_scene.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/print_capture.h"

namespace {

constexpr int32_t kPracticeScene = 1;

// A course whose view is the test's.
class ViewedCourse : public CPracticeCourse {
public:
    explicit ViewedCourse(ApTask* parent) : CPracticeCourse(parent) {}
    SPracticeView view{};

protected:
    void Observe(SPracticeView* out) override { *out = view; }
};

// Both fighters standing still, the opponent near, every marker standing.
SPracticeView Quiet() {
    SPracticeView v{};
    v.player = v.opponent = v.opponentSide1 = true;
    v.baseId = -1;
    for (bool& alive : v.markerAlive) alive = true;
    return v;
}

using ViewEdit = void (*)(SPracticeView*);

class PracticeCourseTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        AppSetFixedFrameDelta(1.0f);
        AppEnableFixedFrameDelta();
        PlayScene::Start(kPracticeScene);
        course = GameTaskCreate<ViewedCourse>(root);
        ASSERT_NE(course, nullptr);
        course->view = Quiet();
    }

    // The fight begins: the course leaves its wait.
    void BeginFight() {
        Step(2);
        EXPECT_EQ(course->GetStep(), 1);
        PlayScene::SetSubIndex(1);
        Step();
        ASSERT_EQ(course->GetStep(), 2);
    }

    // Runs quiet frames until the lesson shows its instruction; false when
    // another lesson comes first or none within the frames.
    bool WaitForLesson(int32_t lesson, int32_t frames = 400) {
        for (int32_t i = 0; i < frames; ++i) {
            if (course->GetInstruction()) return course->GetCurrentLesson() == lesson;
            Step();
        }
        return false;
    }

    // Plays the frames of a lesson's action, one view each; true when the
    // last one completed it.
    bool Perform(const std::vector<ViewEdit>& frames, bool hitOnLast = false) {
        for (size_t i = 0; i < frames.size(); ++i) {
            course->view = Quiet();
            frames[i](&course->view);
            if (hitOnLast && i + 1 == frames.size()) {
                SZpDamageResult damage{};
                damage.record.bodyPart = 1;
                course->OnDamage(nullptr, &damage);
            }
            Step();
        }
        const bool done = course->IsLessonDone() && !course->GetInstruction();
        course->view = Quiet();
        return done;
    }

    // Quiet frames until the instruction of the current lesson goes.
    void Abandon() {
        for (int32_t i = 0; i < 1300 && course->GetInstruction(); ++i) Step();
    }

    ViewedCourse* course = nullptr;
};

// The view edits that do each lesson.
const std::vector<ViewEdit> kDo[PRACTICE_LESSONS] = {
    {[](SPracticeView* v) { v->markerAlive[0] = false; }},
    {[](SPracticeView* v) { v->opponentState = ZP_ST_GO_OFF_START; },
     [](SPracticeView* v) { v->opponentKnockedBack = true; }},
    {[](SPracticeView* v) { v->markerAlive[2] = false; }},
    {[](SPracticeView* v) {
         v->hasBase = true;
         v->baseType = 1;
         v->playerState = ZP_ST_BASE_HIDE;
     },
     [](SPracticeView* v) {
         v->hasBase = true;
         v->baseType = 1;
         v->playerState = ZP_ST_BASE_APPEAR;
         v->coverSide = 1;
     }},
    {[](SPracticeView* v) {
         v->hasBase = true;
         v->baseType = 1;
         v->playerState = ZP_ST_MOVE_HIDE;
     },
     [](SPracticeView* v) {
         v->hasBase = true;
         v->baseType = 1;
         v->playerState = ZP_ST_BASE_APPEAR;
         v->coverSide = 0;
     }},
    {[](SPracticeView* v) { v->playerState = ZP_ST_JUMP_DEFENSE; }},
    {[](SPracticeView* v) {
        v->playerState = ZP_ST_JUMP_ATTACK;
        v->opponentDamaged = true;
    }},
    {[](SPracticeView* v) { v->playerState = ZP_ST_JUMP_DEFENSE; }},
    {[](SPracticeView* v) {
         v->playerMoving = true;
         v->baseId = 4;
     },
     [](SPracticeView* v) {
         v->playerMoving = true;
         v->baseId = 5;
     }},
    {[](SPracticeView* v) { v->playerState = ZP_ST_QUICK_ZOOM_START; }},
    {[](SPracticeView* v) {
        v->playerQuickZoom = true;
        v->opponentState = ZP_ST_HEAD_SHOT;
    }},
    {},
};

TEST_F(PracticeCourseTest, WaitsForTheFightThenRunsEveryLessonInOrder) {
    EXPECT_EQ(PlayScene::GetCounter(), -1);
    BeginFight();
    for (int32_t lesson = 0; lesson < 11; ++lesson) {
        SCOPED_TRACE(lesson);
        ASSERT_TRUE(WaitForLesson(lesson)) << "current " << course->GetCurrentLesson();
        // The lesson's think set went to the opponent's controller.
        EXPECT_EQ(course->GetLastThinkSet(), lesson);
        ASSERT_TRUE(Perform(kDo[lesson], lesson == 1)) << "not done";
        // Its follow-up sprite (lessons 0-9) replaces the last one.
        if (lesson < 10) {
            ASSERT_NE(course->GetFollowUp(), nullptr);
            EXPECT_EQ(course->GetFollowUp()->GetItem(), 4 + 2 * lesson);
        }
    }
    // Lesson 10 done with nothing abandoned: the course counts as complete.
    EXPECT_EQ(PlayScene::GetCounter(), 1);
    ASSERT_TRUE(WaitForLesson(11));
    // Lesson 11 is never done: abandoned after 1200 frames, no lesson after it.
    Abandon();
    EXPECT_EQ(course->IsNoTimeout(), 0);
    Step(400);
    EXPECT_EQ(course->GetInstruction(), nullptr);
    EXPECT_EQ(course->GetCurrentLesson(), 11);
    EXPECT_EQ(course->GetPendingLesson(), -1);
}

TEST_F(PracticeCourseTest, TheNextLessonComesOnly180FramesAfterTheLast) {
    BeginFight();
    ASSERT_TRUE(WaitForLesson(0));
    ASSERT_TRUE(Perform(kDo[0]));
    int32_t frames = 0;
    while (!course->GetInstruction() && frames < 400) {
        Step();
        ++frames;
    }
    EXPECT_EQ(course->GetCurrentLesson(), 1);
    // Chosen once the timer passed 180, shown on the frame after.
    EXPECT_GE(frames, 181);
    EXPECT_LE(frames, 183);
}

TEST_F(PracticeCourseTest, AnAbandonedLessonKeepsTheCourseIncomplete) {
    BeginFight();
    // Lessons 0-8 done, 9 done, but lesson 3 abandoned on the way.
    for (int32_t lesson = 0; lesson < 11; ++lesson) {
        SCOPED_TRACE(lesson);
        ASSERT_TRUE(WaitForLesson(lesson));
        if (lesson == 3) {
            int32_t frames = 0;
            while (course->GetInstruction() && frames < 1300) {
                Step();
                ++frames;
            }
            // Left after 1200 frames, the course no longer without timeout.
            EXPECT_GE(frames, 1200);
            EXPECT_LE(frames, 1202);
            EXPECT_EQ(course->IsNoTimeout(), 0);
            EXPECT_EQ(course->IsLessonDone(), 0);
            continue;
        }
        ASSERT_TRUE(Perform(kDo[lesson], lesson == 1));
    }
    // Lesson 10 done, the scene counter still -1: the result kind is not 1.
    EXPECT_EQ(PlayScene::GetCounter(), -1);
    PlayScene::SetCleared(2, 0.0f);
    EXPECT_EQ(PracticeGetResultKind(true), 2);
}

TEST_F(PracticeCourseTest, UndoneLessonsFiveAndNineTakeTheShortWay) {
    BeginFight();
    for (int32_t lesson : {0, 1, 2, 3, 4}) {
        ASSERT_TRUE(WaitForLesson(lesson));
        ASSERT_TRUE(Perform(kDo[lesson], lesson == 1));
    }
    ASSERT_TRUE(WaitForLesson(5));
    Abandon();
    // Lessons 6 and 7 are skipped.
    ASSERT_TRUE(WaitForLesson(8)) << course->GetCurrentLesson();
    ASSERT_TRUE(Perform(kDo[8]));
    ASSERT_TRUE(WaitForLesson(9));
    Abandon();
    ASSERT_TRUE(WaitForLesson(11)) << course->GetCurrentLesson();
}

TEST_F(PracticeCourseTest, MarkerLessonsWhoseMarkerIsGoneAreSkipped) {
    struct Case {
        bool alive[PRACTICE_MARKERS];
        int32_t nextAfter0;
    };
    // Lesson 0 always starts first; its choice passes over the dead markers.
    const Case cases[] = {
        {{true, false, true}, 2},
        {{true, true, false}, 1},
        {{true, false, false}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nextAfter0);
        course->Kill();
        Step();
        PlayScene::Start(kPracticeScene);
        PlayScene::SetSubIndex(0);
        course = GameTaskCreate<ViewedCourse>(root);
        ASSERT_NE(course, nullptr);
        course->view = Quiet();
        BeginFight();
        ASSERT_TRUE(WaitForLesson(0));
        ASSERT_TRUE(Perform(kDo[0]));
        for (int32_t r = 0; r < PRACTICE_MARKERS; ++r) course->view.markerAlive[r] = c.alive[r];
        for (int32_t i = 0; i < 300 && !course->GetInstruction(); ++i) Step();
        EXPECT_EQ(course->GetCurrentLesson(), c.nextAfter0);
        // A marker lesson whose marker is gone never starts: the skipped lesson is no think set.
        EXPECT_EQ(course->GetLastThinkSet(), c.nextAfter0);
    }
}

TEST_F(PracticeCourseTest, LessonsOneAndTwoWaitForTheOpponentToComeNear) {
    BeginFight();
    ASSERT_TRUE(WaitForLesson(0));
    ASSERT_TRUE(Perform(kDo[0]));
    struct Case {
        int32_t lesson;
        float z;
        bool starts;
    };
    const Case cases[] = {{1, 30.0f, false}, {1, 45.0f, false}, {1, 29.9f, true},
                          {2, 20.0f, false}, {2, 25.0f, false}, {2, 19.9f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lesson " << c.lesson << " z " << c.z);
        course->view = Quiet();
        course->view.opponentZ = c.z;
        for (int32_t i = 0; i < 400 && !course->GetInstruction(); ++i) Step();
        if (!c.starts) {
            EXPECT_EQ(course->GetInstruction(), nullptr);
            EXPECT_EQ(course->GetPendingLesson(), -1);
            EXPECT_EQ(course->GetCurrentLesson(), c.lesson - 1);
            continue;
        }
        ASSERT_NE(course->GetInstruction(), nullptr);
        EXPECT_EQ(course->GetCurrentLesson(), c.lesson);
        ASSERT_TRUE(Perform(kDo[c.lesson], c.lesson == 1));
    }
}

TEST_F(PracticeCourseTest, LessonOneNeedsTheHitWhileTheOpponentIsKnockedBack) {
    BeginFight();
    ASSERT_TRUE(WaitForLesson(0));
    ASSERT_TRUE(Perform(kDo[0]));
    ASSERT_TRUE(WaitForLesson(1));
    // Knocked back without a hit this frame: not yet done.
    EXPECT_FALSE(Perform(kDo[1], false));
    EXPECT_NE(course->GetInstruction(), nullptr);
    // Not knocked back at the second step: given up, the lesson abandoned.
    course->view = Quiet();
    Step();
    EXPECT_EQ(course->GetInstruction(), nullptr);
    EXPECT_EQ(course->IsNoTimeout(), 0);
}

TEST_F(PracticeCourseTest, LessonOneIsGivenUpWhenItsMarkerStaysDestroyed) {
    BeginFight();
    ASSERT_TRUE(WaitForLesson(0));
    ASSERT_TRUE(Perform(kDo[0]));
    ASSERT_TRUE(WaitForLesson(1));
    course->view.markerAlive[1] = false;
    int32_t frames = 0;
    while (course->GetInstruction() && frames < 100) {
        Step();
        ++frames;
    }
    // The marker-hit counter passes 10 on the 11th frame, which abandons the lesson.
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(course->IsNoTimeout(), 0);
}

TEST_F(PracticeCourseTest, StartClearsTheSceneOnlyOnceTheCourseRuns) {
    SNetInput start{};
    start.start = 1;
    CNetLinkData::WriteInput(&start, 0);
    Step(3);
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_RUNNING);
    CNetLinkData::WriteInput(&start, 0);
    PlayScene::SetSubIndex(1);
    Step();
    EXPECT_EQ(PlayScene::GetState(), PLAY_SCENE_CLEARED);
    EXPECT_EQ(PlayScene::GetClearReason(), 12);
    EXPECT_EQ(PracticeGetResultKind(true), 0);
}

TEST_F(PracticeCourseTest, ResultKinds) {
    struct Case {
        bool cleared;
        int32_t reason, counter, kind;
    };
    const Case cases[] = {
        {false, 2, 1, 2}, {true, 12, -1, 0}, {true, 12, 1, 0}, {true, 2, 1, 1}, {true, 2, -1, 2}, {true, 14, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cleared << " " << c.reason << " " << c.counter);
        PlayScene::Start(kPracticeScene);
        PlayScene::SetCleared(c.reason, 0.0f);
        PlayScene::SetCounter(c.counter);
        EXPECT_EQ(PracticeGetResultKind(c.cleared), c.kind);
    }
}

TEST_F(PracticeCourseTest, ThePracticeRowsNameTheCourseAsTheirCreator) {
    for (int32_t route = 0; route < PLAY_SCENE_ROUTES; ++route) {
        const int32_t scene = PlayScene::GetTableValue(route, 1);
        const SPlaySceneDesc* d = PlayScene::GetDesc(scene);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, 5);
        EXPECT_EQ(d->creator, &PracticeCourseCreate);
    }
    // Construction resets the scene counter.
    PlayScene::SetCounter(1);
    CPracticeCourse* other = CPracticeCourse::Create(root);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(PlayScene::GetCounter(), -1);
}

TEST_F(PracticeCourseTest, TheBannerOfEachResultType) {
    EXPECT_EQ(PracticeShowBanner(root, 0), nullptr);
    EXPECT_EQ(PracticeShowBanner(root, 3), nullptr);
    for (int32_t type : {1, 2}) {
        SCOPED_TRACE(type);
        TPracticeBanner* banner = PracticeShowBanner(root, type);
        ASSERT_NE(banner, nullptr);
        ASSERT_NE(banner->GetSprite(2), nullptr);
        EXPECT_EQ(banner->GetSprite(2)->GetItem(), type == 1 ? 27 : 28);
        // Shown 180 frames after its entry, then out: finished.
        int32_t frames = 0;
        while (!(banner->GetStatus() & GAME_TASK_FINISHED) && frames < 400) {
            Step();
            ++frames;
        }
        EXPECT_GT(frames, 180);
        EXPECT_LT(frames, 190);
        banner->Kill();
        Step();
    }
}

// Without fighters (a failed load) the steps that read them are skipped
// with one message each, and the course goes on.
TEST_F(PracticeCourseTest, WithoutFightersTheStepsThatReadThemAreSkipped) {
    course->Kill();
    Step();
    PlayScene::Start(kPracticeScene);
    testkit::PrintCapture capture;
    CPracticeCourse* real = CPracticeCourse::Create(root);
    ASSERT_NE(real, nullptr);
    PlayScene::SetSubIndex(1);
    // Lesson 0 (shown on the third frame): no marker gimmick at all counts as destroyed.
    Step(4);
    EXPECT_NE(real->IsLessonDone(), 0);
    // Lessons 1 and 2 are skipped (their markers are gone too); lesson 3 reads the player.
    Step(200);
    EXPECT_EQ(real->GetCurrentLesson(), 3);
    Step(1300);
    EXPECT_EQ(real->IsNoTimeout(), 0);
    EXPECT_EQ(capture.CountLines("no player fighter"), 1);
    Step(3000);
    EXPECT_GE(real->GetCurrentLesson(), 6);
    EXPECT_EQ(capture.CountLines("no player fighter"), 1);
    EXPECT_LE(capture.CountLines("no opponent fighter"), 1);
}

}  // namespace
