#pragma once

#include "game/app_test_settings.h"

namespace testkit {

// The game's trace lines on while it lives (with the sight probes' lines
// when asked for); the test settings as they were afterwards. Main thread.
class TraceOn {
public:
    explicit TraceOn(bool sightProbes = false) : m_Before(AppGetTestSettings()) {
        AppTestSettings tracing = m_Before;
        tracing.trace = true;
        tracing.sightProbes = sightProbes;
        AppSetTestSettings(tracing);
    }
    ~TraceOn() { AppSetTestSettings(m_Before); }
    TraceOn(const TraceOn&) = delete;
    TraceOn& operator=(const TraceOn&) = delete;

private:
    AppTestSettings m_Before;
};

}  // namespace testkit
