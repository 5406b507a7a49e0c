/*
 * Runs the sound-effect side of the audio: a fixed pool of players, the loaded cue sheets and the
 * thread that feeds the output. SndCreate opens the music and voice streams, then builds output,
 * heap, renderer, players and thread; SndDestroy takes them down. In between, SndUpdate has to
 * keep running, since it applies level changes, ends release delays and expires the repeat guard.
 * A play request packs sheet slot and cue into one id, which PlayOn starts on a player. g_Mutex
 * keeps rendering apart from changes to players and sheets; the lists have no full locking, so the
 * Snd calls belong on one thread.
 */
#include "media/snd_manager.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "framework/ko_print.h"
#include "framework/ko_timer.h"
#include "media/ko_adx_system.h"
#include "media/smp_sound_output.h"
#include "media/snd_game_hooks.h"
#include "media/snd_internal.h"
#include "platform/cri_audio.h"

namespace {

constexpr size_t kHeapBytes = 33554432;
constexpr float kTopLevel = 0.97f;
// One 60th of a second in microseconds, the unit the thread's timing works in.
constexpr double kPeriodUsec = 16666.666;

struct PlayerRecord {
    CriAuObj* object = nullptr;
    CriAuPlayer* player = nullptr;
    float volumeFactor = 1.0f;
    // Index of this record in SndState::records, given at init; a recycled record therefore hands
    // out the same handle again.
    int32_t handle = 0;
    // SndInitOutput makes one player of kind 2 (system) and one of kind 1 (game). Release and
    // DestroyObjects put the kind back to 0.
    int32_t kind = 0;
    // Updates left on the release list. With 3, two calls of UpdatePlayers keep the objects and
    // the third destroys them.
    int32_t countdown = 0;
    PlayerRecord* next = nullptr;
};

// A guarded request played lately. While its id stays on recentList, PlayOn drops the same id.
struct RecentSe {
    uint32_t id = 0;
    float gain = 1.0f;
    int64_t time = 0;
    RecentSe* next = nullptr;
};

struct SheetSlot {
    int32_t loaded = 0;
    CriAuCueSheet* sheet = nullptr;
};

struct SoundThread {
    pthread_t thread{};
    int32_t policy = SCHED_FIFO;
    int32_t priority = 2;
    int64_t lastWake = 0;
    SmpSoundOutput* output = nullptr;
    // Each side writes its own flags and polls the other's.
    std::atomic<int32_t> running{0};
    // A handshake in both directions: the thread sets it to 1 on entry, and SndShutdownThread sets
    // it to 0 to end the loop.
    std::atomic<int32_t> started{0};
    std::atomic<int32_t> ended{0};
};

// Each record sits on one of the free, active and release lists, linked through its single next
// field, so it must leave one list before it joins another.
struct SndState {
    PlayerRecord records[SND_MAX_PLAYERS];
    PlayerRecord* freeList = nullptr;
    PlayerRecord* activeList = nullptr;
    PlayerRecord* releaseList = nullptr;
    // Records off the free list, those awaiting release included.
    int32_t count = 0;
    RecentSe recent[32];
    RecentSe* recentList = nullptr;
    RecentSe* recentFree = nullptr;
    int32_t systemPlayer = SND_PLAYER_NONE;
    int32_t gamePlayer = SND_PLAYER_NONE;
    float seLevel = kTopLevel;
    float seUser = 1.0f;
    // The levels last sent to the players. UpdatePlayers compares them with seLevel and seUser, so
    // setters only store a value and the next update passes it on.
    float appliedLevel = 0.0f;
    float appliedUser = 0.0f;
    int32_t started = 0;
    int32_t seEnabled = 0;
    int32_t voiceEnabled = 0;
    int32_t bgmEnabled = 0;
    int32_t voiceReselected = 0;
    SheetSlot sheets[SND_MAX_SHEETS];
    CriHeap* heap = nullptr;
    CriSoundRendererBasic* renderer = nullptr;
    SmpSoundOutput* output = nullptr;
    bool silentReported = false;
};

SndState g_Snd;
SoundThread g_Thread;
std::mutex g_Mutex;
alignas(16) uint8_t g_HeapArea[kHeapBytes];

struct BankSlot {
    int32_t bank;
    int32_t slot;
};
constexpr BankSlot kBankSlots[] = {{437, 0},  {443, 1},  {446, 2},  {442, 3},  {441, 4},  {447, 5},  {445, 6},
                                   {438, 7},  {439, 8},  {440, 9},  {448, 10}, {449, 11}, {451, 12}, {452, 13},
                                   {453, 14}, {454, 15}, {455, 16}, {456, 17}, {457, 18}, {458, 19}};

PlayerRecord* Pop(PlayerRecord** list) {
    PlayerRecord* record = *list;
    if (record) *list = record->next;
    return record;
}

void Push(PlayerRecord** list, PlayerRecord* record) {
    record->next = *list;
    *list = record;
}

// Walks the links rather than the records, so the head needs no special case. Returns false, with
// the list unchanged, when the record is not on it.
bool Unlink(PlayerRecord** list, PlayerRecord* record) {
    for (PlayerRecord** at = list; *at; at = &(*at)->next) {
        if (*at == record) {
            *at = record->next;
            record->next = nullptr;
            return true;
        }
    }
    return false;
}

bool IsActive(const PlayerRecord* record) {
    for (PlayerRecord* r = g_Snd.activeList; r; r = r->next) {
        if (r == record) return true;
    }
    return false;
}

void DestroyObjects(PlayerRecord* record) {
    CriAuPlayer::Destroy(record->player);
    CriAuObj::Destroy(record->object);
    record->player = nullptr;
    record->object = nullptr;
    record->kind = 0;
    record->countdown = 0;
}

// Kinds whose players the stop calls silence (not the system player).
bool IsStoppableKind(int32_t kind) { return kind == 1 || kind == 3 || kind == 4 || kind == 5; }

void StopKinds() {
    std::lock_guard<std::mutex> lock(g_Mutex);
    for (PlayerRecord* r = g_Snd.activeList; r; r = r->next) {
        if (IsStoppableKind(r->kind) && r->player) r->player->Stop();
    }
}

// Runs inside ExecServer, where ThreadMain already holds g_Mutex; locking it here would deadlock.
// The userData is the renderer that SndInitOutput registered, and the full count is reported
// whatever Render returns.
int32_t OutputCallback(void* userData, int32_t channelCount, float* const* channels, int32_t count) {
    static_cast<CriSoundRendererBasic*>(userData)->Render(channels, channelCount, count);
    return count;
}

void* ThreadMain(void*) {
    g_Thread.started.store(1);
    do {
        {
            std::lock_guard<std::mutex> lock(g_Mutex);
            if (g_Thread.output) g_Thread.output->ExecServer();
        }
        // Sleeps only for what the work left of the period: after 4000 microseconds of work, about
        // 12666 remain. An overrun skips the sleep, and as lastWake is taken afresh afterwards,
        // lost time is not caught up.
        const int64_t spent = KoTimerGetElapsed() - g_Thread.lastWake;
        const double rest = kPeriodUsec - static_cast<double>(spent);
        if (rest > 0) usleep(static_cast<useconds_t>(rest));
        g_Thread.lastWake = KoTimerGetElapsed();
    } while (g_Thread.started.load());
    g_Thread.ended.store(1);
    return nullptr;
}

// Takes a record from the pool and gives it its objects. Without a renderer or a free record it
// returns SND_PLAYER_NONE and changes nothing.
int32_t CreatePlayerRecord(int32_t kind) {
    if (!g_Snd.renderer || !g_Snd.freeList) return SND_PLAYER_NONE;
    PlayerRecord* record = Pop(&g_Snd.freeList);
    Push(&g_Snd.activeList, record);
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        record->object = CriAuObj::Create(g_Snd.heap, g_Snd.renderer, "Tutorial", SND_MAX_SHEETS);
        record->player = CriAuPlayer::Create(g_Snd.heap, record->object);
        record->volumeFactor = 1.0f;
        record->kind = kind;
        record->countdown = SND_RELEASE_DELAY;
        // Sheets loaded earlier are attached here and later ones by SndLoadCueSheet, so a player
        // can use them whichever came first.
        for (const SheetSlot& slot : g_Snd.sheets) {
            if (slot.loaded && record->object) record->object->AttachCueSheet(slot.sheet);
        }
        if (record->player) record->player->SetVolume(g_Snd.appliedLevel * g_Snd.appliedUser);
    }
    ++g_Snd.count;
    return record->handle;
}

