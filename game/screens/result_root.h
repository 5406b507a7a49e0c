#pragma once

#include "game/screens/result_items.h"

// The result shown after every play scene: waits for the result resource,
// makes the scene panel (normal scene) or the special panel from the play
// statistics, fast-forwards it while the first player holds START and
// finishes (GAME_TASK_FINISHED) once the panel has closed.
namespace Result {

class TRoot : public TRootBase {
public:
    // A child of the parent; null when the allocation fails.
    static TRoot* Create(ApTask* parent);

    explicit TRoot(ApTask* parent) : TRootBase(parent) {}
    ~TRoot() override;
    void Main() override;

    virtual int IsSpecialScene();
    virtual int CreateScenePanel();
    virtual int CreateSpecialPanel();
    virtual int Build();

    TPanel* m_Panel = nullptr;
};

}  // namespace Result
