// The route planner's entry points as the move states use them, until the
// planner itself is in: the reset of the run and a step that says it is
// missing.
#include "framework/ko_print.h"
#include "game/fighter/zp.h"

void CZp::ResetRoute() {
    xgVec3 at;
    CalcPosition(&at);
    ToBaseFloorSpace(&m_MoveTarget, &at);
    m_MoveTarget.w = 1.0f;
    m_PathDistance = 0.0f;
    m_AttackMove = 0;
    m_RouteMode = 0;
    UpdateMove();
}

void CZp::UpdateMove() { KoPrintNotBuilt("fighters: route planner (CZp::UpdateMove)"); }
