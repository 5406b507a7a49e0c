#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ko_application.h"

namespace testkit {

// An application that records its slot calls and steps a fixed number of
// frames: Update runs the per-frame hook, then raises the quit flag at the
// last frame (as a game's quit request would).
class LoopApp : public KoApplication {
public:
    explicit LoopApp(int frames = 1, const char* title = nullptr)
        : KoApplication(title, 0, 0, 0, 0, 0, 0, nullptr), m_Frames(frames) {}

    int Initialize() override {
        m_Calls.push_back("Initialize");
        const int result = KoApplication::Initialize();
        return m_InitializeResult ? result : 0;
    }
    int FrameBegin() override {
        ++m_Frame;
        m_Calls.push_back("FrameBegin");
        return KoApplication::FrameBegin();
    }
    int Update() override {
        m_Calls.push_back("Update");
        if (m_OnUpdate) m_OnUpdate(m_Frame);
        if (m_Frame >= m_Frames) SetQuit(1);
        return KoApplication::Update();
    }
    int FrameEnd() override {
        m_Calls.push_back("FrameEnd");
        return KoApplication::FrameEnd();
    }
    int Finalize() override {
        m_Calls.push_back("Finalize");
        if (m_BeforeFinalize) m_BeforeFinalize();
        return KoApplication::Finalize();
    }
    int SetCursor(int show) override {
        m_CursorCalls.emplace_back(m_Frame, show);
        return KoApplication::SetCursor(show);
    }

    int m_Frames;
    int m_Frame = 0;
    int m_InitializeResult = 1;
    std::vector<std::string> m_Calls;
    std::vector<std::pair<int, int>> m_CursorCalls;  // {frame, show}
    std::function<void(int frame)> m_OnUpdate;
    std::function<void()> m_BeforeFinalize;
};

}  // namespace testkit
