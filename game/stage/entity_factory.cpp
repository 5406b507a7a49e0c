/*
 * Turns a placement record's class name into a live entity. The loader calls CreateEntity for each
 * record; a linear search of the class table finds the row, and the row's create function gets the
 * loader as parent task. A new gimmick is then passed to the listing installed at that moment,
 * which one file-wide pointer holds. The listing therefore has to be installed before a loader
 * runs, since nothing here adds earlier gimmicks afterwards.
 */
#include "game/stage/entity_factory.h"

#include <cstring>

#include "framework/ko_print.h"
#include "game/stage/entity_loader.h"
#include "game/stage/gim_boat.h"
#include "game/stage/gim_bomber_man.h"
#include "game/stage/gim_car.h"
#include "game/stage/gim_case.h"
#include "game/stage/gim_crane.h"
#include "game/stage/gim_drum.h"
#include "game/stage/gim_dummy.h"
#include "game/stage/gim_enemys.h"
#include "game/stage/gim_factory_arm_trap.h"
#include "game/stage/gim_factory_props.h"
#include "game/stage/gim_hide_position.h"
#include "game/stage/gim_hk_bg_wall.h"
#include "game/stage/gim_hongkong_bomb.h"
#include "game/stage/gim_hostage.h"
#include "game/stage/gim_iron_box.h"
#include "game/stage/gim_japan_props.h"
#include "game/stage/gim_outdoor_machine.h"
#include "game/stage/gim_placement.h"
#include "game/stage/gim_pump.h"
#include "game/stage/gim_rock_wall.h"
#include "game/stage/gim_ship_bomb.h"
#include "game/stage/gim_signboard.h"
#include "game/stage/gim_statue.h"
#include "game/stage/gim_subway_board.h"
#include "game/stage/gim_table.h"
#include "game/stage/gim_train.h"
#include "game/stage/gim_valve.h"
#include "game/stage/gim_wall_window.h"

namespace {

constexpr EEntityClassKind kGimmick = EEntityClassKind::Gimmick;

// Comparison order. A gimmick class built later gets its create function
// here: {"CGimRockWall", kGimmick, &EntityCreateAs<CGimRockWall>}.
const SEntityClass kClasses[ENTITY_CLASS_COUNT] = {
    {"*StaticModel", EEntityClassKind::StaticModel, &EntityCreateAs<CEntityStaticModel>},
    {"EntityMoveFloor", EEntityClassKind::MoveFloor, nullptr},
    {"CGimRockWall", kGimmick, &GimCreateWithBlocks<CGimRockWall, 3>},
    {"CGimDrum", kGimmick, &GimCreateWithBlocks<CGimDrum, 3>},
    {"CGimVulvePipe", kGimmick, &GimCreateWithBlocks<CGimVulvePipe, 2>},
    {"CGimVulve", kGimmick, &GimCreateWithBlocks<CGimVulve, 2>},
    {"CGimWoodenBox", kGimmick, &GimCreateWithBlocks<CGimWoodenBox, 2>},
    {"CGimCardBoard", kGimmick, &GimCreateWithBlocks<CGimCardBoard, 2>},
    {"CGimCar", kGimmick, &GimCreateWithBlocks<CGimCar, 3>},
    {"CGimPump", kGimmick, &GimCreateWithBlocks<CGimPump, 3>},
    {"CGimOutdoorMachine", kGimmick, &GimCreateWithBlocks<CGimOutdoorMachine, 2>},
    {"CGimHKBgWall", kGimmick, &GimCreateWithBlocks<CGimHKBgWall, 2>},
    {"CGimDummy", kGimmick, &GimCreateWithBlocks<CGimDummy, 3>},
    {"CGimCrane", kGimmick, &CGimCrane::Create},
    {"CGimEnemys", kGimmick, &GimCreateWithBlocks<CGimEnemys, 2>},
    {"CGimHidePosition", kGimmick, &GimCreateWithBlocks<CGimHidePosition, 3>},
    {"CGimWallWindow", kGimmick, &GimCreateWithBlocks<CGimWallWindow, 3>},
    {"CGimSignboard", kGimmick, &EntityCreateAs<CGimSignboard>},
    {"CGimFactoryRing", kGimmick, &CGimFactoryRing::Create},
    {"CGimFactoryBelt", kGimmick, &CGimFactoryBelt::Create},
    {"CGimTrain", kGimmick, &CGimTrain::Create},
    {"CGimHongkongBomb", kGimmick, &GimCreateWithBlocks<CGimHongkongBomb, 2>},
    {"CGimSubwayBoard", kGimmick, &GimCreateWithBlocks<CGimSubwayBoard, 2>},
    {"CGimBoat", kGimmick, &CGimBoat::Create},
    {"CGimTable", kGimmick, &GimCreateWithBlocks<CGimTable, 2>},
    {"CGimChair", kGimmick, &GimCreateWithBlocks<CGimChair, 2>},
    {"CGimBottle", kGimmick, &GimCreateWithBlocks<CGimBottle, 2>},
    {"CGimDish", kGimmick, &GimCreateWithBlocks<CGimDish, 2>},
    {"CGimShipBomb", kGimmick, &GimCreateWithBlocks<CGimShipBomb, 2>},
    {"CGimCase", kGimmick, &GimCreateWithBlocks<CGimCase, 2>},
    {"CGimStatue", kGimmick, &GimCreateWithBlocks<CGimStatue, 2>},
    {"CGimBomberMan", kGimmick, &EntityCreateAs<CGimBomberMan>},
    {"CGimFactoryArmTrapCtrl", kGimmick, &EntityCreateAs<CGimFactoryArmTrapCtrl>},
    {"CGimIronBox", kGimmick, &GimCreateWithBlocks<CGimIronBox, 2>},
    {"CGimHostage", kGimmick, &EntityCreateAs<CGimHostage>},
    {"CGimLiftBoard", kGimmick, &GimCreateWithBlocks<CGimLiftBoard, 2>},
};

// Borrowed, not owned: whoever installs a listing must keep it alive until it is replaced or set
// to null. The loader's Kill and destructor read the same pointer to take their gimmicks out
// again.
const SEntityGimmickListing* g_Listing = nullptr;

// The gimmick manager installs the listing while it exists; without one
// there is no list to join, as its registration does nothing then.
void ListGimmick(CEntity* gimmick) {
    if (g_Listing && g_Listing->add) g_Listing->add(gimmick);
}

}  // namespace

