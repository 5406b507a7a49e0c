#pragma once

#include <cstddef>
#include <cstdint>

// 2D scene animation data: "DBLK" blocks of kind "SCNE" (layers of parts and
// cells, animations of tracks of key curves) and "TEXC" (textures and their
// UV cells), the reader over a block's payload (ScneStream) and the objects
// the readers fill. All numbers are little-endian. The objects use the
// process allocator and own copies of what they read, so a block may go
// once an object is built. A failed read leaves the counts read so far and
// default records after them; nothing is printed.

constexpr uint32_t SCNE_BLOCK_HEADER_SIZE = 16;
constexpr uint32_t SCNE_MAX_PAYLOAD = 0x1000000;
constexpr int32_t SCNE_DEFAULT_LENGTH = 300;

// Reader over one block in memory. Open bounds the payload by the block's
// readable size as well as by 16 MiB.
class ScneStream {
public:
    ScneStream() = default;
    ~ScneStream();
    ScneStream(const ScneStream&) = delete;
    ScneStream& operator=(const ScneStream&) = delete;

    // The block must begin "DBLK"; its payload size at most 0x1000000 and at
    // most blockSize - 16 (blockSize: readable bytes of the block, SIZE_MAX
    // when the caller does not know them).
    bool Open(const void* block, size_t blockSize = SIZE_MAX);
    // Copies the kind (at most four characters and a terminator).
    bool ReadKind(char* out) const;
    bool IsKind(const char* kind) const;

    // Each copies min(n x item size, left) bytes and is true only when all n
    // items were copied; a closed stream or one at its end copies nothing
    // (true only for n = 0).
    bool ReadBytes(void* out, size_t n);
    bool ReadU16(void* out, size_t n);
    bool ReadInt(void* out, size_t n);
    bool ReadFloat(void* out, size_t n);
    bool ReadU32(void* out, size_t n);
    bool ReadIntPair(void* out, size_t n);
    bool ReadFloatPair(void* out, size_t n);
    // Whole items copied.
    size_t ReadItems(void* out, size_t size, size_t count);
    // "S>", u16 length, text; length 0 stores nothing. *out gets a new[]
    // terminated copy.
    bool ReadString(char** out);

    // Bytes left; a list is allocated only when they can hold count records
    // of at least minBytes each.
    size_t Left() const { return m_Open && m_Position < m_Size ? m_Size - m_Position : 0; }
    bool CanHold(size_t count, size_t minBytes) const { return count <= Left() / (minBytes ? minBytes : 1); }

    bool IsOpen() const { return m_Open; }
    bool AtEnd() const { return m_Position >= m_Size; }
    size_t GetPosition() const { return m_Position; }
    size_t GetSize() const { return m_Size; }
    const uint8_t* GetData() const { return m_Data; }
    void Seek(size_t position) { m_Position = position < m_Size ? position : m_Size; }
    bool SetKind(const char* kind);
    uint32_t GetHeaderWord() const { return m_HeaderWord; }
    void SetHeaderWord(uint32_t word) { m_HeaderWord = word; }
    void Reset();
    // A zero-filled (or not) buffer of the stream's own, freed with it.
    bool Allocate(size_t size, bool zero);

private:
    char m_Name[5] = {};
    uint32_t m_HeaderWord = 0;
    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Position = 0;
    bool m_OwnsBuffer = false;
    bool m_Open = false;
};

struct ScneKey {
    int32_t value;  // float, int or colour bits by the curve's type
    int32_t kind;   // 1 linear, 2 step, 3 Hermite
    int32_t frame;
    float t0;
    float t1;
};

class ScneTexList;
struct ScnePattern {
    int32_t textureId;
    int32_t uvCellId;
};

// One key curve; the three value types share the layout.
class ScneCurveBase {
public:
    virtual ~ScneCurveBase();
    virtual bool Read(ScneStream& stream);
    void Clear();
    int32_t GetKeyCount() const { return m_Count; }
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop) { m_Loop = loop; }
    const ScneKey* GetKey(int32_t i) const { return i >= 0 && i < m_Count ? &m_Keys[i] : nullptr; }
    // Test and writer use: the keys as given.
    void SetKeys(const ScneKey* keys, int32_t count, bool loop);

