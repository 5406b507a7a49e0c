#pragma once

#include <cstdint>

// The values of user shader constants 0 to 3 that the main scene's shaders
// read: constant 1 and 2 are free parameter vectors (stage tasks, event
// scenes, gimmicks), constant 0 a direction (in direction mode 1 the world
// direction (0, 0, 1) turned into the main camera's view space each frame),
// constant 3 the main screen's size. Main thread only.

namespace CShaderEnv {

void Create();  // the defaults and one Update; an existing state is kept
void Destroy();
bool Exists();
// i 0: vector 1; 1: vector 2; 2: the direction values with flag as the
// direction mode. 0 (refused, printed once) for another i or without state.
int32_t SetVector(int32_t i, float x, float y, float z, float w, int32_t flag);
// Uploads the four constants.
void Update();
// The values Update uploads for constant 0 to 2 (null for another i).
const float* GetVector(int32_t i);

}  // namespace CShaderEnv

// A two-entry registry of index objects: each object keeps its index and
// enters itself in the registry. Slot 0 is made at start-up and deleted at
// exit.
class CSlotRegistry {
public:
    // The object of slot i, made when absent; null (refused, printed once)
    // outside 0 to 1.
    static CSlotRegistry* Create(int32_t i);
    // Deletes the object of slot i; 0 for a bad or empty slot.
    static int32_t Delete(int32_t i);
    static CSlotRegistry* Get(int32_t i);
    int32_t GetIndex() const { return m_Index; }

private:
    explicit CSlotRegistry(int32_t i) : m_Index(i) {}
    int32_t m_Index;
};
