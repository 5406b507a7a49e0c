#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/scn_base.h"

struct XggldModel;
struct XggldTexList;

// Data holders: each wraps one resource block that a bank or the game hands
// to the library. A block is {tag, word, payload offset from the block
// start, ...}; its payload is an "NLIF" chunk file, a DDS file or a "DDM "
// container. The bank finds the create function by the block's tag in the
// current loader registry, creates the holder with the block and calls its
// Load with the same block; a loaded holder changes its tag ("NXOB", "NXMO",
// "NXMC", "NXLD", "NXMT", "TEX "), by which nodes recognise it.
//
// Every reader is bounded by the block size it is given: the payload offset,
// the NL chunk walk and relocation, the "DDM " walk and every DDS level must
// lie inside the block, or the block is refused. NL payloads are relocated
// in place (the block must lie in the low region) and so load once.
//
// Main thread only; texture holders need a current GL context.

// Tags as big-endian numbers ("NLIF" is 0x4E4C4946).
constexpr uint32_t SCN_TAG_NLIF = 0x4E4C4946u;
constexpr uint32_t SCN_TAG_DDS = 0x44445320u;
constexpr uint32_t SCN_TAG_DDM = 0x44444D20u;
constexpr uint32_t SCN_TAG_GBIX = 0x47424958u;

class ScnDataHolder : public ScnBase {
public:
    ScnDataHolder();
    ~ScnDataHolder() override;
    // The loader tag of the holder's family.
    virtual uint32_t GetFamily() = 0;
    // 1 done, 0 failed.
    virtual int32_t Load(const void* block, size_t size) = 0;
    // The first word of the holder's data (0 without data).
    uint32_t GetItemCount() const;

protected:
    const void* m_Data = nullptr;
};

// --- NLIF family ---

// Creates the holder that the deciding chunk names: the only data chunk,
// else "NLOB" when present, else the last one. "NLOB" model, "NLMO",
// "NLMM", "NLMA" motion of kind 0, 1, 2, "NLMC" camera, "NLLI"/"NLML" light,
// "NLMT" material; anything else (or a block that does not hold together)
// null.
ScnDataHolder* scnCreateNlHolders(const void* block, size_t size);

class ScnModelHolder : public ScnDataHolder {
public:
    static constexpr uint16_t kFlagLoaded = 4;

    ScnModelHolder();
    ~ScnModelHolder() override;
    uint32_t GetFamily() override { return SCN_TAG_NLIF; }
    // 0 when loaded already or when the model or an array cannot be had.
    int32_t Load(const void* block, size_t size) override;
    // A model the game owns (left alone by the destructor).
    int32_t LoadFromModel(XggldModel* model, void* materialList, void* textureList);
    bool IsLoaded() const { return (m_Flags & kFlagLoaded) != 0; }

    int32_t m_External = 0;
    XggldModel* m_Model = nullptr;
    void* m_TextureList = nullptr;   // "NLTL"
    void* m_MaterialList = nullptr;  // "NLMT"
    void* m_NodeNames = nullptr;     // "NLNN"
    void* m_Object = nullptr;        // the raw "NLOB"
    void* m_Poses[3] = {};           // one pose record per node each
    float* m_NodeMatrices = nullptr;
    float* m_ModelMatrices[3] = {};  // one 4x4 per model matrix each
    uint32_t* m_NodeWords = nullptr;
    void* m_Copy = nullptr;  // the back end's copy of the model, when one was made
    // With a material list: the model's draw buffers built against it and
    // one word per material, shared by every node that attaches the holder.
    XggldModel* m_MaterialBuffers = nullptr;
    float* m_MaterialWeights = nullptr;

private:
    int32_t AllocateArrays();
};

class ScnMotionHolder : public ScnDataHolder {
public:
    explicit ScnMotionHolder(int32_t kind);
    uint32_t GetFamily() override { return SCN_TAG_NLIF; }
    int32_t Load(const void* block, size_t size) override;
    // The motion's frame count (its last frame); 0 without motion.
    float GetFrameCount() const;
    float GetFrameCount2() const { return GetFrameCount(); }
    float GetFrameCount3() const { return GetFrameCount(); }

    void* m_Motion = nullptr;
    int32_t m_Kind;  // 0 node, 1 material, 2 shape motion
};

class ScnCameraHolder : public ScnDataHolder {
public:
    ScnCameraHolder();
    ~ScnCameraHolder() override;
    uint32_t GetFamily() override { return SCN_TAG_NLIF; }
    // The first "NLCA" and the first "NLMC"; 0, with neither kept, when the
    // camera's parameters (unless its parameter word is null) or the
    // motion's channels and keys run outside their chunks.
    int32_t Load(const void* block, size_t size) override;
    // A camera of the game's: the motion and an owned copy of the header
    // {camera type, parameter pointer}, whose pointer still names the
    // game's parameters.
    void SetCamera(void* motion, const void* header);

