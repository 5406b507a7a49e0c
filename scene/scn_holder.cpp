/*
 * Turns resource blocks in memory into typed holders that supply scene nodes with models, motions,
 * cameras, lights, materials and textures. A block's third word locates its payload; for NL files
 * the chunk tags then choose the holder class, and Load checks the data and records where it lies.
 * NL holders keep pointers into the block, so it must stay in place while they are used. Texture
 * holders upload their images during Load and need a current GL context. When a model or texture
 * Load fails halfway, whatever it has already allocated stays in the members for the destructor to
 * release.
 */
#include "scene/scn_holder.h"

#include <cstring>

#include "framework/ko_chunk.h"
#include "graphics/xg_chunk.h"
#include "graphics/xg_dds.h"
#include "graphics/xg_gl.h"
#include "graphics/xg_std_shader.h"
#include "graphics/xggld_shader.h"
#include "graphics/xgld_model_buffers.h"
#include "graphics/xgld_camera.h"
#include "graphics/xgld_light.h"
#include "graphics/xgld_model_check.h"
#include "graphics/xgld_model_data.h"
#include "graphics/xgld_morph.h"
#include "graphics/xgld_pose.h"
#include "graphics/xgld_view.h"
#include "scene/scn_registry.h"
#include "scene/scn_system.h"

namespace {

// Three 32-bit words. A payload offset below this would point back into the header.
constexpr size_t kBlockHeader = 12;
constexpr uint32_t kNlHeaderSize = 24;
constexpr size_t kMatrixBytes = 16 * sizeof(float);

// Compares exactly four bytes without a terminator, so the caller must know that four bytes are
// readable.
bool TagIs(const uint8_t* at, const char* tag4) { return std::memcmp(at, tag4, 4) == 0; }

// The payload of a resource block: its offset is the block's third word.
bool FindPayload(const void* block, size_t size, uint8_t** payload, size_t* payloadSize) {
    if (block == nullptr || size < kBlockHeader) return false;
    const uint32_t offset = KoChunkLoad32(static_cast<const uint8_t*>(block) + 8);
    // The offset counts from the block's start and must leave at least one byte. A 64-byte block
    // with offset 16 yields a 48-byte payload; offset 64 is refused.
    if (offset < kBlockHeader || offset >= size) return false;
    *payload = const_cast<uint8_t*>(static_cast<const uint8_t*>(block)) + offset;
    *payloadSize = size - offset;
    return true;
}

// The payload is located separately from the header, so its size is end - payload, not the length
// word of the chunk.
struct NlChunk {
    const uint8_t* header;
    uint8_t* payload;
    const uint8_t* end;  // first byte after the chunk
};

// Visits the data chunks of an NL file that passed the graphics library's
// check: from the data base up to the relocation chunk or "NEND", never
// past the file's size or chunk count. The visitor returns false to stop.
template <typename Visit>
void WalkNl(uint8_t* file, size_t size, Visit visit) {
    if (size < kNlHeaderSize || !TagIs(file, "NLIF")) return;
    const uint32_t count = KoChunkLoad32(file + 8);
    const uint32_t base = KoChunkLoad32(file + 12);
    const uint32_t relocation = KoChunkLoad32(file + 20);
    // Positions are 64-bit so that adding 32-bit words from the file cannot wrap around and pass
    // the range tests.
    uint64_t at = base;
    for (uint32_t n = 0; n < count && at + 16 <= size; ++n) {
        const uint8_t* header = file + at;
        if (at == relocation || TagIs(header, "NEND")) return;
        const uint64_t next = at + 8 + uint64_t(KoChunkLoad32(header + 4));
        // The payload word counts from the data base, while the length word counts from behind the
        // chunk's first 8 bytes. With base 32, a chunk at 32 with length 56 and payload word 16
        // has its payload at 48 and the next chunk at 96.
        const uint64_t payloadAt = uint64_t(base) + KoChunkLoad32(header + 8);
        // A chunk that leaves the file, or whose payload starts behind its end, ends the walk
        // silently; chunks visited before it still count.
        if (next > size || next <= at || payloadAt > next) return;
        if (!visit(NlChunk{header, file + payloadAt, file + next})) return;
        at = next;
    }
}

// Opens (checks and relocates once) the NL payload of a block.
bool OpenNl(const void* block, size_t size, uint8_t** file, size_t* fileSize) {
    if (!FindPayload(block, size, file, fileSize)) return false;
    return xgOpenNlFile(*file, *fileSize, nullptr, nullptr, nullptr) == XG_NL_OK;
}

// Stops at the first match. The end pointer is written only when a chunk is found, so callers test
// the result before they use it.
void* FirstOf(uint8_t* file, size_t size, const char* tag4, const uint8_t** end = nullptr) {
    void* found = nullptr;
    WalkNl(file, size, [&](const NlChunk& c) {
        if (!TagIs(c.header, tag4)) return true;
        found = c.payload;
        if (end != nullptr) *end = c.end;
        return false;
    });
    return found;
}

// Walks the whole file and lets each match replace the one before, so file order decides and the
// order of the tags does not.
void* LastOf(uint8_t* file, size_t size, const char* const* tags, int tagCount) {
    void* found = nullptr;
    WalkNl(file, size, [&](const NlChunk& c) {
        for (int i = 0; i < tagCount; ++i)
            if (TagIs(c.header, tags[i])) found = c.payload;
        return true;
    });
    return found;
}

// Every morph kind: the material list animates whatever its targets hold.
constexpr uint32_t kMaterialMask = 1023;

}  // namespace

