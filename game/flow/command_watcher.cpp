#include "game/flow/command_watcher.h"

#include <new>

#include "framework/ko_print.h"
#include "game/net/net_link_data.h"
#include "media/snd_manager.h"

namespace {

// The three stored commands: left and right pedals and the trigger.
const int8_t kCommand0[] = {3, 0, 0, 1, 1, 0, 1, 0, 1, 2, 2, 4};
const int8_t kCommand1[] = {3, 1, 1, 0, 0, 1, 0, 1, 0, 2, 2, 4};
const int8_t kCommand2[] = {3, 2, 0, 1, 2, 0, 1, 2, 0, 1, 4};
const SCommand kCommands[COMMAND_COUNT] = {
    {kCommand0, 480, 0},
    {kCommand1, 480, 1},
    {kCommand2, 360, 0},
};
const uint32_t kMarkSe[COMMAND_COUNT] = {0x800027bfu, 0x800027c0u, 0};

int32_t g_Enabled[COMMAND_COUNT];
int32_t g_Matched[COMMAND_COUNT];

bool InRange(int32_t i) { return i >= 0 && i < COMMAND_COUNT; }

// The input byte that a code presses: left pedal, right pedal, trigger.
int8_t Pressed(const SNetInput& s, int32_t code) {
    if (code == 0) return s.pedalLeft;
    if (code == 1) return s.pedalRight;
    return s.trigger;
}

}  // namespace

const SCommand* CommandWatcherGetCommand(int32_t i) { return InRange(i) ? &kCommands[i] : nullptr; }

// --- Ring

CommandRing::CommandRing()
    : m_Capacity(COMMAND_RING_CAPACITY),
      m_Count(0),
      m_Write(0),
      m_Read(0),
      m_Buffer(new (std::nothrow) SNetInput[COMMAND_RING_CAPACITY]) {
    if (!m_Buffer) KoPrintWarning("CommandRing: no memory for the samples; nothing is watched\n");
}

CommandRing::~CommandRing() { delete[] m_Buffer; }

void CommandRing::Push(const SNetInput& sample) {
    if (!m_Buffer) return;
    if (m_Count >= COMMAND_RING_MAX_SAMPLES) {
        m_Read = m_Read == 0 ? m_Capacity - 1 : m_Read - 1;
        --m_Count;
    }
    m_Write = m_Write == 0 ? m_Capacity - 1 : m_Write - 1;
    m_Buffer[m_Write] = sample;
    ++m_Count;
}

void CommandRing::Clear() { m_Count = m_Write = m_Read = 0; }

const SNetInput* CommandRing::At(int32_t i) const {
    if (!m_Buffer || i < 0 || i >= m_Count) return nullptr;
    return &m_Buffer[(m_Write + i) % m_Capacity];
}

// --- Matching

// Another button with the expected one breaks the command too: two of the
// three at once is never a step of a command.
int32_t CommandWatcherClassify(const SNetInput& sample, int32_t code) {
    for (int32_t other = 0; other < 3; ++other) {
        if (other != code && Pressed(sample, other)) return 2;
    }
    return Pressed(sample, code) ? 0 : 1;
}

bool CommandWatcherMatch(const CommandRing& ring, const SCommand& command) {
    const int8_t* codes = command.codes;
    if (!codes || codes[0] != COMMAND_CODE_BEGIN) return false;
    int32_t expected = 1;
    while (codes[expected] != COMMAND_CODE_END) ++expected;
    --expected;                       // the last code before the end marker
    if (expected == 0) return false;  // an empty list is never entered
    for (int32_t visited = 0; visited < ring.GetCount(); ++visited) {
        const SNetInput& sample = *ring.At(visited);
        if (command.onScreen && sample.onScreen == 0) return false;
        const int32_t kind = CommandWatcherClassify(sample, codes[expected]);
        if (kind == 2) return false;
        if (kind == 1) continue;
        --expected;
        if (codes[expected] == COMMAND_CODE_BEGIN) return visited <= command.window;
    }
    return false;  // the samples ran out before the whole list was entered
}

// --- Flags

int32_t CommandWatcherEnable(int32_t i, int32_t on) {
    if (!InRange(i)) return 0;
    g_Enabled[i] = on ? 1 : 0;
    return 1;
}

int32_t CommandWatcherIsEnabled(int32_t i) { return InRange(i) ? g_Enabled[i] : 0; }

int32_t CommandWatcherIsMatched(int32_t i) { return InRange(i) ? g_Matched[i] : 0; }

int32_t CommandWatcherClear(int32_t i) {
    if (!InRange(i)) return 0;
    g_Matched[i] = 0;
    return 1;
}

int32_t CommandWatcherClearAll() {
    for (int32_t& mark : g_Matched) mark = 0;
    return 1;
}

int32_t CommandWatcherMark(int32_t i) {
    if (!InRange(i) || !g_Enabled[i] || g_Matched[i]) return 0;
    g_Matched[i] = 1;
    if (kMarkSe[i]) SndPlaySe(kMarkSe[i]);
    return 1;
}

// --- Task

TCommandWatcher::TCommandWatcher(ApTask* parent) : CGameTask(parent) {}

TCommandWatcher* TCommandWatcher::Create(ApTask* parent) { return GameTaskCreate<TCommandWatcher>(parent); }

void TCommandWatcher::Main() {
    if (!CNetLinkData::Get()) return;
    SNetInput sample{};
    CNetLinkData::ReadInput(&sample, 0);
    m_Ring.Push(sample);
    for (int32_t i = 0; i < COMMAND_COUNT; ++i) {
        if (!CommandWatcherMatch(m_Ring, kCommands[i])) continue;
        // A disabled or already entered command empties the ring all the same.
        CommandWatcherMark(i);
        m_Ring.Clear();
        return;
    }
}
