/*
 * Plays an animation over a tree of parts and turns each layer into quad records. SetScene
 * allocates the arrays, Bind fills them with resting values, Update moves the frame, and Draw
 * walks each layer's tree and evaluates the tracks at that frame. Part values are indexed by layer
 * base plus part, quads by layer base plus cell. All players share one transform stack, which Draw
 * resets for each layer, so results are read from the arrays and not from the stack.
 */
#include "scene/scne_player.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/ko_print.h"

namespace {

struct Stack {
    ScneTransform current;
    ScneTransform saved[ScneTransformStack::kDepth];
    int32_t depth = 0;
};

// Static storage starts as zeros, not as identity, so Reset has to run before the first transform
// call.
Stack g_Stack;

void Unit(float a[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = i == j ? 1.0f : 0.0f;
}

// White and visible are the neutral values: a first-level part that inherits them keeps its own
// colour and visibility.
ScneTransform Identity() {
    ScneTransform t;
    Unit(t.m);
    Unit(t.s);
    Unit(t.r);
    t.color = 0xFFFFFFFFu;
    t.visible = true;
    return t;
}

// a = a x b.
void MulRight(float a[3][3], const float b[3][3]) {
    float out[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    std::memcpy(a, out, sizeof out);
}

void Copy2x2(float to[3][3], const float from[3][3]) {
    to[0][0] = from[0][0];
    to[0][1] = from[0][1];
    to[1][0] = from[1][0];
    to[1][1] = from[1][1];
}

void Unit2x2(float a[3][3]) {
    a[0][0] = a[1][1] = 1.0f;
    a[0][1] = a[1][0] = 0.0f;
}

// frame mod length, keeping the fraction; the remainder takes the sign of
// the whole part.
float Wrap(float frame, int32_t length) {
    // With length 60, frame 125.5 gives 125 % 60 = 5 plus the fraction 0.5, so 5.5.
    const int32_t k = static_cast<int32_t>(frame);
    return static_cast<float>(k % length) + (frame - static_cast<float>(k));
}

}  // namespace

namespace ScneTransformStack {

void Reset() {
    g_Stack.depth = 0;
    g_Stack.current = Identity();
}

void Push() {
    if (g_Stack.depth >= kDepth) return;
    g_Stack.saved[g_Stack.depth++] = g_Stack.current;
}

void Pop() {
    if (g_Stack.depth < 1) return;
    g_Stack.current = g_Stack.saved[--g_Stack.depth];
}

// Each sibling starts from its parent's result, not from what the sibling before it left in
// current.
void ResetToParent() { g_Stack.current = g_Stack.depth > 0 ? g_Stack.saved[g_Stack.depth - 1] : Identity(); }

// Multiplying on the right puts the offset in current's own axes: under a scale of 2, Translate(5,
// 0) moves by 10.
void Translate(float x, float y) {
    float t[3][3];
    Unit(t);
    t[0][2] = x;
    t[1][2] = y;
    MulRight(g_Stack.current.m, t);
}

// The step goes into r as well as m, so that r holds the rotations without any scale; Scale does
// the same with s. With these signs, 90 degrees takes (1, 0) to (0, -1).
void Rotate(float degrees) {
    const float r = degrees * 0.01745328f;
    const float c = std::cos(r);
    const float s = std::sin(r);
    float step[3][3] = {{c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f}};
    MulRight(g_Stack.current.m, step);
    MulRight(g_Stack.current.r, step);
}

void Scale(float sx, float sy) {
    float step[3][3] = {{sx, 0.0f, 0.0f}, {0.0f, sy, 0.0f}, {0.0f, 0.0f, 1.0f}};
    MulRight(g_Stack.current.m, step);
    MulRight(g_Stack.current.s, step);
}

ScneTransform& Current() { return g_Stack.current; }
int32_t GetDepth() { return g_Stack.depth; }

}  // namespace ScneTransformStack

void scneTransformPoint(float* p, const ScneTransform& e) {
    const float x = p[0];
    const float y = p[1];
    p[0] = e.m[0][0] * x + e.m[0][1] * y + e.m[0][2];
    p[1] = e.m[1][0] * x + e.m[1][1] * y + e.m[1][2];
}

// Both products are kept always; the flags only record what the scene needs.
void scneSetDrawFlags(bool, bool) {}

ScnePlayer::~ScnePlayer() { Reset(); }

// Clears the pointers too, so that a second call deletes nothing. The scene pointer stays, so Bind
// and Draw have to test m_Quads as well.
void ScnePlayer::Reset() {
    delete[] m_Quads;
    delete[] m_Values;
    delete[] m_CellSlots;
    m_Quads = nullptr;
    m_Values = nullptr;
    m_CellSlots = nullptr;
    m_PartCount = 0;
}

void ScnePlayer::SetScene(const ScneScene* scene) {
    m_Scene = scene;
    Reset();
    if (!scene) return;
    int32_t count = 0;
    // All layers share one index range: layers of 3 and 5 parts need 8 entries, and the second
    // layer starts at 3.
    for (int32_t l = 0; l < scene->GetLayerCount(); ++l) count += scene->GetLayer(l)->GetPartList().GetCount();
    if (count <= 0) return;
    m_Quads = new ScneQuad[count]();
    m_Values = new ScnePartValues[count]();
    m_CellSlots = new int32_t[count]();
    m_PartCount = count;
}

// The index is a quad slot, layer base plus cell index, not a part number; GetPartValues takes
// layer base plus part.
const ScneQuad* ScnePlayer::GetPartState(int32_t i) const {
    return m_Quads && i >= 0 && i < m_PartCount ? &m_Quads[i] : nullptr;
}

const ScnePartValues* ScnePlayer::GetPartValues(int32_t i) const {
    return m_Values && i >= 0 && i < m_PartCount ? &m_Values[i] : nullptr;
}

// Has to run again after each SetScene, which throws the arrays away. Returns false for a scene
// without parts, as that has no arrays.
bool ScnePlayer::Bind() {
    if (!m_Scene || !m_TexList || !m_Quads) return false;
    m_PartBase = 0;
    m_ScaleProduct = m_RotationProduct = false;
    for (int32_t l = 0; l < m_Scene->GetLayerCount(); ++l) {
        const ScneLayer& layer = *m_Scene->GetLayer(l);
        const ScnePartList& parts = layer.GetPartList();
        for (int32_t i = 0; i < parts.GetCount(); ++i) {
            const ScnePart& p = *parts.GetPart(i);
            const int32_t c = layer.GetCellList().FindById(p.cellId);
            m_CellSlots[m_PartBase + i] = c;
            ScnePartValues& v = m_Values[m_PartBase + i];
            v.x = p.x;
            v.y = p.y;
            v.scaleX = p.scaleX;
            v.scaleY = p.scaleY;
            v.rotation = p.rotation;
            if (const ScneCell* cell = layer.GetCellList().GetCell(c)) {
                v.color = cell->color;
                std::memcpy(v.corners, cell->corners, sizeof v.corners);
                v.textureIndex = cell->textureIndex;
                if (cell->textureIndex >= 0 && cell->uvCellIndex >= 0) {
                    const ScneTexture* texture = m_TexList->GetTexture(cell->textureIndex);
                    const float* uv = texture ? texture->GetCellUv(cell->uvCellIndex) : nullptr;
                    if (uv) std::memcpy(v.uv, uv, sizeof v.uv);
                }
                v.hide = 0;
            }
            // A part that drops its parent's rotation is rebuilt from the scale-only product, and
            // one that drops the scale from the rotation-only product.
            if (!(p.flags & SCNE_PART_INHERIT_ROTATION)) m_ScaleProduct = true;
            if (!(p.flags & SCNE_PART_INHERIT_SCALE)) m_RotationProduct = true;
        }
        m_PartBase += parts.GetCount();
    }
    return true;
}

void ScnePlayer::Update(float dt) {
    if (!m_Scene) return;
    m_Frame += m_Speed * dt;
    const ScneAnimation* animation = m_Scene->FindAnimation(m_Animation);
    if (!animation) return;
    const int32_t length = animation->GetLength();
    const float last = static_cast<float>(length);
    // The count is the number of plays left, this one included: 3 wraps at two ends, going to 2
    // and then 1, and the third end stops. A negative count wraps without end.
    if (m_Frame >= last) {
        if (m_Looping && m_LoopCount < 0) {
            m_Frame = Wrap(m_Frame, length);
        } else if (m_Looping && m_LoopCount >= 2) {
            --m_LoopCount;
            m_Frame = Wrap(m_Frame, length);
        } else {
            m_Frame = last;
            m_LoopCount = 0;
            m_Looping = false;
        }
    }
    if (m_Frame < 0.0f) {
        if (m_Looping && (m_LoopCount < 0 || m_LoopCount >= 2)) {
            if (m_LoopCount >= 2) --m_LoopCount;
            const float f = Wrap(m_Frame, length);
            // Playing backwards with length 10, -3.5 becomes 6.5, while -10 wraps to 0 and is
            // kept.
            m_Frame = f >= 0.0f ? f : last + f;
        } else {
            m_Frame = 0.0f;
            m_LoopCount = 0;
            m_Looping = false;
        }
    }
}

// Bind must have run, because until then the cell slots are all zero and each part would take cell
// 0. The result is true even when the animation number is not found; the quads then keep their
// previous contents.
bool ScnePlayer::Draw(bool force) {
    if (!m_Scene || !m_TexList || !m_Quads) return false;
    m_PartBase = 0;
    scneSetDrawFlags(m_ScaleProduct, m_RotationProduct);
    for (int32_t l = 0; l < m_Scene->GetLayerCount(); ++l) {
        const ScneLayer& layer = *m_Scene->GetLayer(l);
        ScneTransformStack::Reset();
        m_VisitBudget = layer.GetPartList().GetCount();
        if (m_VisitBudget > 0) EvalLayer(layer, 0, force);
        m_PartBase += layer.GetPartList().GetCount();
    }
    return true;
}

void ScnePlayer::EvalLayer(const ScneLayer& layer, int32_t first, bool forceFirstLevel) {
    const ScneAnimation* animation = m_Scene->FindAnimation(m_Animation);
    if (!animation) return;
    const ScnePartList& parts = layer.GetPartList();
    // The tree is walked with a stack of the siblings to come back to, not
    // by recursion, so that its depth costs no call depth. Links outside the
    // list end a sibling run; a tree visits each part once, so a walk past
    // the layer's part count follows a cycle and ends.
    std::vector<int32_t> resume;
    int32_t i = first;
    while (m_VisitBudget > 0) {
        if (i < 0 || i >= parts.GetCount()) {
            if (resume.empty()) break;
            // End of a run of children: go back to the parent's transform and on to the parent's
            // next sibling. If that is also outside the list, the next pass climbs one more level,
            // at no cost to the budget.
            ScneTransformStack::Pop();
            i = resume.back();
            resume.pop_back();
            continue;
        }
        --m_VisitBudget;
        // Only the first level is drawn by the caller's force.
        const bool force = forceFirstLevel && resume.empty();
        const ScnePart& p = *parts.GetPart(i);
        const int32_t c = m_CellSlots[m_PartBase + i];
        const ScneCell* cell = layer.GetCellList().GetCell(c);
        const ScneTrack* track = animation->FindTrack(p.id);
        const int32_t slot = m_PartBase + c;
        ScneQuad dummy{};
        // A part with no cell still has to move and tint its children, so its quad output goes to
        // a throwaway record.
        ScneQuad& q = c >= 0 && slot < m_PartCount ? m_Quads[slot] : dummy;
        ScnePartValues& v = m_Values[m_PartBase + i];
        q.evaluated = 1;
        // hide is read first because it decides whether the other tracks are evaluated at all.
        if (track) track->hide.Evaluate(&v.hide, m_Frame);
        q.visible = v.hide == 0;
        const bool evaluate = v.hide == 0 || force || !m_SkipHidden;
        if (evaluate && track) {
            track->x.Evaluate(&v.x, m_Frame);
            track->y.Evaluate(&v.y, m_Frame);
            track->scaleX.Evaluate(&v.scaleX, m_Frame);
            track->scaleY.Evaluate(&v.scaleY, m_Frame);
            track->rotation.Evaluate(&v.rotation, m_Frame);
        }
        if (evaluate) {
            v.originX = v.originY = 0.0f;
            if (track) {
                track->color.Evaluate(&v.color, m_Frame);
                for (int k = 0; k < 4; ++k) track->corners[k].Evaluate(&v.corners[k], m_Frame);
            }
            q.color = v.color;
            q.vertexColors[0] = v.corners[0];
            // Entries 1 and 2 change places between the two records, so the block cannot be copied
            // whole.
            q.vertexColors[1] = v.corners[2];
            q.vertexColors[2] = v.corners[1];
            q.vertexColors[3] = v.corners[3];
            if (track) {
                for (int k = 0; k < 3; ++k) track->user[k].Evaluate(&v.user[k], m_Frame);
                if (cell && cell->kind == 2) {
                    track->pattern.EvaluatePattern(v.uv, &v.textureIndex, m_TexList, cell->patterns, cell->patternCount,
                                                   m_Frame);
                }
            }
            q.textureIndex = v.textureIndex;
            std::memcpy(q.uv, v.uv, sizeof q.uv);
        }
        ScneTransformStack::ResetToParent();
        ScneTransform& e = ScneTransformStack::Current();
        if (evaluate) {
            // Has to come before the matrix is rebuilt below, so that the offset follows the
            // parent's full rotation and scale even if the part itself drops them.
            if (p.flags & SCNE_PART_RELATIVE) ScneTransformStack::Translate(v.x, v.y);
            q.color = v.color;
            if ((p.flags & SCNE_PART_INHERIT_COLOR) && e.color != 0xFFFFFFFFu) q.color = scneModulate(q.color, e.color);
            e.color = q.color;
        }
        bool inherited = true;
        if (p.flags & SCNE_PART_INHERIT_VISIBILITY)
            inherited = e.visible;
        else
            e.visible = true;
        q.visible = q.visible && inherited;
        // Children inherit this, not the final q.visible: a part that has no quad to draw is
        // marked invisible further down, yet its children can still show.
        e.visible = q.visible != 0;
        if (q.visible || force || !m_SkipHidden) {
            // Only the 2x2 block is replaced, so the translation stays. Without rotation m becomes
            // the scale product, without scale the rotation product, and without both the unit
            // matrix. The dropped product is reset too, so that it does not come back in the
            // children.
            if (!(p.flags & SCNE_PART_INHERIT_ROTATION)) {
                Copy2x2(e.m, e.s);
                Unit2x2(e.r);
            }
            if (!(p.flags & SCNE_PART_INHERIT_SCALE)) {
                if (!(p.flags & SCNE_PART_INHERIT_ROTATION)) {
                    Unit2x2(e.m);
                    Unit2x2(e.s);
                } else {
                    Copy2x2(e.m, e.r);
                    Unit2x2(e.s);
                }
            }
            if (!(p.flags & SCNE_PART_RELATIVE)) {
                e.m[0][2] = v.x;
                e.m[1][2] = v.y;
            }
            // A point is scaled first and rotated second, so the scale follows the part's own
            // axes.
            ScneTransformStack::Rotate(v.rotation);
            ScneTransformStack::Scale(v.scaleX, v.scaleY);
            float origin[2] = {0.0f, 0.0f};
            scneTransformPoint(origin, e);
            v.originX = origin[0];
            v.originY = origin[1];
            if (cell && cell->kind == 2 && (cell->shown || force)) {
                const float w = static_cast<float>(cell->width);
                const float h = static_cast<float>(cell->height);
                // The pivot becomes the point (0, 0) that rotation and scale leave in place: a 100
                // by 40 cell with pivot (50, 20) runs from (-50, -20) to (50, 20).
                const float corners[4][2] = {{0.0f - p.pivotX, 0.0f - p.pivotY},
                                             {w - p.pivotX, 0.0f - p.pivotY},
                                             {0.0f - p.pivotX, h - p.pivotY},
                                             {w - p.pivotX, h - p.pivotY}};
                q.drawAttributes = cell->drawAttributes;
                if (q.color != 0xFFFFFFFFu) {
                    for (uint32_t& vc : q.vertexColors) vc = scneModulate(vc, q.color);
                }
                for (int k = 0; k < 4; ++k) {
                    q.corners[k][0] = corners[k][0];
                    q.corners[k][1] = corners[k][1];
                    scneTransformPoint(q.corners[k], e);
                }
            } else {
                q.visible = 0;
            }
        }
        // Children are walked at any depth; past 32 levels the transform
        // stack skips the push.
        if (p.firstChild >= 0) {
            ScneTransformStack::Push();
            // The sibling is kept even if it is -1, because taking this entry off again is what
            // triggers the Pop for the level.
            resume.push_back(p.nextSibling);
            i = p.firstChild;
        } else {
            i = p.nextSibling;
        }
    }
    // A walk that the budget ended still pops what it pushed.
    if (m_VisitBudget <= 0 && ((i >= 0 && i < parts.GetCount()) || !resume.empty())) {
        static bool told = false;
        KoPrintWarningOnce(&told, "2D scene: the part links of a layer loop; each part is drawn once.");
    }
    for (size_t k = 0; k < resume.size(); ++k) ScneTransformStack::Pop();
}