bool scnBuildMaterialBuffers(const XggldModel* model, const void* materialList, XggldModel** buffers, float** weights) {
    *buffers = nullptr;
    *weights = nullptr;
    const auto* set = static_cast<const XggldMorphTargetSet*>(materialList);
    if (model == nullptr || set == nullptr) return false;
    // This call supplies the byte size of the buffers; the build into the allocated memory follows
    // below with the same model, list and mask, which must agree for the size to fit.
    const uint32_t size = xggldModelBuildBuffersInPlace(model, set, kMaterialMask);
    // At least one weight is allocated, so an empty list still yields a valid array and does not
    // look like a failed allocation.
    const uint32_t count = set->count > 0 ? set->count : 1;
    auto* made = size != 0 ? static_cast<XggldModel*>(scnHeapAlloc(size, 0)) : nullptr;
    auto* words = static_cast<float*>(scnHeapAlloc(sizeof(float) * count, 0));
    // If only one allocation succeeded, it is given back here. The caller's pointers were cleared
    // at the start and stay null.
    if (made == nullptr || words == nullptr) {
        scnFreeMaterialBuffers(&made, &words);
        return false;
    }
    // All weights start at zero until something writes them.
    std::memset(words, 0, sizeof(float) * count);
    xggldModelBuildBuffers(made, model, set, kMaterialMask);
    *buffers = made;
    *weights = words;
    return true;
}

// Accepts null entries and clears both pointers, so it can run after a partial build and again
// later without a double free.
void scnFreeMaterialBuffers(XggldModel** buffers, float** weights) {
    if (*buffers != nullptr) scnHeapFree(*buffers, 0);
    if (*weights != nullptr) scnHeapFree(*weights, 0);
    *buffers = nullptr;
    *weights = nullptr;
}

int32_t scnCollectShaderKeys(const XggldModel* model) {
    const XgShaderFlagPair* table = scnGetShaderFlagTable();
    if (table == nullptr || model == nullptr) return -1;
    int32_t best = -1;
    // The table ends at a row with both words all ones; a row with only one such word is still
    // processed.
    for (; !(table->flagsA == 0xFFFFFFFFu && table->flagsB == 0xFFFFFFFFu); ++table) {
        const int32_t count = xggldModelCollectShaderKeys(model, table->flagsA, table->flagsB);
        if (count > best) best = count;
    }
    // The result is the largest count over the rows, not their sum: counts of 0, 3 and 2 give 3.
    // If no row gives a positive count the result is -1.
    return best > 0 ? best : -1;
}

int32_t scnCompileStdShader() {
    // An existing program makes this a no-op, so each model load can call it.
    if (scnGetStdShaderProgram() != nullptr) return 0;
    const auto* data = static_cast<const XgStdShaderData*>(scnRegistryFindByName("STD_SHADER_DATA_BUFF"));
    // Unregistered shader data is not an error here; only a failed compilation returns a negative
    // value.
    if (data == nullptr) return 0;
    const int32_t result = xggldCompileShaders(data->buffer, data->vertexSource, data->vertexLength,
                                               data->fragmentSource, data->fragmentLength);
    return result < 0 ? result : 0;
}

