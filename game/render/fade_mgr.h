#pragma once

#include <cstdint>

// Screen fades: the whole picture to or from a flat colour over n frames
// (drawn by the render layers as the quad after layer 13), and two full-
// screen wipe animations from bank 162. Fades neither advance nor show
// until bank 162 has been loaded once (the wipes are built from it), or
// until its load is refused: then the fades run without the wipes, and a
// wipe ends as soon as it starts. Main thread only.

constexpr uint32_t FADE_BLACK = 0x00000000u;
constexpr uint32_t FADE_WHITE = 0xFFFFFF00u;
constexpr uint32_t FADE_YELLOW = 0xFFFF0000u;
constexpr int32_t FADE_WIPE_BANK = 162;

namespace CFadeMgr {
void Create();
void Destroy();
bool Exists();
void Update();
void FadeIn(int32_t frames);
void FadeOut(int32_t frames);
void FadeInWhite(int32_t frames);
void FadeOutWhite(int32_t frames);
void FadeInColor(int32_t frames);
void FadeOutColor(int32_t frames);
void Start(uint32_t color, int32_t direction, int32_t frames);
void Reset();
int32_t IsDone();
int32_t IsFadingIn();
void PlayWipeOnce();
void PlayWipeHold();
int32_t IsWipeActive();
int32_t IsWipeBuilt();
void DrawWipe();
float GetLevel();
int32_t IsActive();
}  // namespace CFadeMgr
