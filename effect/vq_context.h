#pragma once

#include <cstdint>

// The records that a track hands down to its branches, leaves and modules:
// every one of them keeps the address of its track's context, of its
// branch's state and of its leaf's output.

class ScnNode;
class VqDataBank;
class VqModuleRegistry;

// (kind, time, value A, value B): kind 0 a timed key, 1 a node's branch
// created, 2 a leaf record's emission.
using VqKeyCallback = void (*)(int32_t kind, float time, uint32_t valueA, uint32_t valueB);

struct VqTrackContext {
    float matrix[16];   // the effect's root placement
    float matrix2[16];  // kept for modules
    VqDataBank* bank;
    uint32_t word0;
    VqModuleRegistry* registry;
    ScnNode* attach;  // start parameter: the node an effect follows, or null
    VqKeyCallback callback;
    float timeStep;    // fixed step of modules that ask for one (1.0 in the game)
    float frameDelta;  // this frame's delta, never negative
    float deferredDelta;
    uint32_t colorFlag;
    float color[4];
    uint32_t word1;
    uint32_t effectFlagCopy;  // the effect record's flag 0x20
    uint32_t queued;          // set by VqTrack::QueueDraw: leaves hand nodes to the draw list
    uint32_t advanced;        // between Advance and the following Update
};

// The part of a branch that leaves and modules see.
struct VqBranchState {
    float world[16];
    float time;  // frames since the branch started emitting
    int32_t repeat;
    uint32_t flag4;
    uint32_t flag200;
    uint32_t nodeWord;  // handed to the object and primitive nodes a leaf creates
    ScnNode* attach;    // the attached node (attachment step) or the track's attach object
};

// What a leaf emits: the record every module of the leaf holds.
struct VqLeafOutput {
    ScnNode* node;         // null until the leaf made one
    int32_t kind;          // 0 object, 4 scene file, 5 camera, 7 light, 8 primitive
    const void* kindData;  // the leaf record's resource lists
    float rate;            // own rate (1.0)
    int16_t emitCount;
    int16_t emitIndex;
    uint16_t flags;  // 1, 2 free for modules; 4 freeze the parent matrix; 0x10 own rate; 0x20 update again
};

enum : uint16_t {
    VQ_OUT_FREEZE = 0x4,
    VQ_OUT_OWN_RATE = 0x10,
    VQ_OUT_REPEAT = 0x20,
};

// How a branch creates a leaf.
struct VqLeafSpawn {
    uint32_t count;  // leaves emitted in this step
    uint32_t index;  // this one among them
    uint32_t depth;  // index of the leaf record
    uint8_t resourceA;
    uint8_t resourceB;
};