// The starting tag; a successful Load of the holders below replaces it with the tag of its kind.
ScnDataHolder::ScnDataHolder() { SetTag("SPEB"); }
ScnDataHolder::~ScnDataHolder() = default;

// Reads the first word of whatever m_Data points to, so the meaning of the number depends on the
// holder class.
uint32_t ScnDataHolder::GetItemCount() const { return m_Data != nullptr ? KoChunkLoad32(m_Data) : 0; }

// --- Choice ---

ScnDataHolder* scnCreateNlHolders(const void* block, size_t size) {
    uint8_t* file = nullptr;
    size_t fileSize = 0;
    if (!FindPayload(block, size, &file, &fileSize)) return nullptr;
    if (fileSize < 4 || !TagIs(file, "NLIF")) return nullptr;
    // Only checks the file. The holder returned is still empty and belongs to the caller, who must
    // call Load with the block to open the file and fill it.
    if (xgCheckNlFile(file, fileSize) != XG_NL_OK) return nullptr;
    int32_t count = 0;
    const uint8_t* last = nullptr;
    const uint8_t* object = nullptr;
    WalkNl(file, fileSize, [&](const NlChunk& c) {
        ++count;
        last = c.header;
        if (object == nullptr && TagIs(c.header, "NLOB")) object = c.header;
        return true;
    });
    if (count == 0) return nullptr;
    // An object chunk wins wherever it stands; otherwise the last chunk decides. NLTL, NLOB, NLMT
    // gives a model holder, and NLCA followed by NLMC gives a camera holder.
    const uint8_t* decider = count == 1 ? last : (object != nullptr ? object : last);
    if (TagIs(decider, "NLOB")) return new ScnModelHolder;
    if (TagIs(decider, "NLMO")) return new ScnMotionHolder(0);
    if (TagIs(decider, "NLMM")) return new ScnMotionHolder(1);
    if (TagIs(decider, "NLMA")) return new ScnMotionHolder(2);
    if (TagIs(decider, "NLMC")) return new ScnCameraHolder;
    if (TagIs(decider, "NLLI") || TagIs(decider, "NLML")) return new ScnLightHolder;
    if (TagIs(decider, "NLMT")) return new ScnMaterialHolder;
    return nullptr;
}

// --- Model ---

ScnModelHolder::ScnModelHolder() = default;

ScnModelHolder::~ScnModelHolder() {
    // A model handed in by LoadFromModel stays the caller's, so its buffers are not released here.
    // The material buffers and work arrays below are the holder's own in either case.
    if (!m_External) {
        if (m_Copy != nullptr) {
            // Release the buffers while the copy still exists, then free its memory. m_Model
            // points to this same copy, hence the else: a second release would hit freed memory.
            xggldModelReleaseBuffers(static_cast<XggldModel*>(m_Copy));
            scnHeapFree(m_Copy, 0);
        } else if (m_Model != nullptr) {
            // A model drawn in place lies inside the resource block, so only its buffers are
            // released and its memory is left alone.
            xggldModelReleaseBuffers(m_Model);
        }
    }
    scnFreeMaterialBuffers(&m_MaterialBuffers, &m_MaterialWeights);
    for (void*& pose : m_Poses) {
        if (pose != nullptr) scnHeapFree(pose, 0);
    }
    for (float*& matrices : m_ModelMatrices) {
        if (matrices != nullptr) scnHeapFree(matrices, 0);
    }
    if (m_NodeMatrices != nullptr) scnHeapFree(m_NodeMatrices, 0);
    if (m_NodeWords != nullptr) scnHeapFree(m_NodeWords, 0);
}