int32_t SndInitOutput() {
    g_Snd.output = SmpSoundOutput::GetInstance();
    g_Snd.heap = CriHeap::Create(g_HeapArea, kHeapBytes);
    g_Snd.renderer = CriSoundRendererBasic::Create(g_Snd.heap, 48000.0f, 128);
    if (g_Snd.renderer) g_Snd.renderer->Configure(nullptr);
    if (g_Snd.output) {
        g_Snd.output->SetCallback(OutputCallback, g_Snd.renderer);
        g_Snd.output->Start();
    } else if (!g_Snd.silentReported) {
        // Effects are still mixed (players, cue sheets and voice counts work);
        // nothing pulls the mix.
        KoPrintWarning("[Snd] No audio output device: sound effects run silent.");
        g_Snd.silentReported = true;
    }
    g_Snd.seLevel = kTopLevel;
    g_Snd.seUser = 1.0f;
    // Zero differs from the wanted levels, which forces the first UpdatePlayers to set every
    // volume. Until then the two players made below stand at volume 0.
    g_Snd.appliedLevel = 0.0f;
    g_Snd.appliedUser = 0.0f;
    for (SheetSlot& slot : g_Snd.sheets) slot = SheetSlot{};
    g_Snd.freeList = g_Snd.activeList = g_Snd.releaseList = nullptr;
    // Pushed from the last to the first, so handle 0 is popped first: the system player gets 0 and
    // the game player 1.
    for (int32_t i = SND_MAX_PLAYERS - 1; i >= 0; --i) {
        g_Snd.records[i] = PlayerRecord{};
        g_Snd.records[i].handle = i;
        Push(&g_Snd.freeList, &g_Snd.records[i]);
    }
    g_Snd.count = 0;
    g_Snd.systemPlayer = CreatePlayerRecord(2);
    g_Snd.gamePlayer = CreatePlayerRecord(1);
    g_Snd.recentList = nullptr;
    g_Snd.recentFree = nullptr;
    for (int32_t i = 31; i >= 0; --i) {
        g_Snd.recent[i] = RecentSe{};
        g_Snd.recent[i].next = g_Snd.recentFree;
        g_Snd.recentFree = &g_Snd.recent[i];
    }
    // Without an output there is nothing to service, so no thread is made and init still counts as
    // done.
    if (!g_Snd.output || g_Thread.running.load()) return 1;
    g_Thread.running.store(1);
    // Must be cleared before the thread exists: the wait below ends when the thread itself sets it
    // to 1.
    g_Thread.started.store(0);
    g_Thread.ended.store(0);
    g_Thread.output = g_Snd.output;
    g_Thread.lastWake = KoTimerGetElapsed();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    sched_param param{};
    param.sched_priority = g_Thread.priority;
    pthread_attr_setschedpolicy(&attributes, g_Thread.policy);
    pthread_attr_setschedparam(&attributes, &param);
    const int created = pthread_create(&g_Thread.thread, &attributes, ThreadMain, nullptr);
    pthread_attr_destroy(&attributes);
    // Clearing running keeps SndShutdownThread from waiting for, and joining, a thread that was
    // never created.
    if (created != 0) {
        g_Thread.running.store(0);
        return 0;
    }
    while (!g_Thread.started.load()) usleep(1000);
    return 1;
}