protected:
    // The wrapped frame (looping) for an evaluation.
    float WrapFrame(float x) const;

    int32_t m_Count = 0;
    bool m_Loop = false;
    ScneKey* m_Keys = nullptr;
};

class ScneCurve : public ScneCurveBase {
public:
    bool Evaluate(float* out, float frame) const;
};
class ScneIntCurve : public ScneCurveBase {
public:
    bool Evaluate(int32_t* out, float frame) const;
    // The UV rectangle (4 floats) and texture index of the pattern entry the
    // curve names.
    bool EvaluatePattern(float* uv, int32_t* textureIndex, const ScneTexList* texList, const ScnePattern* patterns,
                         int32_t patternCount, float frame) const;
};
class ScneColorCurve : public ScneCurveBase {
public:
    bool Evaluate(uint32_t* out, float frame) const;
};

float scneHermite(float x, float span, float end, float start, float t0, float t1);
float scneLerp(float x, float span, float end, float start);
// Channel-wise floor(a x b / 255).
void scneModulateColor(uint32_t* out, uint32_t a, uint32_t b);
inline uint32_t scneModulate(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    scneModulateColor(&out, a, b);
    return out;
}

enum : int32_t {
    SCNE_PART_RELATIVE = 1,
    SCNE_PART_INHERIT_ROTATION = 2,
    SCNE_PART_INHERIT_SCALE = 4,
    SCNE_PART_INHERIT_COLOR = 8,
    SCNE_PART_INHERIT_VISIBILITY = 16,
};

struct ScnePart {
    int32_t id;
    float x, y;
    float scaleX, scaleY;
    float rotation;
    float pivotX, pivotY;
    int32_t flags;
    int32_t reserved[3];
    int32_t cellId;
    int32_t reserved2;
    int32_t firstChild;
    int32_t nextSibling;
    int32_t reserved3;
    bool Read(ScneStream& stream);
};

struct ScneCell {
    int32_t kind = 0;
    bool shown = false;
    int32_t width = 0, height = 0;
    int32_t textureIndex = 0;
    int32_t uvCellIndex = 0;
    int32_t drawAttributes = 0;
    uint32_t color = 0;
    uint32_t corners[4] = {};
    int32_t id = 0;
    char* text1 = nullptr;
    char* text2 = nullptr;
    int32_t patternCount = 0;
    ScnePattern* patterns = nullptr;

    ScneCell() = default;
    ~ScneCell();
    ScneCell(const ScneCell&) = delete;
    ScneCell& operator=(const ScneCell&) = delete;
    bool Read(ScneStream& stream);
    void SetText1(const char* text);
    void SetText2(const char* text);
};

class ScnePartList {
public:
    ~ScnePartList() { delete[] m_Parts; }
    bool Read(ScneStream& stream);
    int32_t GetCount() const { return m_Count; }
    const ScnePart* GetPart(int32_t i) const { return i >= 0 && i < m_Count ? &m_Parts[i] : nullptr; }
    int32_t FindById(int32_t id) const;

private:
    int32_t m_Count = 0;
    ScnePart* m_Parts = nullptr;
};

class ScneCellList {
public:
    ~ScneCellList() { delete[] m_Cells; }
    bool Read(ScneStream& stream);
    int32_t GetCount() const { return m_Count; }
    const ScneCell* GetCell(int32_t i) const { return i >= 0 && i < m_Count ? &m_Cells[i] : nullptr; }
    int32_t FindById(int32_t id) const;

private:
    int32_t m_Count = 0;
    ScneCell* m_Cells = nullptr;
};

struct ScneLayer {
    ScneCellList cells;
    ScnePartList parts;
    const ScnePartList& GetPartList() const { return parts; }
    const ScneCellList& GetCellList() const { return cells; }
    bool Read(ScneStream& stream);
};

enum ScneTrackCurve : int32_t {
    SCNE_CURVE_X,
    SCNE_CURVE_Y,
    SCNE_CURVE_ROTATION,
    SCNE_CURVE_SCALE_X,
    SCNE_CURVE_SCALE_Y,
    SCNE_CURVE_COLOR,
    SCNE_CURVE_HIDE,
    SCNE_CURVE_PATTERN,
    SCNE_CURVE_C0,
    SCNE_CURVE_C1,
    SCNE_CURVE_C2,
    SCNE_CURVE_C3,
    SCNE_CURVE_USER0,
    SCNE_CURVE_USER1,
    SCNE_CURVE_USER2,
    SCNE_CURVE_COUNT
};

