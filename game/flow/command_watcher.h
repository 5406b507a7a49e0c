#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/net/net_packet.h"

// The input-sequence watcher: during the attract loop it records the local
// player's input record each frame and recognises three stored button
// commands in it. The enable flags and the entered marks are module state
// that outlives the watcher task; the player select reads the marks.

inline constexpr int32_t COMMAND_COUNT = 3;
inline constexpr int32_t COMMAND_RING_CAPACITY = 540;
inline constexpr int32_t COMMAND_RING_MAX_SAMPLES = COMMAND_RING_CAPACITY - 1;

// Code list markers and codes: code 0 the left pedal (input byte 10), 1 the
// right pedal (byte 8), 2 the trigger (byte 5).
inline constexpr int32_t COMMAND_CODE_BEGIN = 3;
inline constexpr int32_t COMMAND_CODE_END = 4;

// A stored command: its code list (begin marker, codes, end marker), the
// number of samples it must be entered within, and whether the gun must be
// on screen in every sample of that span.
struct SCommand {
    const int8_t* codes;
    int32_t window;
    int32_t onScreen;
};
const SCommand* CommandWatcherGetCommand(int32_t i);  // null outside 0-2

// A ring of input samples, newest first, holding at most 539: a new sample
// goes to the slot before the write index; when full, the oldest goes first.
class CommandRing {
public:
    CommandRing();
    ~CommandRing();
    CommandRing(const CommandRing&) = delete;
    CommandRing& operator=(const CommandRing&) = delete;

    void Push(const SNetInput& sample);
    void Clear();
    int32_t GetCount() const { return m_Count; }
    // Sample i counted from the newest (0); null outside the held ones.
    const SNetInput* At(int32_t i) const;

private:
    int32_t m_Capacity;
    int32_t m_Count;
    int32_t m_Write;
    int32_t m_Read;
    SNetInput* m_Buffer;
};

// 0 the expected button alone, 1 none of the three, 2 another of the three
// (with the expected one or without it).
int32_t CommandWatcherClassify(const SNetInput& sample, int32_t code);
// Whether the newest samples of the ring end with the command entered
// within its window.
bool CommandWatcherMatch(const CommandRing& ring, const SCommand& command);

// Flags; 0 (and no change) for i outside 0-2.
int32_t CommandWatcherEnable(int32_t i, int32_t on);
int32_t CommandWatcherIsEnabled(int32_t i);
int32_t CommandWatcherIsMatched(int32_t i);
int32_t CommandWatcherClear(int32_t i);
int32_t CommandWatcherClearAll();
// Marks an enabled, not yet marked command and plays its sound (commands 0
// and 1); returns whether it marked.
int32_t CommandWatcherMark(int32_t i);

// The watcher task: each frame pushes the local player's input record and
// marks the first command that matches, emptying the ring on any match.
class TCommandWatcher : public CGameTask {
public:
    explicit TCommandWatcher(ApTask* parent);
    static TCommandWatcher* Create(ApTask* parent);  // null when allocation failed
    void Main() override;
    const CommandRing& GetRing() const { return m_Ring; }

private:
    CommandRing m_Ring;
};