// Sizes the per-model work arrays from the model's matrix and node counts. A failed allocation
// does not stop the others; the destructor frees those that succeeded.
int32_t ScnModelHolder::AllocateArrays() {
    const uint32_t matrices = m_Model->matrixCount;
    const uint32_t nodes = m_Model->nodeCount;
    bool ok = true;
    for (float*& array : m_ModelMatrices) {
        // A count of zero leaves the arrays null and is not a failure, unlike a null returned for
        // a real request.
        if (matrices == 0) break;
        array = static_cast<float*>(scnHeapAlloc(matrices * kMatrixBytes, 0));
        ok = ok && array != nullptr;
    }
    if (nodes != 0) {
        m_NodeWords = static_cast<uint32_t*>(scnHeapAlloc(nodes * sizeof(uint32_t), 0));
        ok = ok && m_NodeWords != nullptr;
        for (void*& pose : m_Poses) {
            // One pose entry per node in each pose array. The node matrices below take 64 bytes
            // per node, so 10 nodes need 640 bytes.
            pose = scnHeapAlloc(nodes * sizeof(XggldPoseEntry), 0);
            ok = ok && pose != nullptr;
        }
        m_NodeMatrices = static_cast<float*>(scnHeapAlloc(nodes * kMatrixBytes, 0));
        ok = ok && m_NodeMatrices != nullptr;
    }
    // A model without its work arrays cannot be posed: refused rather than
    // handed to nodes that would write through null arrays.
    return ok ? 1 : 0;
}

int32_t ScnModelHolder::Load(const void* block, size_t size) {
    // A second load would overwrite the pointers to the first one's allocations, so it is refused.
    if (IsLoaded()) return 0;
    uint8_t* file = nullptr;
    size_t fileSize = 0;
    if (!OpenNl(block, size, &file, &fileSize)) return 0;
    const uint8_t* objectEnd = nullptr;
    void* object = FirstOf(file, fileSize, "NLOB", &objectEnd);
    if (object == nullptr) return 0;
    const uint8_t* listEnd = nullptr;
    // Texture list, material list and node names are optional and stay null when absent; only the
    // object chunk is required.
    m_TextureList = FirstOf(file, fileSize, "NLTL");
    m_MaterialList = FirstOf(file, fileSize, "NLMT", &listEnd);
    m_NodeNames = FirstOf(file, fileSize, "NLNN");
    auto* model = static_cast<XggldModel*>(object);
    // The model's counts and offsets are checked against the end of its own chunk before any code
    // below follows them.
    if (xggldCheckModelData(model, size_t(objectEnd - static_cast<uint8_t*>(object))) != XGGLD_CHECK_OK) return 0;
    m_Object = object;
    m_Data = object;
    if (m_MaterialList != nullptr) {
        // The list must fit the model before buffers are built against it.
        const auto* set = static_cast<const XggldMorphTargetSet*>(m_MaterialList);
        if (xggldCheckMorphTargetSet(set, size_t(listEnd - static_cast<uint8_t*>(m_MaterialList)), model) != 0) {
            return 0;
        }
        // The model is drawn in place; nodes that play a material motion
        // draw the buffers built against the list instead.
        xggldModelCollectShaderKeys(model, 0x10000, 0);
        // Must come before the material buffers, which are built from the model returned here.
        m_Model = xggldModelCreateBuffers(model, 0);
        if (!scnBuildMaterialBuffers(m_Model, m_MaterialList, &m_MaterialBuffers, &m_MaterialWeights)) return 0;
    } else {
        // Without a material list the holder draws a private copy. A size of zero counts as
        // failure, and m_Object keeps pointing at the source model in the block.
        const uint32_t bytes = xggldModelDrawCopySize(model, 0);
        m_Copy = bytes != 0 ? scnHeapAlloc(bytes, 0) : nullptr;
        if (m_Copy == nullptr) return 0;
        xggldModelDrawCopy(m_Copy, model, 0);
        m_Model = static_cast<XggldModel*>(m_Copy);
        xggldModelCollectShaderKeys(m_Model, 0x10000, 0);
    }
    // The results of this call and the next are not used, so a model still loads when no shader
    // key was collected or the compilation failed.
    scnCollectShaderKeys(m_Model);
    scnCompileStdShader();
    if (!AllocateArrays()) return 0;
    // Set last, so a load that returned early is not marked as loaded.
    m_Flags |= kFlagLoaded;
    SetTag("NXOB");
    return 1;
}

