#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/stage/mxe_format.h"

// Base of every stage entity: the static models and gimmicks that a
// placement file creates (as child tasks of its loader), and the few made in
// code. It keeps the placement root and its own entity record, both inside
// the loader's image, which outlives the entity; entities made in code have
// neither.
class CEntity : public CGameTask {
public:
    // Placement form: a child task of the loader with the file's records.
    CEntity(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);
    // Child form: both pointers stay null.
    explicit CEntity(ApTask* parent);

    // Parameter block n: the data of definition index[n] when n is below the
    // record's parameter count; null past it and without a record. Blocks are
    // writable (gimmicks write points back). The loader has checked that
    // every block starts inside the file's body and keeps
    // ENTITY_PARAM_SLACK zero bytes past the file, so fixed-size reads of a
    // block stay inside the image.
    void* GetParam(uint32_t n) const;
    // The record's parameter count; 0 without a record.
    uint32_t GetParamCount() const;
    // The record's class name; null without a record.
    const char* GetClassName() const;

    SMxeRoot* GetRoot() const { return m_Root; }
    SMxeEntityRecord* GetRecord() const { return m_Record; }

protected:
    SMxeRoot* m_Root;
    SMxeEntityRecord* m_Record;
};

// Zero bytes the loader keeps after the file in its image.
constexpr uint32_t ENTITY_PARAM_SLACK = 4096;

// The entity of the class name "*StaticModel": holds its model description
// (parameter block 0, whose format is the file writer's) and does nothing
// else; never listed with the gimmick manager.
class CEntityStaticModel : public CEntity {
public:
    CEntityStaticModel(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record);

    void* GetModelDescription() const { return m_ModelDescription; }

private:
    void* m_ModelDescription;
};