void SndShutdownThread() {
    // The stop request waits until the thread has set started; otherwise the thread's own store of
    // 1 could overwrite the 0 and the join would never return.
    if (g_Thread.running.load()) {
        while (!g_Thread.started.load()) usleep(1000);
        g_Thread.started.store(0);
        // Joined, so nothing of the thread outlives the objects below.
        pthread_join(g_Thread.thread, nullptr);
        g_Thread.running.store(0);
    }
    for (PlayerRecord* r = Pop(&g_Snd.activeList); r; r = Pop(&g_Snd.activeList)) {
        std::lock_guard<std::mutex> lock(g_Mutex);
        DestroyObjects(r);
        Push(&g_Snd.freeList, r);
        --g_Snd.count;
    }
    for (PlayerRecord* r = Pop(&g_Snd.releaseList); r; r = Pop(&g_Snd.releaseList)) {
        DestroyObjects(r);
        Push(&g_Snd.freeList, r);
        --g_Snd.count;
    }
    // The callback is removed before the renderer it was given as userData is destroyed further
    // down.
    if (g_Snd.output) {
        g_Snd.output->Stop();
        g_Snd.output->SetCallback(nullptr, nullptr);
        g_Snd.output->Close();
    }
    g_Snd.output = nullptr;
    g_Thread.output = nullptr;
    // Teardown goes from user to used: players went first, then come the sheets, the renderer and
    // last the heap they were created from.
    for (SheetSlot& slot : g_Snd.sheets) {
        CriAuCueSheet::Destroy(slot.sheet);
        slot = SheetSlot{};
    }
    CriSoundRendererBasic::Destroy(g_Snd.renderer);
    g_Snd.renderer = nullptr;
    CriHeap::Destroy(g_Snd.heap);
    g_Snd.heap = nullptr;
}

