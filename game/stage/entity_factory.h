#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/stage/entity.h"

// The entity factory's class table: every class name a placement record may
// carry, in the order the factory compares them (exact, case-sensitive; the
// first match wins). Gimmick classes get their create function in this one
// table (entity_factory.cpp); every gimmick row has one.

using EntityCreateFunc = CEntity* (*)(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record);

enum class EEntityClassKind : int32_t {
    StaticModel,  // CEntityStaticModel, never listed with the gimmick manager
    MoveFloor,    // nothing: the background control moves those floors
    Gimmick,      // a gimmick class, listed with the gimmick manager once created
};

struct SEntityClass {
    const char* name;
    EEntityClassKind kind;
    EntityCreateFunc create;  // null: nothing is created ("EntityMoveFloor")
};

constexpr int32_t ENTITY_CLASS_COUNT = 36;

// The table (ENTITY_CLASS_COUNT rows) and the row whose name equals the
// given one (null when none).
const SEntityClass* EntityGetClassTable();
const SEntityClass* EntityFindClass(const char* name);

// The create function of a class constructed as (loader, root, record):
// the game's zero-filled allocation, null when it fails.
template <class T>
CEntity* EntityCreateAs(ApTask* loader, SMxeRoot* root, SMxeEntityRecord* record) {
    return GameTaskCreate<T>(loader, root, record);
}
