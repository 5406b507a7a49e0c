/*
 * Keeps each fighter's bullets, count and character id in a small heap array, and routes life
 * points through the link data block instead. Life written here goes to the outgoing block, and
 * GetLife reads the received copy, so the two can differ within a frame. Create must run first,
 * and SetCsdLookup must supply character records before SetCharacters or a reset can fill in life
 * and magazine.
 */
#include "game/state/player_status.h"

#include "game/app_math.h"
#include "game/net/net_link_data.h"
#include "game/net/network_mgr.h"
#include "game/state/game_level.h"

namespace {

SPlayerStatusRecord* g_Records = nullptr;  // three, while the singleton lives
// Independent of the record array: Destroy leaves it set, so it serves the next match as well.
PlayerStatusCsdLookup g_Lookup = nullptr;

bool IsPosition(int32_t position) { return position >= 0 && position <= 2; }

// Gives null both without the array and for a bad position, so the callers need just one test.
SPlayerStatusRecord* Record(int32_t index) { return g_Records && IsPosition(index) ? &g_Records[index] : nullptr; }

// Low byte first, then sign-extended: bytes 200 and 0 give 200, while 255 and 255 give -1. Slots
// are four bytes apart, but only the first two hold the life.
int32_t Load16(const uint8_t* block, int32_t slot) {
    return static_cast<int16_t>(static_cast<uint16_t>(block[4 * slot] | block[4 * slot + 1] << 8));
}

}  // namespace