int32_t ScnModelHolder::LoadFromModel(XggldModel* model, void* materialList, void* textureList) {
    if (IsLoaded() || model == nullptr) return 0;
    // Set before the first step that can fail, so the destructor leaves the caller's model alone
    // even after a failed load.
    m_External = 1;
    m_Model = model;
    m_Object = model;
    m_Data = model;
    m_MaterialList = materialList;
    m_TextureList = textureList;
    if (materialList != nullptr) {
        if (!scnBuildMaterialBuffers(model, materialList, &m_MaterialBuffers, &m_MaterialWeights)) return 0;
        // The keys are collected for the material buffers only; the caller's own model is not
        // touched here.
        xggldModelCollectShaderKeys(m_MaterialBuffers, 0, 0);
    }
    if (!AllocateArrays()) return 0;
    m_Flags |= kFlagLoaded;
    SetTag("NXOB");
    return 1;
}

// --- Motion, camera, light, material ---

ScnMotionHolder::ScnMotionHolder(int32_t kind) : m_Kind(kind) {}

int32_t ScnMotionHolder::Load(const void* block, size_t size) {
    uint8_t* file = nullptr;
    size_t fileSize = 0;
    if (!OpenNl(block, size, &file, &fileSize)) return 0;
    static const char* const kAny[] = {"NLMA", "NLMC", "NLMM", "NLMO"};
    static const char* const kMaterial[] = {"NLMM"};
    // Kind 0 takes the last motion of any type, kind 1 the last NLMM, and other kinds the first
    // NLMA. In a file with NLMM then NLMO, kind 0 picks the NLMO and kind 1 the NLMM.
    if (m_Kind == 0)
        m_Motion = LastOf(file, fileSize, kAny, 4);
    else if (m_Kind == 1)
        m_Motion = LastOf(file, fileSize, kMaterial, 1);
    else
        m_Motion = FirstOf(file, fileSize, "NLMA");
    if (m_Motion == nullptr) return 0;
    m_Data = m_Motion;
    SetTag("NXMO");
    return 1;
}

float ScnMotionHolder::GetFrameCount() const {
    // Returns the motion's last value as stored, without adding one, and 0 when no motion is
    // loaded.
    return m_Motion != nullptr ? static_cast<const XggldMotionData*>(m_Motion)->last : 0.0f;
}

ScnCameraHolder::ScnCameraHolder() = default;

ScnCameraHolder::~ScnCameraHolder() {
    // Only a header copied by SetCamera is owned; a camera found by Load lies in the resource
    // block and must not be freed.
    if (m_OwnsCamera && m_Camera != nullptr) scnHeapFree(m_Camera, 0);
}

int32_t ScnCameraHolder::Load(const void* block, size_t size) {
    uint8_t* file = nullptr;
    size_t fileSize = 0;
    if (!OpenNl(block, size, &file, &fileSize)) return 0;
    void* camera = nullptr;
    void* motion = nullptr;
    const uint8_t* cameraEnd = nullptr;
    const uint8_t* motionEnd = nullptr;
    // Both come before the search stops at "NLMC".
    WalkNl(file, fileSize, [&](const NlChunk& c) {
        // The first NLCA counts, and one that follows the NLMC is never reached.
        if (TagIs(c.header, "NLCA") && camera == nullptr) {
            camera = c.payload;
            cameraEnd = c.end;
        }
        if (TagIs(c.header, "NLMC")) {
            motion = c.payload;
            motionEnd = c.end;
            return false;
        }
        return true;
    });
    // Camera nodes copy the parameters at attach and evaluate the motion at
    // every apply: parameters, channels and keys must lie inside their chunks.
    // A camera whose parameter word is null is kept without parameters (its
    // nodes play only the motion); its header must still fit.
    const auto* chunk = static_cast<const XggldCameraChunk*>(camera);
    // Alignment and size are tested before the parameter word is read, because reading it already
    // needs a complete header.
    const bool headerFits = chunk != nullptr && reinterpret_cast<uintptr_t>(chunk) % 4 == 0 &&
                            size_t(cameraEnd - static_cast<const uint8_t*>(camera)) >= sizeof *chunk;
    const bool bare = headerFits && !chunk->params;
    // A bare camera is passed as null so that only its motion is checked; a header that does not
    // fit goes in unchanged and is left to the check.
    if (!xggldCameraCheckData(bare ? nullptr : chunk, cameraEnd, static_cast<const XggldCameraMotion*>(motion),
                              motionEnd)) {
        return 0;
    }
    // The members change only after the check has passed, so a refused file leaves the previous
    // camera and motion in place.
    m_Camera = camera;
    m_Motion = motion;
    m_Data = m_Camera;
    SetTag("NXMC");
    return 1;
}