struct ScneTrack {
    ScneCurve x, y, rotation, scaleX, scaleY;
    ScneColorCurve color;
    ScneIntCurve hide, pattern;
    ScneColorCurve corners[4];
    ScneIntCurve user[3];
    int32_t partId = 0;
    bool Read(ScneStream& stream);
    ScneCurveBase* Curve(int32_t which);
};

class ScneAnimation {
public:
    ~ScneAnimation() { delete[] m_Tracks; }
    bool Read(ScneStream& stream);
    int32_t GetLength() const { return m_Length == 0 ? SCNE_DEFAULT_LENGTH : m_Length; }
    int32_t GetStoredLength() const { return m_Length; }
    void SetLength(int32_t length) { m_Length = length; }
    int32_t GetTrackCount() const { return m_Count; }
    const ScneTrack* GetTrack(int32_t i) const { return i >= 0 && i < m_Count ? &m_Tracks[i] : nullptr; }
    const ScneTrack* FindTrack(int32_t partId) const;

private:
    int32_t m_Count = 0;
    int32_t m_Length = 0;
    ScneTrack* m_Tracks = nullptr;
};

class ScneScene {
public:
    ScneScene() = default;
    // Reads the block when it opens (blockSize: readable bytes).
    explicit ScneScene(const void* block, size_t blockSize = SIZE_MAX);
    virtual ~ScneScene();
    ScneScene(const ScneScene&) = delete;
    ScneScene& operator=(const ScneScene&) = delete;
    virtual bool Read(ScneStream& stream);
    void Clear();
    int32_t GetLayerCount() const { return m_LayerCount; }
    int32_t GetAnimationCount() const { return m_AnimationCount; }
    // The caller keeps i within the counts.
    const ScneLayer* GetLayer(int32_t i) const { return &m_Layers[i]; }
    const ScneAnimation* GetAnimation(int32_t i) const { return &m_Animations[i]; }
    // Null outside the counts.
    const ScneAnimation* FindAnimation(int32_t i) const {
        return i >= 0 && i < m_AnimationCount ? &m_Animations[i] : nullptr;
    }

private:
    int32_t m_LayerCount = 0;
    ScneLayer* m_Layers = nullptr;
    int32_t m_AnimationCount = 0;
    ScneAnimation* m_Animations = nullptr;
};

struct ScneUvCell {
    int32_t id;
    float uv[4];  // uA, vA, uB, vB
};

class ScneTexture {
public:
    ~ScneTexture();
    bool Read(ScneStream& stream);
    int32_t GetId() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    const char* GetName() const { return m_Name; }
    void SetName(const char* name);
    int32_t GetCellCount() const { return m_Count; }
    const float* GetCellUv(int32_t i) const { return i >= 0 && i < m_Count ? m_Cells[i].uv : nullptr; }
    const float* FindUvById(int32_t id) const;

private:
    int32_t m_Count = 0;
    int32_t m_Id = -1;
    char* m_Name = nullptr;
    ScneUvCell* m_Cells = nullptr;
};

class ScneTexList {
public:
    ScneTexList() = default;
    virtual ~ScneTexList();
    ScneTexList(const ScneTexList&) = delete;
    ScneTexList& operator=(const ScneTexList&) = delete;
    // Reads a "TEXC" block (blockSize: readable bytes).
    bool Load(const void* block, size_t blockSize = SIZE_MAX);
    virtual bool Read(ScneStream& stream);
    void Clear();
    int32_t GetCount() const { return m_Count; }
    const ScneTexture* GetTexture(int32_t i) const { return i >= 0 && i < m_Count ? &m_Textures[i] : nullptr; }
    int32_t IndexOfId(int32_t id) const;
    const ScneTexture* FindById(int32_t id) const { return GetTexture(IndexOfId(id)); }

private:
    int32_t m_Count = 0;
    ScneTexture* m_Textures = nullptr;
};