// Turns a handle into a record with both objects present, else null. A record awaiting release
// still passes, because its objects exist until the countdown ends.
PlayerRecord* LivePlayer(int32_t handle) {
    if (handle < 0 || handle >= SND_MAX_PLAYERS) return nullptr;
    PlayerRecord* record = &g_Snd.records[handle];
    return record->object && record->player && record->handle == handle ? record : nullptr;
}

// Moves entries older than SND_REPEAT_GUARD_USEC back to the free list. Only UpdatePlayers calls
// this, so an id stays blocked until the first update after its time is up.
void ExpireRecent() {
    const int64_t now = KoTimerGetElapsed();
    for (RecentSe** at = &g_Snd.recentList; *at;) {
        RecentSe* r = *at;
        if (now - r->time > SND_REPEAT_GUARD_USEC) {
            *at = r->next;
            *r = RecentSe{};
            r->next = g_Snd.recentFree;
            g_Snd.recentFree = r;
        } else {
            at = &r->next;
        }
    }
}

void UpdatePlayers() {
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        CriAuObj::Execute(g_Snd.renderer);
        for (PlayerRecord** at = &g_Snd.releaseList; *at;) {
            PlayerRecord* r = *at;
            if (--r->countdown <= 0) {
                *at = r->next;
                DestroyObjects(r);
                Push(&g_Snd.freeList, r);
                --g_Snd.count;
            } else {
                at = &r->next;
            }
        }
        // Runs only on a change. The system player is held at kTopLevel, so neither the volume
        // level nor the user volume turns it down.
        if (g_Snd.seLevel != g_Snd.appliedLevel || g_Snd.seUser != g_Snd.appliedUser) {
            g_Snd.appliedLevel = g_Snd.seLevel;
            g_Snd.appliedUser = g_Snd.seUser;
            for (PlayerRecord* r = g_Snd.activeList; r; r = r->next) {
                if (!r->player) continue;
                r->player->SetVolume(r->handle == g_Snd.systemPlayer ? kTopLevel
                                                                     : g_Snd.appliedLevel * g_Snd.appliedUser);
                r->player->UpdateParams();
            }
        }
    }
    ExpireRecent();
}

// Defers destruction: the objects live on until UpdatePlayers has counted the delay down. The
// record must be on the active list, or it would be linked into two lists.
void Release(PlayerRecord* record) {
    Unlink(&g_Snd.activeList, record);
    record->kind = 0;
    record->countdown = SND_RELEASE_DELAY;
    Push(&g_Snd.releaseList, record);
}

}  // namespace