void ScnCameraHolder::SetCamera(void* motion, const void* header) {
    // The laid-out camera header: type code and a 32-bit parameter word.
    struct Header {
        uint32_t type;
        uint32_t params;
    };
    // The motion is kept as a pointer and not owned, so it must outlive its use by the nodes. Only
    // the header is copied.
    m_Motion = motion;
    if (m_OwnsCamera && m_Camera != nullptr) scnHeapFree(m_Camera, 0);
    m_Camera = nullptr;
    m_OwnsCamera = 0;
    // A null header is allowed and leaves the holder with a motion but no camera.
    if (header == nullptr) return;
    m_Camera = scnHeapAlloc(sizeof(Header), 0);
    if (m_Camera == nullptr) return;
    // Copies the two words only; the data behind the parameter word is shared with the original
    // and has to stay valid.
    std::memcpy(m_Camera, header, sizeof(Header));
    m_OwnsCamera = 1;
}

ScnLightHolder::ScnLightHolder() = default;

int32_t ScnLightHolder::Load(const void* block, size_t size) {
    uint8_t* file = nullptr;
    size_t fileSize = 0;
    if (!OpenNl(block, size, &file, &fileSize)) return 0;
    const uint8_t* lightEnd = nullptr;
    const uint8_t* motionEnd = nullptr;
    WalkNl(file, fileSize, [&](const NlChunk& c) {
        // The first light counts, and the walk ends at the first NLML, so a light must come before
        // its motion to be found.
        if (TagIs(c.header, "NLLI") && m_Light == nullptr) {
            m_Light = c.payload;
            lightEnd = c.end;
        }
        if (TagIs(c.header, "NLML")) {
            m_Motion = c.payload;
            motionEnd = c.end;
            return false;
        }
        return true;
    });
    // Light nodes evaluate both at every apply: parameters, channels and
    // keys must lie inside their chunks.
    if (!xggldLightCheckData(static_cast<const XggldLightBlock*>(m_Light), lightEnd,
                             static_cast<const XggldMotionHeader*>(m_Motion), motionEnd)) {
        // The walk stored its finds straight into the members, so both are cleared on failure;
        // otherwise nodes could evaluate data that did not pass the check.
        m_Light = nullptr;
        m_Motion = nullptr;
        return 0;
    }
    m_Data = m_Light;
    SetTag("NXLD");
    return 1;
}

ScnMaterialHolder::ScnMaterialHolder() = default;

int32_t ScnMaterialHolder::Load(const void* block, size_t size) {
    uint8_t* file = nullptr;
    size_t fileSize = 0;
    if (!OpenNl(block, size, &file, &fileSize)) return 0;
    // The last list, with its extent for the check against a node's model.
    WalkNl(file, fileSize, [&](const NlChunk& c) {
        if (TagIs(c.header, "NLMT")) {
            m_MaterialList = c.payload;
            m_MaterialListSize = size_t(c.end - c.payload);
        }
        return true;
    });
    // A file without an NLMT chunk still loads, with a null list and null data, so users must test
    // the pointer.
    m_Data = m_MaterialList;
    SetTag("NXMT");
    return 1;
}

// --- Textures ---

int32_t scnCheckDds(const void* dds, size_t size, int32_t* width, int32_t* height) {
    if (dds == nullptr || size < XG_DDS_HEADER_SIZE) return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(dds);
    const uint32_t flags = KoChunkLoad32(bytes + 8);
    // Without the mip count flag the file has one level, whatever the count word holds.
    const int32_t levels = (flags & XG_DDS_FLAG_MIPCOUNT) ? int32_t(KoChunkLoad32(bytes + 28)) : 1;
    XgDdsInfo info;
    if (!xgParseDdsHeader(dds, &info, size) || info.kind != XG_DDS_2D) return -1;
    // Every level the upload walks must lie inside the file.
    const uint64_t needed = xgDdsGetUploadSize(dds, size);
    if (needed == 0 || needed > size) return -1;
    if (width != nullptr) *width = info.width;
    if (height != nullptr) *height = info.height;
    // A flagged count of zero or below returns 0, which callers can tell from the -1 of an
    // unusable file. Width and height are already written by then.
    return levels <= 0 ? 0 : levels;
}

