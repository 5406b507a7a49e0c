#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/xgld_model_data.h"

// GL buffer objects of model data and copies of models (GL back end).
//
// Buffer creation turns a list's client pointers into offsets into its new
// buffer (descriptor pointers of vertex lists, per-strip pointers of index
// lists); a list that already names a buffer is left alone. The entry bit
// 0x10 (vertex lists) or 0x2 (index lists) marks a buffer this model owns:
// only the owner deletes it. A draw copy of a model whose lists already
// have buffers names the same buffers without owning them, so releasing
// either model never deletes a buffer the other one made.
//
// Copies are single blocks: called with a null destination a copy returns
// the bytes it needs; with a destination of at least that size (in the low
// region: the copy holds 32-bit pointer words) it fills it and returns the
// same number. Copy layout: header, material table and records, vertex-list
// table and records, index-list table and records, nodes, mesh sets with
// their meshes and second arrays. Materials sharing a colour or blend block
// share its copy. The model must have passed xggldCheckModelData.
// Main thread only; functions that make, map or delete buffers need a
// current GL context (sizing alone does not).

// Creates the buffers of every array-form list of a model without flag
// 0x10000 (option bit 1: pack the attribute arrays; taken when the model
// has flag 0x40 and not 0x80) and sets flag 0x1000000. Returns the model.
XggldModel* xggldModelCreateBuffers(XggldModel* model, uint32_t option);
// Deletes the buffers the model owns and sets their names to 0; entry bits
// and the model flag stay.
void xggldModelReleaseBuffers(XggldModel* model);
// Returns 1 when a buffer was made, 0 when the list already named one.
int32_t xggldVertexListCreateBuffer(XggldVertexList* list, uint32_t option);
int32_t xggldIndexListCreateBuffer(XggldIndexList* list);

// Copy for drawing (option bit 0: vertex-blended lists keep their data in
// client memory): lists get buffers of the copy's own unless the source's
// already have them; a model with flag 0x10000 is deep-copied instead.
uint32_t xggldModelDrawCopySize(const XggldModel* model, uint32_t option);
uint32_t xggldModelDrawCopy(void* destination, const XggldModel* model, uint32_t option);
// Deep copy: all data duplicated, buffers included (each duplicated through
// mapping, owned by the copy).
uint32_t xggldModelDeepCopySize(const XggldModel* model);
uint32_t xggldModelDeepCopy(void* destination, const XggldModel* model, uint32_t unused);

// Table copies (destination null: sizes only).
uint32_t xggldCopyMaterials(void* destination, const XggldListEntry* source, uint32_t count);
uint32_t xggldCopyVertexLists(void* destination, const XggldListEntry* source, uint32_t count);
uint32_t xggldCopyVertexListsBuffered(void* destination, const XggldListEntry* source, uint32_t count, uint32_t option);
uint32_t xggldCopyIndexLists(void* destination, const XggldListEntry* source, uint32_t count);
uint32_t xggldCopyIndexListsBuffered(void* destination, const XggldListEntry* source, uint32_t count, uint32_t unused);
uint32_t xggldCopyMeshSets(void* destination, const XggldMeshSet* source, uint32_t count);

// --- Deform buffers -------------------------------------------------------------

// The per-instance buffer of a model's processor-blended vertex lists, in
// caller memory (low region). Layout: this header, one entry per vertex
// list of the model (array-form lists with blend weights or indices get a
// deformed list, the others {0, null}), one node word per vertex list (the
// node of the last mesh using it, or -1; filled for models of version 3 and
// above), then each deformed list: record, descriptors and, without GL
// buffers, its data. A deformed list drops the blend attributes; position,
// normal, tangent and binormal become 3 floats (12-byte stride, zeroed, the
// kernels fill them), the other attributes keep their form and data.
struct XggldDeformBuffer {
    uint32_t option;  // bit 1: GL buffers
    KoPtr32<const XggldModel> model;
    uint32_t size;
    KoPtr32<XggldListEntry> entries;
    int32_t* NodeTable() { return reinterpret_cast<int32_t*>(entries.Get() + model->vertexListCount); }
};
static_assert(sizeof(XggldDeformBuffer) == 16);

uint32_t xggldDeformBufferSize(const XggldModel* model, uint32_t option);
uint32_t xggldDeformBufferInit(void* destination, const XggldModel* model, uint32_t option);
// Recompute the deformed vertices from the node matrices (lists of hidden
// meshes left out by the second).
void xggldDeformBufferUpdate(XggldDeformBuffer* buffer, const float* matrices);
void xggldDeformBufferUpdateVisible(XggldDeformBuffer* buffer, const float* matrices, const uint32_t* nodeState);
// Deletes its GL buffers; returns the model's vertex-list count.
uint32_t xggldDeformBufferRelease(XggldDeformBuffer* buffer);
