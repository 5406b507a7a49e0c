/*
 * Turns a parameter number into a block address through the record's index list and the root's
 * definition table.
 */
#include "game/stage/entity.h"

CEntity::CEntity(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CGameTask(parent), m_Root(root), m_Record(record) {}

CEntity::CEntity(ApTask* parent) : CGameTask(parent), m_Root(nullptr), m_Record(nullptr) {}

void* CEntity::GetParam(uint32_t n) const {
    if (!m_Root || !m_Record || n >= m_Record->paramCount) return nullptr;
    // With paramIndices {4, 9}, GetParam(1) returns the data of definition 9.
    const uint32_t index = m_Record->paramIndices.Get()[n];
    return m_Root->definitions->definitions.Get()[index].data.Get();
}

uint32_t CEntity::GetParamCount() const { return m_Record ? m_Record->paramCount : 0; }

const char* CEntity::GetClassName() const { return m_Record ? m_Record->className.Get() : nullptr; }

// The base is constructed first, so GetParam already sees both pointers here.
CEntityStaticModel::CEntityStaticModel(ApTask* parent, SMxeRoot* root, SMxeEntityRecord* record)
    : CEntity(parent, root, record), m_ModelDescription(GetParam(0)) {}