int32_t scnDdmWalk(const void* container, size_t size, ScnDdmVisit visit, void* user) {
    const uint8_t* ddm = static_cast<const uint8_t*>(container);
    // Twelve bytes are needed because the count is read from bytes 10 and 11.
    if (ddm == nullptr || size < 12 || !TagIs(ddm, "DDM ")) return -1;
    // Little-endian 16-bit count: bytes 3 and 1 give 3 + 256 = 259.
    const int32_t count = ddm[10] | ddm[11] << 8;
    uint64_t at = 8 + uint64_t(KoChunkLoad32(ddm + 4));
    int32_t index = 0;
    // Ends at the declared count or at the end of the data, so an index passed to the visitor is
    // always below the count.
    while (index < count && at + 8 <= size) {
        const uint8_t* chunk = ddm + at;
        const uint64_t end = at + 8 + uint64_t(KoChunkLoad32(chunk + 4));
        // Chunks before this one have already been visited. A caller that wants all or nothing has
        // to walk once without a visitor first.
        if (end > size) return -2;
        if (TagIs(chunk, "DSCK")) {
            // The image starts 16 bytes into the chunk. A DSCK too short for that is not visited
            // but still uses up an index, so later textures keep their places.
            if (end >= at + 16 && visit != nullptr) visit(chunk + 16, size_t(end - at - 16), index, user);
            ++index;
        }
        at = end;
    }
    // This is the declared count, which can be higher than the number of chunks visited when the
    // data ends early.
    return count;
}

int32_t scnUploadDds(const void* dds, size_t size, int32_t* width, int32_t* height) {
    const int32_t levels = scnCheckDds(dds, size, width, height);
    // Returns 0 or -1 before any GL call. On success the image goes to the texture the caller has
    // bound to GL_TEXTURE_2D.
    if (levels <= 0) return levels;
    // Rows of the small levels are packed tightly.
    GLint unpack = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    // With an alignment of 4, GL would expect a 3-byte row to take 4 bytes and read the following
    // rows from the wrong place. The previous value is restored even when the upload fails.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int32_t uploaded = xgDdsUploadLevels(dds, 0, size);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    if (uploaded < 0) return -1;
    // Leave GL as the next draw expects it.
    if (glUseProgramObjectARB != nullptr) glUseProgramObjectARB(0);
    glDisable(GL_VERTEX_PROGRAM_ARB);
    glDisable(GL_FRAGMENT_PROGRAM_ARB);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_POLYGON);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    return levels;
}

void scnSetTextureFilters(int32_t levels) {
    // A mipmap filter on a texture with a single level would make it incomplete in GL, so that
    // case uses plain linear. The settings apply to the texture currently bound.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
}

int32_t scnPvmhTextureCount(const void* payload) {
    const uint8_t* bytes = static_cast<const uint8_t*>(payload);
    // No size is passed in, so the caller must guarantee at least 12 readable bytes.
    if (!TagIs(bytes, "PVMH")) return -1;
    return bytes[10] | bytes[11] << 8;
}

int32_t scnLoadDsckTexture(uint32_t* name, const void* chunk, size_t chunkSize, int32_t* width, int32_t* height) {
    // Too short to hold an image behind the 16 leading bytes; the caller's name is left unwritten.
    if (chunkSize <= 16) return -1;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    *name = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    const int32_t levels = scnUploadDds(static_cast<const uint8_t*>(chunk) + 16, chunkSize - 16, width, height);
    // The texture name has already been handed out at this point, so the caller has to delete it
    // on failure too.
    if (levels <= 0) return -1;
    scnSetTextureFilters(levels);
    return 0;
}

ScnTextureHolder::ScnTextureHolder() = default;

ScnTextureHolder::~ScnTextureHolder() {
    // The names are read from the list, so the textures go first and the buffer that holds the
    // list is freed afterwards.
    if (m_List != nullptr) {
        for (int32_t i = 0; i < m_List->count; ++i) {
            GLuint name = m_List->Entries()[i].name;
            if (name != 0) glDeleteTextures(1, &name);
        }
    }
    if (m_ListBuffer != nullptr) scnHeapFree(m_ListBuffer, 0);
    if (m_Widths != nullptr) scnHeapFree(m_Widths, 0);
    if (m_Heights != nullptr) scnHeapFree(m_Heights, 0);
}