void SndCreate() {
    KoAdxSetErrorCallback([](const char*, void*) {}, nullptr);
    SndOpenBgm();
    SndOpenVoice(0);
    SndInitOutput();
    g_Snd.started = 1;
    g_Snd.seEnabled = 1;
    g_Snd.voiceEnabled = 1;
    g_Snd.bgmEnabled = 1;
    g_Snd.voiceReselected = 0;
    SndStreamSetEnabled(1, 1);
}

void SndDestroy() {
    // Makes a repeated call, or one before SndCreate, do nothing.
    if (!g_Snd.started && !g_Snd.renderer) return;
    g_Snd.started = 0;
    SndShutdownThread();
    SndCloseVoice();
    SndCloseBgm();
}

void SndUpdate() {
    if (!g_Snd.started) return;
    const SndGameHooks* hooks = SndGetGameHooks();
    // The flag is set before the reload and cleared by SndCreate, so the archive is chosen at most
    // once per creation.
    if (!g_Snd.voiceReselected && hooks && hooks->isBackupLoaded && hooks->isBackupLoaded()) {
        g_Snd.voiceReselected = 1;
        SndReloadVoice(hooks->isOverseas ? hooks->isOverseas() : 0);
    }
    SndUpdateBgmVolume();
    SndUpdateVoiceVolume();
    UpdatePlayers();
}

int32_t SndIsStarted() { return g_Snd.started; }

// Counts voices of active players only, not of those awaiting release. When sound is not started
// it returns 0 and leaves count unwritten.
int32_t SndCountVoices(int32_t* count) {
    if (!g_Snd.started) return 0;
    int32_t total = 0;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        for (PlayerRecord* r = g_Snd.activeList; r; r = r->next) {
            if (r->object) total += r->object->GetNumVoices();
        }
    }
    if (count) *count = total;
    return 1;
}

namespace {

// Bit 31 of the id must be set, bits 16 to 30 are the sheet slot and the low 16 bits the cue. With
// guard, the handle passed in is replaced by the game player and a recently played id is dropped.
void PlayOn(int32_t handle, uint32_t id, bool guard, float volume) {
    if (!g_Snd.seEnabled || !(id & 0x80000000u)) return;
    int32_t voices = 0;
    // SndCountVoices takes g_Mutex itself, so it has to run before the lock below; the mutex is
    // not recursive.
    if (!SndCountVoices(&voices) || voices >= SND_MAX_VOICES) return;
    const uint32_t slot = (id >> 16) & 0x7FFFu;
    const uint32_t cue = id & 0xFFFFu;
    if (slot >= SND_MAX_SHEETS) return;
    if (guard) {
        handle = g_Snd.gamePlayer;
        for (RecentSe* r = g_Snd.recentList; r; r = r->next) {
            if (r->id == id) return;
        }
        // With all 32 entries in use the sound still plays, but its repeats are not held back.
        if (RecentSe* r = g_Snd.recentFree) {
            g_Snd.recentFree = r->next;
            r->id = id;
            r->time = KoTimerGetElapsed();
            r->next = g_Snd.recentList;
            g_Snd.recentList = r;
        }
    }
    PlayerRecord* record = LivePlayer(handle);
    if (!record || !g_Snd.sheets[slot].loaded) return;
    std::lock_guard<std::mutex> lock(g_Mutex);
    record->player->SetCue(cue);
    // The request's volume scales this start alone. At a level of 0.94 and a volume of 0.5, Start
    // runs at 0.47 and the player then returns to 0.94, so factors do not pile up.
    const float level = record->player->GetVolume();
    record->player->SetVolume(level * volume);
    record->player->Start();
    record->player->SetVolume(level);
}

}  // namespace

void SndPlaySe(uint32_t id, float volume) { PlayOn(g_Snd.gamePlayer, id, true, volume); }

