// The fighter effect task: made by the set-up and forced off, its four
// states with the start and end times, the actions that switch it and the
// effect module's switch of the first effect.
#include <string>

#include "game/fighter/zp_effect.h"
#include "tests/game/fighter/fighter_kind_fixture.h"

namespace {

// A kind whose second fighter effect the test names.
class EffectZp : public KindZp {
public:
    using KindZp::KindZp;
    // Hands out the member's own address, so a reader gets whatever second holds at that moment;
    // MakeEffectZp relies on this. The default of -1, -1 names no effect.
    const SZpEffectParam* GetEffectParam2() override { return &second; }
    SZpEffectParam second{-1, -1, 0.0f, 0.0f};
};

class ZpEffectTest : public KindTest {
protected:
    // The order matters: second is filled between creation and Init, because Init decides from it
    // whether a second effect is made. Assigned after Init, it would come too late and the default
    // would count.
    EffectZp* MakeEffectZp(const SZpEffectParam& second) {
        const SCharaModelDesc noModel{};
        EffectZp* zp = GameTaskCreate<EffectZp>(CCharaMgr::GetRootTask(), Participant(), noModel, &param);
        zp->second = second;
        zp->Init();
        return zp;
    }
    // A task of the given parameter directly under the fighter, forced off.
    CZpEffect* MakeEffect(const SZpEffectParam& p) {
        CZp* zp = MakeZp();
        CZpEffect* effect = GameTaskCreate<CZpEffect>(zp, p);
        // Puts the machine in Off at once, without a step, so a test can count its steps from a
        // known state.
        effect->RequestOff();
        return effect;
    }
    // Returns std::string so that EXPECT_EQ compares the text with a literal, not two addresses.
    static std::string State(const CZpEffect* e) { return e->GetStateName(); }
};

}  // namespace

// Either field at -1 is enough to leave the second effect out, while 0 is a valid bank and item.
// The first effect does not depend on the row: it is expected with the same parameter every time.
TEST_F(ZpEffectTest, InitMakesTheFirstAlwaysAndTheSecondOnlyForANamedEffect) {
    struct Row {
        SZpEffectParam second;
        bool made;
    } rows[] = {
        {{-1, -1, 0.0f, 0.0f}, false},                               // the base class: none
        {{320, -1, 5.0f, 5.0f}, false},                              // no kind
        {{-1, 25, 5.0f, 5.0f}, false},                               // no bank
        {{320, 25, 5.0f, 7.0f}, true},  {{0, 0, 1.0f, 1.0f}, true},  // 0 names an effect
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.second.bank << " " << r.second.item);
        EffectZp* zp = MakeEffectZp(r.second);
        CZpEffect* first = zp->GetFighterEffect(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetParent(), zp);
        EXPECT_EQ(first->GetParam().bank, 320);
        EXPECT_EQ(first->GetParam().item, 25);
        EXPECT_EQ(first->GetParam().start, 60.0f);
        // No step has run yet, so Off has to come from the set-up itself.
        EXPECT_EQ(State(first), "CZpEffect::Off") << "action 59";
        EXPECT_EQ(first->IsOn(), 0);
        CZpEffect* second = zp->GetFighterEffect(1);
        ASSERT_EQ(second != nullptr, r.made);
        // Rows without a second effect end here, as the checks below would go through a null
        // pointer.
        if (!second) continue;
        EXPECT_EQ(State(second), "CZpEffect::Off") << "action 62";
        EXPECT_EQ(second->GetParam().end, r.second.end);
        // The effects are the fighter's first children after the controller's set-up.
        EXPECT_EQ(second->GetParent(), zp);
    }
}

TEST_F(ZpEffectTest, StatesCycleByTheirTimesEvenWithoutAnEffect) {
    // Bank -1: no holder, no track, the same states.
    CZpEffect* e = MakeEffect(SZpEffectParam{-1, 25, 3.0f, 2.0f});
    EXPECT_EQ(e->GetEffect()->GetTrack(), nullptr);
    stepper.Step();
    EXPECT_EQ(State(e), "CZpEffect::Off");
    e->TurnOn();
    stepper.Step();
    // TurnOn by itself leaves the state alone; the step after it makes the change.
    EXPECT_EQ(State(e), "CZpEffect::Start") << "Off starts on its next step";
    // The start part lasts while the timer is not above 3.0.
    const char* const expected[] = {"CZpEffect::Start", "CZpEffect::Start", "CZpEffect::Start", "CZpEffect::Loop",
                                    "CZpEffect::Loop"};
    // The counts fit a timer that is 0 on entry and gains 1.0 a step. With a start time of 3.0,
    // Start is still seen at 1, 2 and 3, and the step that reaches 4 moves to Loop, which has no
    // time limit here and lasts until TurnOff.
    for (const char* name : expected) {
        stepper.Step();
        EXPECT_EQ(State(e), name) << e->GetTimer();
    }
    e->TurnOff();
    stepper.Step();
    EXPECT_EQ(State(e), "CZpEffect::End");
    // End is entered at 0 and the two steps bring the timer to 2.0, which equals the end time and
    // so does not finish it; the next step does.
    stepper.Step();
    stepper.Step();
    EXPECT_EQ(State(e), "CZpEffect::End") << "2.0 is not above the end time";
    stepper.Step();
    EXPECT_EQ(State(e), "CZpEffect::Off");
    // The earlier TurnOff still holds, so Off does not start the cycle again.
    stepper.Step();
    EXPECT_EQ(State(e), "CZpEffect::Off");
}