    void* m_Motion = nullptr;  // "NLMC"
    void* m_Camera = nullptr;  // "NLCA" data or the owned block
    int32_t m_OwnsCamera = 0;
};

class ScnLightHolder : public ScnDataHolder {
public:
    ScnLightHolder();
    uint32_t GetFamily() override { return SCN_TAG_NLIF; }
    int32_t Load(const void* block, size_t size) override;

    void* m_Light = nullptr;   // "NLLI"
    void* m_Motion = nullptr;  // "NLML"
};

class ScnMaterialHolder : public ScnDataHolder {
public:
    ScnMaterialHolder();
    uint32_t GetFamily() override { return SCN_TAG_NLIF; }
    int32_t Load(const void* block, size_t size) override;

    void* m_MaterialList = nullptr;
    size_t m_MaterialListSize = 0;  // bytes from the list to the end of its chunk
};

// Draw buffers of a model built against a material list (morph mask 1023,
// client memory, no GL buffers of their own) and a zeroed word per
// material, both from the library heap. False, with nothing kept, when the
// memory cannot be had. The list must have passed xggldCheckMorphTargetSet
// with the model.
bool scnBuildMaterialBuffers(const XggldModel* model, const void* materialList, XggldModel** buffers, float** weights);
// Frees both. The buffers name no GL buffer of their own: their tables
// share the model's, so they are never released through the back end.
void scnFreeMaterialBuffers(XggldModel** buffers, float** weights);

// Registers the shader keys of the model under every pair of the library's
// draw-flag table: the largest count, -1 when none (or without a table or
// model).
int32_t scnCollectShaderKeys(const XggldModel* model);
// Unless a standard program is set, compiles the standard shader from the
// record published as "STD_SHADER_DATA_BUFF", if one is. 0, or the compile's
// negative result.
int32_t scnCompileStdShader();

// --- Textures ---

// Checks a DDS file of size bytes without GL: the header and every level
// the upload would read must fit. Returns the header's level count, 0 when
// it declares none, -1 when the file is refused; writes width and height.
int32_t scnCheckDds(const void* dds, size_t size, int32_t* width, int32_t* height);
// Walks the "DSCK" chunks of a "DDM " container of size bytes, calling the
// visitor with each DDS file (16 bytes into its chunk) and its index, for at
// most the container's texture count. Returns that count; -1 for another
// tag and -2 when a chunk runs past the container (after visiting the ones
// before it).
using ScnDdmVisit = void (*)(const uint8_t* dds, size_t ddsSize, int32_t index, void* user);
int32_t scnDdmWalk(const void* ddm, size_t size, ScnDdmVisit visit, void* user);
// Uploads a DDS file of size bytes into the bound GL_TEXTURE_2D and writes
// its width and height. Returns the header's level count (levels of S3TC
// data below 4 pixels are not uploaded; the maximum level is the last one
// uploaded), 0 when the header declares no level, -1 for a format outside
// the tables, a texture that is not 2D or data that do not fit.
int32_t scnUploadDds(const void* dds, size_t size, int32_t* width, int32_t* height);
// Filters after an upload: linear, trilinear with more than one level,
// anisotropy 1.
void scnSetTextureFilters(int32_t levels);
// The 16-bit count at offset 10 of a "PVMH" container, -1 for another tag.
int32_t scnPvmhTextureCount(const void* payload);
// Names a GL texture and uploads the DDS 16 bytes into the "DSCK" chunk of
// chunkSize bytes. 0 done, -1 when the upload failed.
int32_t scnLoadDsckTexture(uint32_t* name, const void* chunk, size_t chunkSize, int32_t* width, int32_t* height);

class ScnTextureHolder : public ScnDataHolder {
public:
    ScnTextureHolder();
    ~ScnTextureHolder() override;
    uint32_t GetFamily() override { return SCN_TAG_GBIX; }
    virtual int32_t GetWidth(int32_t index);
    virtual int32_t GetHeight(int32_t index);
    XggldTexList* GetTextureList() const { return m_List; }

protected:
    // A list of count entries with width and height arrays; false when the
    // memory cannot be had.
    bool MakeList(int32_t count, bool sizes);

    XggldTexList* m_List = nullptr;
    void* m_ListBuffer = nullptr;
    int32_t* m_Widths = nullptr;
    int32_t* m_Heights = nullptr;
};

class ScnDdsHolder : public ScnTextureHolder {
public:
    uint32_t GetFamily() override { return SCN_TAG_DDS; }
    int32_t Load(const void* block, size_t size) override;
    int32_t GetWidth(int32_t) override { return m_Width; }
    int32_t GetHeight(int32_t) override { return m_Height; }

    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

class ScnDdmHolder : public ScnTextureHolder {
public:
    uint32_t GetFamily() override { return SCN_TAG_DDM; }
    int32_t Load(const void* block, size_t size) override;
};

ScnDataHolder* scnCreateDdsHolder(const void* block, size_t size);
ScnDataHolder* scnCreateDdmHolder(const void* block, size_t size);