const SEntityClass* EntityGetClassTable() { return kClasses; }

// Compares whole strings, so "CGimVulve" passes over the earlier "CGimVulvePipe" row and matches
// its own.
const SEntityClass* EntityFindClass(const char* name) {
    if (!name) return nullptr;
    // Every row needs a name. Raising ENTITY_CLASS_COUNT without adding a row would leave a
    // zero-filled one, and an unknown class name would reach strcmp with its null name.
    for (const SEntityClass& row : kClasses)
        if (std::strcmp(row.name, name) == 0) return &row;
    return nullptr;
}

// Hands back the replaced listing so that a caller can put it back later; null uninstalls.
const SEntityGimmickListing* EntitySetGimmickListing(const SEntityGimmickListing* listing) {
    const SEntityGimmickListing* previous = g_Listing;
    g_Listing = listing;
    return previous;
}

const SEntityGimmickListing* EntityGetGimmickListing() { return g_Listing; }

// A null result stops nothing: CreateEntities ignores it and goes on with the next record. The
// entity stays reachable as the loader's child task.
CEntity* CEntityLoader::CreateEntity(CEntityLoader* loader, SMxeRoot* root, SMxeEntityRecord* record) {
    if (!loader || !record) return nullptr;
    const char* name = record->className.Get();
    const SEntityClass* row = EntityFindClass(name);
    if (!row) {
        // A record without a class name also ends here, and printing "" keeps a null pointer away
        // from %s.
        KoPrintDebug("知らないEntityがある: %s", name ? name : "");
        return nullptr;
    }
    // Kept apart from the unknown-name case so that a known class without a create function passes
    // without a debug message.
    if (!row->create) return nullptr;  // "EntityMoveFloor": done, nothing created
    CEntity* entity = row->create(loader, root, record);
    // Creation can fail and give null, which must not reach the listing. The kind test keeps
    // static models out of it.
    if (entity && row->kind == kGimmick) ListGimmick(entity);
    return entity;
}