TEST_F(ZpEffectTest, TurnOffDuringStartReachesEndInTheSameFrame) {
    // Both times are 60.0, far beyond the two steps taken, so a change of state here can come from
    // the switch alone and not from a part running out.
    CZpEffect* e = MakeEffect(SZpEffectParam{-1, 25, 60.0f, 60.0f});
    e->TurnOn();
    stepper.Step();
    ASSERT_EQ(State(e), "CZpEffect::Start");
    e->TurnOff();
    stepper.Step();
    EXPECT_EQ(State(e), "CZpEffect::End");
    // Start as the previous state shows that the machine went straight to End without passing
    // through Loop.
    EXPECT_EQ(e->GetMachine().GetPrevious().name, std::string("CZpEffect::Start"));
    EXPECT_LT(e->GetTimer(), 2.0f) << "the end part's timer restarted";
}

TEST_F(ZpEffectTest, TurnOnDuringEndFinishesItThenStartsAgain) {
    // A start time of 0.5 is exceeded after one step, which gets the test to Loop quickly.
    CZpEffect* e = MakeEffect(SZpEffectParam{-1, 25, 0.5f, 2.0f});
    e->TurnOn();
    stepper.Step();  // Start
    stepper.Step();  // Loop
    ASSERT_EQ(State(e), "CZpEffect::Loop");
    e->TurnOff();
    stepper.Step();
    ASSERT_EQ(State(e), "CZpEffect::End");
    // The request is kept while End runs out. End was entered at 0, the three steps below take the
    // timer to 3, above 2.0, and Off is then held for one step before Start.
    e->TurnOn();
    stepper.Step();
    EXPECT_EQ(State(e), "CZpEffect::End") << "not interrupted";
    stepper.Step();
    stepper.Step();
    EXPECT_EQ(State(e), "CZpEffect::Off");
    stepper.Step();
    EXPECT_EQ(State(e), "CZpEffect::Start");
}

TEST_F(ZpEffectTest, ActionsAndTheEffectModuleSwitchTheEffects) {
    // Bank 320 and item 24 name an effect, so both pointers are set and the rows can use them.
    EffectZp* zp = MakeEffectZp(SZpEffectParam{320, 24, 1.0f, 1.0f});
    CZpEffect* first = zp->GetFighterEffect(0);
    CZpEffect* second = zp->GetFighterEffect(1);
    struct Row {
        int32_t action;
        CZpEffect* effect;
        int32_t on;
    } rows[] = {{57, first, 1}, {58, first, 0}, {60, second, 1}, {61, second, 0}};
    for (const Row& r : rows) {
        // Each row begins from the opposite switch position, so the action has something to
        // change: off before 57 and 60, on before 58 and 61.
        r.effect->RequestOff();
        if (r.on == 0) r.effect->TurnOn();
        zp->RequestAction(r.action);
        EXPECT_EQ(r.effect->IsOn(), r.on) << "action " << r.action;
        EXPECT_EQ(State(r.effect), "CZpEffect::Off") << "on and off wait for the next step";
    }
    // 59 and 62: off at once from any state.
    for (const auto& [action, effect] : {std::pair{59, first}, std::pair{62, second}}) {
        // One step is needed to get out of Off first; otherwise the forced return to Off would
        // show nothing.
        effect->TurnOn();
        stepper.Step();
        ASSERT_EQ(State(effect), "CZpEffect::Start");
        zp->RequestAction(action);
        EXPECT_EQ(State(effect), "CZpEffect::Off") << "action " << action;
        EXPECT_EQ(effect->IsOn(), 0);
    }
    // Module 5400's switch reaches the first effect only.
    zp->SwitchEffectOn();
    // Both switches were left at 0 by actions 59 and 62, so a 1 here can come only from the
    // module's call.
    EXPECT_EQ(first->IsOn(), 1);
    EXPECT_EQ(second->IsOn(), 0);
    zp->SwitchEffectOff();
    EXPECT_EQ(first->IsOn(), 0);
}

TEST_F(ZpEffectTest, WithoutASecondEffectItsActionsDoNothing) {
    EffectZp* zp = MakeEffectZp(SZpEffectParam{-1, -1, 0.0f, 0.0f});
    ASSERT_EQ(zp->GetFighterEffect(1), nullptr);
    // The second effect's pointer is null, so each of the three actions has to pass over it and
    // return normally.
    for (int32_t action : {60, 61, 62}) zp->RequestAction(action);
    EXPECT_EQ(zp->GetFighterEffect(0)->IsOn(), 0);
}