int32_t ScnTextureHolder::GetWidth(int32_t index) {
    // Answers 0 for an index outside the list and for a list made without size arrays.
    return m_Widths != nullptr && m_List != nullptr && index >= 0 && index < m_List->count ? m_Widths[index] : 0;
}

int32_t ScnTextureHolder::GetHeight(int32_t index) {
    return m_Heights != nullptr && m_List != nullptr && index >= 0 && index < m_List->count ? m_Heights[index] : 0;
}

bool ScnTextureHolder::MakeList(int32_t count, bool sizes) {
    m_ListBuffer = scnHeapAlloc(xggldTexListSize(count), 0);
    if (m_ListBuffer == nullptr) return false;
    xggldTexListInit(&m_List, count, m_ListBuffer);
    // Returns before a zero-byte allocation, whose null result could be mistaken for a failure.
    if (!sizes || count == 0) return true;
    m_Widths = static_cast<int32_t*>(scnHeapAlloc(count * sizeof(int32_t), 0));
    m_Heights = static_cast<int32_t*>(scnHeapAlloc(count * sizeof(int32_t), 0));
    if (m_Widths == nullptr || m_Heights == nullptr) return false;
    // Entries that no upload fills read as size 0.
    std::memset(m_Widths, 0, count * sizeof(int32_t));
    std::memset(m_Heights, 0, count * sizeof(int32_t));
    return true;
}

int32_t ScnDdsHolder::Load(const void* block, size_t size) {
    uint8_t* dds = nullptr;
    size_t ddsSize = 0;
    // A holder loads once; a second load would lose the first list and its texture name.
    if (m_List != nullptr || !FindPayload(block, size, &dds, &ddsSize)) return 0;
    if (!MakeList(1, false)) return 0;
    m_Data = dds;
    GLuint name = 0;
    glGenTextures(1, &name);
    // Stored before the upload, so the destructor deletes the texture even when the upload fails.
    m_List->Entries()[0].name = name;
    glBindTexture(GL_TEXTURE_2D, name);
    const int32_t levels = scnUploadDds(dds, ddsSize, &m_Width, &m_Height);
    if (levels <= 0) return 0;
    scnSetTextureFilters(levels);
    SetTag("TEX ");
    return 1;
}

int32_t ScnDdmHolder::Load(const void* block, size_t size) {
    uint8_t* ddm = nullptr;
    size_t ddmSize = 0;
    if (m_List != nullptr || !FindPayload(block, size, &ddm, &ddmSize)) return 0;
    // The first walk has no visitor and only validates and counts; both error codes, -1 and -2,
    // end the load before any texture exists.
    const int32_t count = scnDdmWalk(ddm, ddmSize, nullptr, nullptr);
    if (count < 0) return 0;
    if (!MakeList(count, true)) return 0;
    m_Data = ddm;
    // The walk takes a plain function pointer, so the lambda captures nothing and gets the holder
    // through the user argument.
    auto upload = [](const uint8_t* dds, size_t ddsSize, int32_t index, void* user) {
        auto* self = static_cast<ScnDdmHolder*>(user);
        GLuint name = 0;
        glGenTextures(1, &name);
        self->m_List->Entries()[index].name = name;
        glBindTexture(GL_TEXTURE_2D, name);
        const int32_t levels = scnUploadDds(dds, ddsSize, &self->m_Widths[index], &self->m_Heights[index]);
        // One bad image does not fail the container: its name stays in the list at its index, and
        // the remaining textures are still uploaded.
        if (levels > 0) scnSetTextureFilters(levels);
    };
    // Counted first, so a container that runs past its block uploads nothing.
    scnDdmWalk(ddm, ddmSize, upload, this);
    SetTag("TEX ");
    return 1;
}

// The block is not examined here or in the next function; a wrong payload shows up only when the
// caller runs Load on the new holder.
ScnDataHolder* scnCreateDdsHolder(const void*, size_t) { return new ScnDdsHolder; }
ScnDataHolder* scnCreateDdmHolder(const void*, size_t) { return new ScnDdmHolder; }
