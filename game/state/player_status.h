#pragma once

#include <cstdint>

// What the game keeps per player while fighting: per position 0 (this
// cabinet's player), 1 (the opponent) and 2 (a third fighter) a word the
// zoom controller sets, the bullets left in the magazine and the character
// status record id. Life points live in the link data block's extra block
// (16-bit at byte 4 x slot), so that linked cabinets read what the master
// computes: writes go to the block to send, reads come from the frame copy,
// so a change shows from the next frame. On the link role-1 cabinet the
// slots of positions 0 and 1 swap. Positions outside 0-2 are refused.
// Every call answers 0 (or does nothing) without the singleton, the lives
// too: the singleton lives as long as the match, and outside a match no
// life is written or read. Main thread only.

struct SPlayerStatusRecord {
    int32_t count;
    int32_t bullets;
    int32_t charaId;
};

// The character status record of an id (words 6-21 the maximum life for
// game levels 0-15, word 22 the magazine size), null for none.
using PlayerStatusCsdLookup = const int32_t* (*)(int32_t id);

namespace PlayerStatus {

bool Create();
bool Destroy();
bool Exists();

// Where the records come from; null (the start) answers none for every id
// until the fighters' character data exists.
void SetCsdLookup(PlayerStatusCsdLookup lookup);
const int32_t* GetCsdRecord(int32_t id);

// The slot of a position; works without the singleton, since it only maps
// by the link role: 0 would be a real slot, position 0's, and the shared
// record's life references would point at the wrong player.
int32_t MapPosition(int32_t position);
void SetLife(int32_t position, int32_t value);
void SetLife0(int32_t value);
void SetLife1(int32_t value);
void AddLife(int32_t position, int32_t delta);
void AddLife0(int32_t delta);
void AddLife1(int32_t delta);
int32_t GetLife(int32_t position);
int32_t GetLife0();
int32_t GetLife1();
int32_t GetPendingLife(int32_t position);

void SetCount(int32_t index, int32_t value);
void AddCount(int32_t index, int32_t value);
int32_t GetCount(int32_t index);
void SetCount0(int32_t value);
void SetCount1(int32_t value);
int32_t GetCount0();
int32_t GetCount1();
void SetBullets(int32_t index, int32_t value);
void AddBullets(int32_t index, int32_t value);
int32_t GetBullets(int32_t index);
void SetBullets0(int32_t value);
void SetBullets1(int32_t value);
void AddBullets0(int32_t value);
void AddBullets1(int32_t value);
int32_t GetBullets0();
int32_t GetBullets1();
int32_t GetMagazineSize(int32_t index);
int32_t GetMagazineSize0();
int32_t GetMagazineSize1();
void Reload(int32_t index);
void Reload0();
void Reload1();
int32_t GetMaxLife(int32_t index);
int32_t GetMaxLife0();
int32_t GetMaxLife1();
SPlayerStatusRecord* Ref(int32_t index);

void SetCharacters(const int32_t* ids, int32_t count);
void ResetPlayer(int32_t index);
void ResetAll();
void ResetPlayer0();
void ResetPlayer1();

// "HP:%d %d" and "BT:%d %d" as debug text at a character cell.
void DebugDraw(int32_t column, int32_t row);

}  // namespace PlayerStatus