namespace PlayerStatus {

bool Create() {
    if (g_Records) return false;
    // The empty parentheses zero the records, so counts, bullets and ids start at 0.
    g_Records = new SPlayerStatusRecord[3]();
    return true;
}

bool Destroy() {
    if (!g_Records) return false;
    delete[] g_Records;
    g_Records = nullptr;
    return true;
}

bool Exists() { return g_Records != nullptr; }

void SetCsdLookup(PlayerStatusCsdLookup lookup) { g_Lookup = lookup; }

const int32_t* GetCsdRecord(int32_t id) {
    // The id range is tested before the lookup is called, so the callback sees only 0 to 173.
    if (!g_Lookup || id < 0 || id > 173) return nullptr;
    return g_Lookup(id);
}

// The swap is its own inverse, so reads and writes use the same mapping.
int32_t MapPosition(int32_t position) {
    if (NetGetRole() == 1 && (position == 0 || position == 1)) return 1 - position;
    return position;
}

// Negative life becomes 0, but there is no upper limit. Only 16 bits are sent and they are read
// back as signed, so callers must stay at or below 32767.
void SetLife(int32_t position, int32_t value) {
    if (!g_Records || !IsPosition(position)) return;
    const int32_t life = value < 0 ? 0 : value;
    const uint8_t bytes[2] = {static_cast<uint8_t>(life), static_cast<uint8_t>(life >> 8)};
    CNetLinkData::WriteExtra(bytes, 4 * MapPosition(position), 2);
}

void SetLife0(int32_t value) { SetLife(0, value); }
void SetLife1(int32_t value) { SetLife(1, value); }
// Builds on the pending value so that several changes in one frame add up: 200 with -30 and then
// -20 becomes 150. Starting from GetLife would lose the first change.
void AddLife(int32_t position, int32_t delta) { SetLife(position, GetPendingLife(position) + delta); }
void AddLife0(int32_t delta) { AddLife(0, delta); }
void AddLife1(int32_t delta) { AddLife(1, delta); }

int32_t GetLife(int32_t position) {
    if (!g_Records || !IsPosition(position)) return 0;
    uint8_t block[NET_EXTRA_SIZE];
    if (!CNetLinkData::ReadExtra(block)) return 0;
    return Load16(block, MapPosition(position));
}

int32_t GetLife0() { return GetLife(0); }
int32_t GetLife1() { return GetLife(1); }

int32_t GetPendingLife(int32_t position) {
    CNetLinkData* block = CNetLinkData::Get();
    if (!g_Records || !block || !IsPosition(position)) return 0;
    return Load16(block->extraToSend, MapPosition(position));
}

void SetCount(int32_t index, int32_t value) {
    if (SPlayerStatusRecord* r = Record(index)) r->count = value;
}
void AddCount(int32_t index, int32_t value) {
    if (SPlayerStatusRecord* r = Record(index)) r->count += value;
}
int32_t GetCount(int32_t index) {
    const SPlayerStatusRecord* r = Record(index);
    return r ? r->count : 0;
}
void SetCount0(int32_t value) { SetCount(0, value); }
void SetCount1(int32_t value) { SetCount(1, value); }
int32_t GetCount0() { return GetCount(0); }
int32_t GetCount1() { return GetCount(1); }

void SetBullets(int32_t index, int32_t value) {
    if (SPlayerStatusRecord* r = Record(index)) r->bullets = value;
}
void AddBullets(int32_t index, int32_t value) {
    if (SPlayerStatusRecord* r = Record(index)) r->bullets += value;
}
int32_t GetBullets(int32_t index) {
    const SPlayerStatusRecord* r = Record(index);
    return r ? r->bullets : 0;
}
void SetBullets0(int32_t value) { SetBullets(0, value); }
void SetBullets1(int32_t value) { SetBullets(1, value); }
void AddBullets0(int32_t value) { AddBullets(0, value); }
void AddBullets1(int32_t value) { AddBullets(1, value); }
int32_t GetBullets0() { return GetBullets(0); }
int32_t GetBullets1() { return GetBullets(1); }

int32_t GetMagazineSize(int32_t index) {
    const SPlayerStatusRecord* r = Record(index);
    const int32_t* csd = r ? GetCsdRecord(r->charaId) : nullptr;
    return csd ? csd[22] : 0;
}
int32_t GetMagazineSize0() { return GetMagazineSize(0); }
int32_t GetMagazineSize1() { return GetMagazineSize(1); }

void Reload(int32_t index) {
    // Without a character record the magazine size is 0, so reloading empties the magazine.
    if (SPlayerStatusRecord* r = Record(index)) r->bullets = GetMagazineSize(index);
}
void Reload0() { Reload(0); }
void Reload1() { Reload(1); }

int32_t GetMaxLife(int32_t index) {
    const SPlayerStatusRecord* r = Record(index);
    const int32_t* csd = r ? GetCsdRecord(r->charaId) : nullptr;
    if (!csd) return 0;
    const int32_t level = GameLevelGet();
    // A level outside the table gets a fixed 200 instead of reading a neighbouring word; level 3
    // reads word 9.
    if (level < 0 || level > 15) return 200;
    return csd[6 + level];
}
int32_t GetMaxLife0() { return GetMaxLife(0); }
int32_t GetMaxLife1() { return GetMaxLife(1); }

// Points into the live array, so it must not be kept past Destroy.
SPlayerStatusRecord* Ref(int32_t index) { return Record(index); }

void SetCharacters(const int32_t* ids, int32_t count) {
    if (!g_Records || !ids) return;
    for (int32_t i = 0; i < count && i < 3; ++i) {
        // The id has to be stored before the reset, which looks up maximum life and magazine size
        // through it.
        g_Records[i].charaId = ids[i];
        ResetPlayer(i);
    }
}

void ResetPlayer(int32_t index) {
    SPlayerStatusRecord* r = Record(index);
    if (!r) return;
    SetLife(index, GetMaxLife(index));
    r->count = 0;
    Reload(index);
}

void ResetAll() {
    ResetPlayer(0);
    ResetPlayer(1);
    ResetPlayer(2);
}
void ResetPlayer0() { ResetPlayer(0); }
void ResetPlayer1() { ResetPlayer(1); }

// A cell is 8 units wide and high: column 2, row 3 draws at 16, 24, with the second line at 32.
void DebugDraw(int32_t column, int32_t row) {
    AppDrawDebugText(0, column * 8, row * 8, "HP:%d %d", GetLife(0), GetLife(1));
    AppDrawDebugText(0, column * 8, (row + 1) * 8, "BT:%d %d", GetBullets(0), GetBullets(1));
}

}  // namespace PlayerStatus
