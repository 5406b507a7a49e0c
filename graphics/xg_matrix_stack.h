#pragma once

#include <cstdint>

#include "framework/ko_object.h"
#include "graphics/xg_vector.h"

class KoHeap;

// A fixed-capacity stack of 4x4 matrices (tag "BASE"); every render context
// keeps one as its matrix stack. It never grows.
class XgMatrixArray : public KoObject {
public:
    // Allocates capacity matrices from the heap (null: the framework heap);
    // the first becomes the top and is set to the identity, depth 0. When
    // that fails (or capacity is not positive), heap, top, capacity and
    // depth are 0 and every push and pop fails.
    XgMatrixArray(int32_t capacity, KoHeap* heap);
    // Frees the block to where it came from.
    ~XgMatrixArray() override;

    xgMatrix* GetTop() const { return m_Top; }
    xgMatrix* GetBlock() const { return m_Block; }
    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetDepth() const { return m_Depth; }
    KoHeap* GetHeap() const { return m_Heap; }

private:
    friend xgMatrix* xgMatrixArrayPush(XgMatrixArray* stack);
    friend xgMatrix* xgMatrixArrayPop(XgMatrixArray* stack);

    KoHeap* m_Heap = nullptr;
    xgMatrix* m_Block = nullptr;
    xgMatrix* m_Top = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Depth = 0;
};

// Copies the top into the matrix above it and makes that the top; returns
// it. Null (error 82 at level 3) when no matrix is free above the top.
xgMatrix* xgMatrixArrayPush(XgMatrixArray* stack);
// Makes the matrix below the top the top (its contents as they were) and
// returns it. Null (error 83 at level 3) at depth 0.
xgMatrix* xgMatrixArrayPop(XgMatrixArray* stack);