// A negative handle other than SND_PLAYER_NONE means the game player with the repeat guard; real
// handles play unguarded, so the same sound may be restarted at once.
void SndPlaySeOnPlayer(int32_t handle, uint32_t id, float volume) {
    if (handle == SND_PLAYER_NONE) return;
    PlayOn(handle, id, handle < 0, volume);
}

void SndPlaySystemSe(uint32_t id) { SndPlaySeOnPlayer(g_Snd.systemPlayer, id); }

// The number without its last two digits picks the slot: 20105 gives 201 and slot 10, 30000 gives
// 300 and slot 2. Other ranges give -1.
int32_t SndGetSheetByNumber(int32_t number) {
    const int32_t hundreds = number / 100;
    if (hundreds == 101 || hundreds == 102) return 0;
    if (hundreds == 110) return 1;
    if (hundreds >= 300 && hundreds <= 307) return hundreds - 298;
    if (hundreds >= 201 && hundreds <= 210) return hundreds - 191;
    return -1;
}

int32_t SndGetSheetByBankType(int32_t bankId) {
    for (const BankSlot& row : kBankSlots) {
        if (row.bank == bankId) return row.slot;
    }
    return -1;
}

void SndPlaySeByNumber(int32_t number) {
    const int32_t slot = SndGetSheetByNumber(number);
    if (slot < 0) return;
    // The whole number serves as the cue; the largest accepted, 30799, fits the 16 bits. For 20105
    // the id is 0x800A4E89.
    SndPlaySe(0x80000000u | static_cast<uint32_t>(slot) << 16 | static_cast<uint32_t>(number));
}

int32_t SndCreatePlayer(int32_t kind) {
    if (!g_Snd.started) return SND_PLAYER_NONE;
    return CreatePlayerRecord(kind);
}

// The system player is left alone and the game player is only stopped; both give 0. Other active
// players are stopped and queued for destruction.
int32_t SndReleasePlayer(int32_t handle) {
    if (handle == SND_PLAYER_NONE || handle == g_Snd.systemPlayer) return 0;
    SndStopPlayer(handle);
    if (handle == g_Snd.gamePlayer || handle < 0 || handle >= SND_MAX_PLAYERS) return 0;
    PlayerRecord* record = &g_Snd.records[handle];
    // Refuses a second release of the same handle, which would push the record onto the release
    // list twice and corrupt the chain.
    if (!IsActive(record)) return 0;
    Release(record);
    return 1;
}

void SndReleasePlayersOfKind(int32_t kind) {
    if (kind != 4 && kind != 5) return;
    for (PlayerRecord* r = g_Snd.activeList; r;) {
        // Read before Release, which relinks the record into the release list and overwrites next.
        PlayerRecord* next = r->next;
        if (r->kind == kind) Release(r);
        r = next;
    }
}

void SndStopPlayer(int32_t handle) {
    if (handle == g_Snd.systemPlayer) return;
    PlayerRecord* record = LivePlayer(handle);
    if (!record) return;
    std::lock_guard<std::mutex> lock(g_Mutex);
    record->player->Stop();
}

int32_t SndGetSystemPlayer() { return g_Snd.systemPlayer; }
int32_t SndGetGamePlayer() { return g_Snd.gamePlayer; }
int32_t SndIsValidPlayer(int32_t handle) { return handle != SND_PLAYER_NONE && LivePlayer(handle) ? 1 : 0; }

int32_t SndGetPlayerKind(int32_t handle) {
    return handle >= 0 && handle < SND_MAX_PLAYERS ? g_Snd.records[handle].kind : 0;
}

float SndGetPlayerVolume(int32_t handle) {
    PlayerRecord* record = LivePlayer(handle);
    return record ? record->player->GetVolume() : 0.0f;
}

// Takes effect at the next update. A volume of 0.5 stores 0.485, and with seLevel at 0.97 the
// players get about 0.47.
void SndSetSeVolume(float volume) { g_Snd.seUser = volume * kTopLevel; }

// Disabling blocks new effects, system ones included, but a sound already running on the system
// player plays on.
void SndEnableSe(int32_t enable) {
    g_Snd.seEnabled = enable;
    if (!enable) StopKinds();
}

