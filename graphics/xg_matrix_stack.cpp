/*
 * Keeps a stack of matrices in one block allocated at construction. Push duplicates the top one
 * place higher and pop steps back down, with pointer and depth moving together.
 */
#include "graphics/xg_matrix_stack.h"

#include "framework/ko_heap.h"
#include "graphics/xg_error.h"

XgMatrixArray::XgMatrixArray(int32_t capacity, KoHeap* heap) {
    if (capacity <= 0) return;
    const size_t size = size_t(capacity) * sizeof(xgMatrix);
    void* block = heap ? heap->Alloc(size, 0) : KoHeapAlloc(size, 0);
    if (!block) return;
    m_Heap = heap;
    m_Block = static_cast<xgMatrix*>(block);
    m_Top = m_Block;
    m_Capacity = capacity;
    m_Depth = 0;
    xgMatrixIdentity(m_Top);
}

XgMatrixArray::~XgMatrixArray() {
    if (m_Block) {
        if (m_Heap) {
            m_Heap->Free(m_Block, 0);
        } else {
            KoHeapFree(m_Block, 0);
        }
    }
    m_Block = nullptr;
    m_Top = nullptr;
}

xgMatrix* xgMatrixArrayPush(XgMatrixArray* stack) {
    // Capacity 4 allows three pushes, since the first matrix is in use at depth 0. A failed
    // construction has capacity 0 and is refused here before the null top is touched.
    if (stack->m_Depth + 1 >= stack->m_Capacity) {
        xgReportError(3, 82);
        return nullptr;
    }
    xgMatrixCopy(stack->m_Top + 1, stack->m_Top);
    stack->m_Top++;
    stack->m_Depth++;
    return stack->m_Top;
}

xgMatrix* xgMatrixArrayPop(XgMatrixArray* stack) {
    if (stack->m_Depth < 1) {
        xgReportError(3, 83);
        return nullptr;
    }
    stack->m_Top--;
    stack->m_Depth--;
    return stack->m_Top;
}
