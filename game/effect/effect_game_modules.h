#pragma once

#include <cstdint>

#include "effect/vq_module.h"

// The game's own module classes, through which effect data drives the
// game: 400 "MFGS" (the six stage fog records take the element's colour),
// 5200 "MPRD" (event overlay commands), 5300 "MPRD" (a sound effect or a
// voice), 5400 "MPRD" (a fighter's effect switch and screen fades), 5500
// "MPRD" (the global ambient light). The event modules act once, when
// their window begins. A fighter that is not there is passed over, and an
// overlay that does not exist is never busy.

VqModule* VqCreateGameFogColor(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqGameFogColorTypeId();
VqModule* VqCreateEventOverlayCommand(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqEventOverlayCommandTypeId();
VqModule* VqCreateEventSound(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqEventSoundTypeId();
VqModule* VqCreateEventFighterFade(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqEventFighterFadeTypeId();
VqModule* VqCreateEventAmbient(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqEventAmbientTypeId();

// Either busy flag of the event overlay; false while there is no overlay.
bool VqEventOverlayBusy();

// What the sound module asks for (tests watch it): 1 sound effect, 2
// voice, with the number.
struct VqEventSoundCall {
    int32_t kind;
    int32_t number;
};
using VqEventSoundHook = void (*)(const VqEventSoundCall& call);
// Replaces the sound calls (null: the sound manager); for tests.
void VqSetEventSoundHook(VqEventSoundHook hook);

class VqGameFogColor : public VqModule {
public:
    VqGameFogColor(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Update2(float* matrix, float step) override;
    void AddParamOffset(int32_t index, float value) override;
    void ResetParamOffsets() override;

private:
    float m_Offsets[4] = {};
};

class VqEventModule : public VqModule {
public:
    VqEventModule(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, size_t size);

protected:
    const uint8_t* m_P = nullptr;
};

class VqEventOverlayCommand : public VqEventModule {
public:
    VqEventOverlayCommand(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
};

class VqEventSound : public VqEventModule {
public:
    VqEventSound(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
};

class VqEventFighterFade : public VqEventModule {
public:
    VqEventFighterFade(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
};

class VqEventAmbient : public VqEventModule {
public:
    VqEventAmbient(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Update2(float* matrix, float step) override;
};

// 810003 "TRSR": swaps one texture of the leaf's output node for a texture
// registered in the scene library's id table, through a private copy of
// the leaf's texture holder (the copy never releases the textures, which
// stay the source holder's).
VqModule* VqCreateTextureReplace(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqTextureReplaceTypeId();

class ScnTextureHolder;

class VqTextureReplace : public VqModule {
public:
    VqTextureReplace(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    ~VqTextureReplace() override;
    void Begin(float* matrix, float step) override;
    void Update2(float* matrix, float step) override;
    ScnTextureHolder* GetCopy() const { return m_Copy; }

private:
    int32_t m_Resource = 0;
    int32_t m_Slot = 0;
    int32_t m_TextureId = 0;
    ScnTextureHolder* m_Copy = nullptr;
};