void SndSetVolumeLevel(int32_t level) {
    // Level 0 is the loudest and 4 is silent. The first two columns go to the streams and fall by
    // a tenth of 0.97 per level; the third, for effects, falls by a quarter.
    static const float kLevels[5][3] = {{0.97f, 0.97f, 0.97f},
                                        {0.873f, 0.873f, 0.7275f},
                                        {0.776f, 0.776f, 0.485f},
                                        {0.679f, 0.679f, 0.2425f},
                                        {0.0f, 0.0f, 0.0f}};
    if (level < 0 || level > 4) return;
    SndSetStreamLevels(kLevels[level][0], kLevels[level][1]);
    g_Snd.seLevel = kLevels[level][2];
}

void SndStopAll() {
    SndStopBgm();
    SndStopVoice();
    StopKinds();
}

// Silences speech and effects while the music goes on.
void SndStopVoices() {
    SndStopVoice();
    StopKinds();
}

int32_t SndCheckCueSheet(const void* data, uint32_t size, const char** reason) {
    const char* unused = nullptr;
    return CriCheckCueSheet(data, size, reason ? reason : &unused) >= 0 ? 1 : 0;
}

// Refuses a bank without a slot or a slot already filled, so a sheet must be unloaded before it is
// replaced. The result is -1 on every path; SndIsSheetLoaded shows whether the sheet is in.
int32_t SndLoadCueSheet(int32_t bankId, const void* data, uint32_t size) {
    const int32_t slot = SndGetSheetByBankType(bankId);
    if (slot < 0 || g_Snd.sheets[slot].loaded || !g_Snd.heap) return -1;
    const char* reason = "";
    if (CriCheckCueSheet(data, size, &reason) < 0) {
        KoPrintWarning("[Snd] Cue sheet of bank %d refused: %s.", bankId, reason);
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        CriAuCueSheet* sheet = CriAuCueSheet::Create(g_Snd.heap, g_Snd.renderer);
        if (!sheet || !sheet->LoadFromMemory(data, size, "data")) {
            CriAuCueSheet::Destroy(sheet);
            KoPrintWarning("[Snd] Cue sheet of bank %d cannot be loaded (sound heap full or bad ADX data).", bankId);
            return -1;
        }
        g_Snd.sheets[slot].sheet = sheet;
        g_Snd.sheets[slot].loaded = 1;
    }
    std::lock_guard<std::mutex> lock(g_Mutex);
    for (PlayerRecord* r = g_Snd.activeList; r; r = r->next) {
        if (r->object) r->object->AttachCueSheet(g_Snd.sheets[slot].sheet);
    }
    return -1;
}

int32_t SndUnloadCueSheet(int32_t bankId) {
    const int32_t slot = SndGetSheetByBankType(bankId);
    if (slot < 0 || !g_Snd.sheets[slot].loaded) return -1;
    std::lock_guard<std::mutex> lock(g_Mutex);
    // Records waiting for release still hold the sheet too.
    for (PlayerRecord* list : {g_Snd.activeList, g_Snd.releaseList}) {
        for (PlayerRecord* r = list; r; r = r->next) {
            if (r->object) r->object->DetachCueSheet(g_Snd.sheets[slot].sheet);
        }
    }
    // Destroyed only after each player has let go of it, and under the same lock, so no render can
    // run in between.
    CriAuCueSheet::Destroy(g_Snd.sheets[slot].sheet);
    g_Snd.sheets[slot] = SheetSlot{};
    return -1;
}

int32_t SndIsSheetLoaded(int32_t slot) { return slot >= 0 && slot < SND_MAX_SHEETS ? g_Snd.sheets[slot].loaded : 0; }

// Pulls from the same renderer as the output, so it advances the running mix. The caller must
// supply SmpSoundOutput::kChannels arrays of at least count floats.
int32_t SndRenderForTest(float* const* channels, int32_t count) {
    if (!g_Snd.renderer) return 0;
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Snd.renderer->Render(channels, SmpSoundOutput::kChannels, count);
}

int32_t SndIsThreadRunning() { return g_Thread.running.load(); }
