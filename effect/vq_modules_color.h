#pragma once

#include <cstdint>

#include "effect/vq_module.h"
#include "effect/vq_param_list.h"

// The colour modules: each works out one RGBA colour a frame and combines
// it into the first or second colour of the leaf's output node (multiply,
// add, subtract or replace). 200 "MMCN" constant, 201 "MMCS" sine wave
// between two colours, 202 "MCRN" random colour, 203 "MCRS" random wave,
// 204 "MMCG" key animation per channel, 205 "MCRG" random keys, 206 "MCCD"
// by camera distance, 207 "MCCD" by viewing angle. Flag 8 marks the colour
// as valid (set at Begin, dropped after the window unless held).

VqModule* VqCreateColorConst(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqColorConstTypeId();
VqModule* VqCreateColorWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqColorWaveTypeId();
VqModule* VqCreateColorRandom(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqColorRandomTypeId();
VqModule* VqCreateColorRandomWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqColorRandomWaveTypeId();
VqModule* VqCreateColorKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqColorKeysTypeId();
VqModule* VqCreateColorRandomKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqColorRandomKeysTypeId();
VqModule* VqCreateColorByDistance(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqColorByDistanceTypeId();
VqModule* VqCreateColorByAngle(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
uint32_t VqColorByAngleTypeId();

// What the eight share: the colour, where it goes and how.
class VqColorModule : public VqModule {
public:
    VqColorModule(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void AfterEnd(float* matrix, float step) override;
    void Apply(float* matrix, float step) override;
    const float* GetColor() const { return m_Color; }

protected:
    // Reads the target and operation words at the offsets; false (error
    // flag set, message) when the block is shorter than size bytes.
    bool ReadCommon(const char* tag, size_t size, size_t targetAt, size_t operationAt);
    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_Target = 0;
    int32_t m_Operation = 0;
    const uint8_t* m_P = nullptr;
};

class VqColorConst : public VqColorModule {
public:
    VqColorConst(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
};

class VqColorWave : public VqColorModule {
public:
    VqColorWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;

protected:
    // For the random wave, which reads its own block.
    VqColorWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool);
    void Evaluate(int32_t timeKind);
    float m_Speed = 0.0f;
    float m_Low[4] = {};
    float m_Half[4] = {};
    float m_Phase = 0.0f;
};

class VqColorRandom : public VqColorModule {
public:
    VqColorRandom(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;

private:
    void Draw();
};

class VqColorRandomWave : public VqColorWave {
public:
    VqColorRandomWave(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;

private:
    void Draw();
    int32_t m_Updated = 0;
};

// One channel of the key animations.
struct VqColorChannel {
    const uint8_t* key;  // null: stopped
    float value, start, target;
    int32_t index;
    float remaining, pending;
    float duration, exponent;  // drawn (random keys)
};

class VqColorKeys : public VqColorModule {
public:
    VqColorKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    void OnEvent(int32_t valueA, int32_t valueB) override;
    const VqColorChannel& GetChannel(int i) const { return m_Channels[i]; }

protected:
    VqColorKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool random);
    // Loads key index into the channel with start = its target (or from).
    void Load(int c, float from);
    void Advance(int c, float d);
    float Draw(float minimum, float maximum, uint32_t n, float time) const;
    vqparam::List m_Lists[4];
    VqColorChannel m_Channels[4] = {};
    bool m_Random;
    int32_t m_TimeKind = 0;
    int32_t m_RandomKind = 0;
    int32_t m_Updated = 0;
};

class VqColorRandomKeys : public VqColorKeys {
public:
    VqColorRandomKeys(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Update(float* matrix, float step) override;
    void OnEvent(int32_t, int32_t) override {}
};

// 206 and 207: a colour looked up in a table by distance or angle.
class VqColorByDistance : public VqColorModule {
public:
    VqColorByDistance(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Update(float* matrix, float step) override;
    void Begin(float* matrix, float step) override;

protected:
    VqColorByDistance(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out, bool angle);
    void Lookup(float x);
    vqparam::List m_Keys;
};

class VqColorByAngle : public VqColorByDistance {
public:
    VqColorByAngle(VqTrackContext* c, VqBranchState* o, VqLeafOutput* out);
    void Begin(float* matrix, float step) override;
    void Update(float* matrix, float step) override;
    // The angle in degrees between the view direction and the direction.
    static float ViewAngle(const float* view, const float* direction);

private:
    float m_Direction[3] = {0.0f, 0.0f, 1.0f};
};
