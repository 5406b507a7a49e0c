#pragma once

#include <cstdint>

#include "game/game_task.h"

class TCL_GAME_DRAW;
class TCL_TEST;
class TCL_GAME_TEST_MENU;
class TestDataContext;
struct BoardIoState;

// The operator pages as a task of the running game: one menu tick per frame
// in Main (TEST and SERVICE act once per press), the top page drawn in
// Finish through the in-game renderer. No scene creates it; a caller that
// wants the menus inside a live game puts it under a parent. Leaving the
// root page leaves the screen empty until the task is killed.
//
// With the board I/O not ready the pages edit a zero-filled stand-in of the
// board-state block: its saves and the backup clear are refused (so it never
// overwrites the real records) and a line says the board is not ready.
class TTestMenuTask : public CGameTask {
public:
    explicit TTestMenuTask(ApTask* parent);
    ~TTestMenuTask() override;

    void Main() override;
    void Draw() override {}
    void Finish() override;

    TCL_TEST* GetController() const { return controller_; }
    TCL_GAME_TEST_MENU* GetRootPage() const { return rootPage_; }
    TestDataContext* GetContext() const { return context_; }
    int32_t GetFrameCount() const { return frameCount_; }
    int32_t IsBoardStandIn() const { return standIn_ != nullptr; }

private:
    int32_t frameCount_ = 0;
    int32_t startCount_ = 0;
    TCL_GAME_DRAW* renderer_ = nullptr;
    TCL_TEST* controller_ = nullptr;
    TCL_GAME_TEST_MENU* rootPage_ = nullptr;
    TestDataContext* context_ = nullptr;
    BoardIoState* boardState_ = nullptr;
    int32_t spare_ = 0;
    BoardIoState* standIn_ = nullptr;  // owned; null while the board is ready
};
