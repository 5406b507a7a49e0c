#pragma once

#include <cstdint>

#include "media/ml_sfd.h"
#include "platform/sfd_movie.h"

class ArAfsPartition;
class KoFileDevice;
class KoHeap;
class XgEnv;
class XgTextureSurface;

// The movie player: a list of movie files, the header analysis of the first,
// a playback handle of the movie middleware (platform/sfd_movie.h) with work
// memory from the player's own registry, and every decoded frame uploaded
// into GL textures (three one-component planes, or one RGBA texture).
//
// MlSfdPlayer derives from the drawable part MlSfdDraw and the work registry
// MlSfdWork, which share the control part MlSfdControl (a movie object of
// the movie system, media/ml_sfd.h). Main thread only.

// Status bits of the control part.
constexpr uint32_t MLSFD_CTRL_PENDING = 0x80000000u;  // analysis pending, then waiting for the first frame
constexpr uint32_t MLSFD_CTRL_FRAME = 0x20000000u;    // first frame available
constexpr uint32_t MLSFD_CTRL_STARTED = 0x10000000u;
constexpr uint32_t MLSFD_CTRL_PLAYEND = 0x08000000u;
constexpr uint32_t MLSFD_CTRL_LOOP = 0x00004000u;
constexpr uint32_t MLSFD_CTRL_MULTICHANNEL = 0x00000800u;

// Kit playback status.
constexpr int32_t MLSFD_STAT_STOP = SFD_STAT_STOP;
constexpr int32_t MLSFD_STAT_PREP = SFD_STAT_PREP;
constexpr int32_t MLSFD_STAT_PLAYING = SFD_STAT_PLAYING;
constexpr int32_t MLSFD_STAT_PLAYEND = SFD_STAT_PLAYEND;
constexpr int32_t MLSFD_STAT_ERROR = SFD_STAT_ERROR;

// The start record: seven words, then {file type, width, height}, used only
// when the player has no analysis (zero: not given).
struct MlSfdStartParam {
    int32_t maxBitRate;
    int32_t framePool;
    int32_t maxStreams;
    int32_t compoMode;     // 17 opaque, 33 alpha full, 49 alpha luminous, ...
    int32_t bufferFormat;  // 3: YCC 4:2:0 planes
    int32_t soundType;     // 0 ADX; 1 AHX, 2 DOLBY, 3 MULTI are not supported
    int32_t reserved;
    int32_t fileType;
    int32_t width;
    int32_t height;
};

// Analysis of the first file's header (its first 20,480 bytes).
class MlSfdAnalyze : public KoObject {
public:
    static constexpr uint32_t kReading = 0x80000000u;
    static constexpr uint32_t kBufferReady = 0x20000000u;
    static constexpr uint32_t kAnalysed = 0x08000000u;
    static constexpr uint32_t kDataPresent = 0x00000002u;
    static constexpr uint32_t kBufferOwned = 0x00000001u;
    static constexpr int32_t kHeaderSize = SFD_ANALYSIS_BYTES;

    // Mode 0 (directory, name), 1 (partition, file id), 2 (data, size: at
    // least kHeaderSize bytes, else the analyser is failed).
    MlSfdAnalyze(int32_t mode, const char* directory, const char* name, ArAfsPartition* partition, int32_t fileId,
                 const void* data, int32_t size, const char* keyCode);
    ~MlSfdAnalyze() override;

    // The header buffer: owned (KoHeapAllocAlign 20,480 at 64), from a heap
    // (owned by it), or the caller's (null: the default). 0 on failure.
    int32_t SetBuffer(KoHeap* heap, void* buffer);
    // Starts reading (modes 0 and 1) or analyses at once (mode 2).
    int32_t Start();
    // Polls the read and analyses the data once present.
    void Step();
    bool IsFailed() const { return (GetStatus() & MLSFD_STATUS_FAILED) != 0; }
    bool IsAnalysed() const { return (GetStatus() & kAnalysed) != 0; }
    // The result once analysed, else null.
    const SfdHdrInf* GetResult() const { return IsAnalysed() ? &m_Result : nullptr; }
    const char* GetName() const { return m_Name ? m_Name : ""; }

private:
    bool StartRead();
    void FreeBuffer();

    int32_t m_Mode;
    char* m_Directory = nullptr;
    char* m_Name = nullptr;
    ArAfsPartition* m_Partition;
    int32_t m_FileId;
    const void* m_Data;
    int32_t m_DataSize;
    KoFileDevice* m_Reader = nullptr;
    uint8_t* m_Buffer = nullptr;
    int32_t m_BufferSize = 0;
    KoHeap* m_Heap = nullptr;
    const char* m_KeyCode;
    bool m_RetryReported = false;
    bool m_OpenReported = false;
    SfdHdrInf m_Result{};
};

class MlSfdControl : public MlSfdBase {
public:
    struct FileEntry {
        int32_t mode;  // 0 file, 1 AFS, 2 memory
        char* directory;
        char* name;
        char* fullPath;
        ArAfsPartition* partition;
        int32_t fileId;
        const void* data;
        int32_t size;
        FileEntry* next;
    };

    MlSfdControl();
    ~MlSfdControl() override;

    void Update() override;
    void Stop() override;
    virtual int32_t CreateSurfaces() { return 1; }
    virtual void OnFrame() {}
    virtual int32_t CanServe(uint32_t /*size*/) { return 1; }
    virtual void* Alloc(uint32_t /*size*/, uint32_t /*alignment*/) { return nullptr; }
    virtual void Free(void* /*pointer*/) {}

    int32_t Entry(const char* directory, const char* name);
    int32_t EntryAfs(ArAfsPartition* partition, int32_t fileId);
    int32_t EntryMem(const void* data, int32_t size);
    int32_t Prepare();
    int32_t Prepare(KoHeap* heap);
    int32_t Prepare(void* buffer);
    int32_t Start(const MlSfdStartParam* param, int32_t loop);
    int32_t CalcWorkSize(const MlSfdStartParam* param);
    void Pause(int32_t flag);
    int32_t IsPaused();
    void SetVolume(int32_t volume);
    int32_t GetVolume();
    void ReleaseLoop();
    int32_t SetAudioChannel(int32_t channel);
    int32_t SetVideoChannel(int32_t channel);
    int32_t GetAudioChannel() const { return m_AudioChannel; }
    int32_t GetVideoChannel() const { return m_VideoChannel; }
    // Luminance key of composition mode 49 (platform/sfd_movie.h: alpha by
    // the distance of the luminance from black or white): in and out limited
    // to 0..255 (below 1 gives 0), key 0 black or 1 white. 1 when set; 0
    // without a handle, in another mode, or for another key (with a message).
    // The RGBA picture carries the alpha; planar frames stay plain planes.
    int32_t SetLuminanceKey(int32_t in, int32_t out, int32_t key);
    void SetKeyCode(const char* text);
    const char* GetKeyCode() const { return m_KeyCode; }
    SfdHandle* GetHandle() const { return m_Handle; }
    MlSfdAnalyze* GetAnalyzer() const { return m_Analyzer; }
    const SfdFrameInfo& GetFrameInfo() const { return m_FrameInfo; }
    const SfdCreateParams& GetHandleParams() const { return m_Params; }
    int32_t GetFileCount() const;
    // The kit's status (STOP without a handle).
    int32_t GetStat();
    // Play time within the current file.
    void GetTime(int64_t* count, int64_t* scale);

    bool IsPending() const { return HasBits(MLSFD_CTRL_PENDING) && !HasBits(MLSFD_CTRL_STARTED); }
    bool IsStarted() const { return HasBits(MLSFD_CTRL_STARTED); }
    bool HasFrame() const { return HasBits(MLSFD_CTRL_FRAME); }
    bool HasPlayEnded() const { return HasBits(MLSFD_CTRL_PLAYEND); }
    void DumpControl() const;
    // On-screen overlays (xgDebugPrintf, one line a cell row from the cell
    // at column, row down): the playback status, and the last frame's
    // information.
    void DrawStatus(int32_t column, int32_t row);
    void DrawFrameInfo(int32_t column, int32_t row) const;

protected:
    // Stops and destroys the handle and frees its work.
    void ReleaseHandle();
    // Reports a refusal naming the first file, once for the player.
    void RefuseOnce(const char* why);
    // Width and height the surfaces are made for.
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    SfdFrameInfo m_FrameInfo{};
    SfdCreateParams m_Params{};

private:
    int32_t AddEntry(FileEntry* entry);
    int32_t PrepareWith(KoHeap* heap, void* buffer);
    void FetchFrame();

    FileEntry* m_Files = nullptr;
    int32_t m_SoundType = 0;
    void* m_SoundWork = nullptr;
    MlSfdAnalyze* m_Analyzer = nullptr;
    SfdHandle* m_Handle = nullptr;
    void* m_Work = nullptr;
    int32_t m_WorkSize = 0;
    int32_t m_AudioChannel = 0;
    int32_t m_VideoChannel = 0;
    char m_KeyCode[33] = {};
    bool m_Refused = false;
    bool m_FrameTaken = false;
};

class MlSfdDraw : public virtual MlSfdControl {
public:
    MlSfdDraw();
    ~MlSfdDraw() override;

    void ReleaseSurfaces() override;
    int32_t CreateSurfaces() override;
    void OnFrame() override;
    // Draws the picture as one textured quad (users; the movie task draws
    // with its own shader).
    void Draw();
    // On-screen overlay of the drawable settings, as DrawStatus.
    void DrawSettings(int32_t column, int32_t row) const;

    void SetPlanar(int32_t flag) { m_Planar = flag != 0; }
    bool IsPlanar() const { return m_Planar; }
    XgTextureSurface* GetLuminance() const { return m_Luminance; }
    XgTextureSurface* GetCr() const { return m_Cr; }
    XgTextureSurface* GetCb() const { return m_Cb; }
    uint32_t GetLuminanceName() const { return m_Names[0]; }
    uint32_t GetCrName() const { return m_Names[1]; }
    uint32_t GetCbName() const { return m_Names[2]; }

    void SetPosition(float x, float y, float z, float w);
    void SetEnv(XgEnv* env) { m_Env = env; }
    XgEnv* GetEnv() const { return m_Env; }
    void SetSortGroup(int32_t n) { m_SortGroup = n; }
    int32_t GetSortGroup() const { return m_SortGroup; }
    void SetFilter(int32_t n) { m_Filter = n; }
    int32_t GetFilter() const { return m_Filter; }
    void SetBlendMode(int32_t n) { m_BlendMode = n; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetColors(uint32_t c);
    void SetColor(int32_t i, uint32_t c);
    int64_t GetColor(int32_t i) const;
    void SetWidth(float w) { m_DrawWidth = w; }
    void SetHeight(float h) { m_DrawHeight = h; }
    float GetWidth() const { return m_DrawWidth; }
    float GetHeight() const { return m_DrawHeight; }
    const float* GetPosition() const { return m_Position; }

private:
    XgTextureSurface* m_Luminance = nullptr;
    uint8_t* m_Pixels = nullptr;
    XgTextureSurface* m_Cr = nullptr;
    XgTextureSurface* m_Cb = nullptr;
    uint32_t m_Names[3] = {};
    bool m_Planar = false;
    float m_DrawWidth;
    float m_DrawHeight;
    float m_Position[4] = {0.0f, 0.0f, -10.0f, 0.0f};
    uint32_t m_Colors[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    XgEnv* m_Env = nullptr;
    int32_t m_Filter = 1;
    int32_t m_SortGroup = 127;
    int32_t m_BlendMode = 3;
};

class MlSfdWork : public virtual MlSfdControl {
public:
    MlSfdWork();
    // Warns when allocations remain ("exist allocate work"), then drops
    // every heap and area.
    ~MlSfdWork() override;

    int32_t RegisterHeap(KoHeap* heap, uint32_t maxSum, uint32_t maxOne, uint32_t minOne, int32_t priority);
    int32_t UnregisterHeap(KoHeap* heap);
    int32_t Register(void* buffer, uint32_t size, uint32_t maxOne, uint32_t minOne, int32_t priority);
    int32_t Unregister(void* buffer);
    void* Alloc(uint32_t size, uint32_t alignment) override;
    void Free(void* pointer) override;
    // 0 when some heap or area accepts single requests of size, else 1.
    int32_t CanServe(uint32_t size) override;
    void DumpWork() const;

    // Inspection.
    int32_t GetAreaUsed(const void* buffer) const;
    int32_t GetAllocationType(const void* pointer) const;  // -1 when unknown
    int32_t GetAllocationCount() const;

    struct HeapEntry {
        KoHeap* heap;
        uint32_t maxSum, maxOne, minOne, used;
        int32_t priority;
        HeapEntry *prev, *next;
    };
    struct AreaEntry {
        uint8_t* buffer;
        uint32_t size, maxOne, minOne, used;
        int32_t priority;
        AreaEntry *prev, *next;
    };
    struct Allocation {
        int32_t type;  // 0 system heap, 1 user heap, 2 user free area
        void* pointer;
        uint32_t size;
        void* raw;
        uint32_t consumed;
        Allocation *prev, *next;
    };

private:
    HeapEntry* m_Heaps = nullptr;
    AreaEntry* m_Areas = nullptr;
    Allocation* m_Allocations = nullptr;
};

class MlSfdPlayer : public MlSfdDraw, public MlSfdWork {
public:
    MlSfdPlayer(const char* directory, const char* name);
    MlSfdPlayer(ArAfsPartition* partition, int32_t fileId);
    MlSfdPlayer(const void* data, int32_t size);
    // Deletes the analyser, releases the handle and its work, frees the file
    // list; then the registry and base parts go.
    ~MlSfdPlayer() override;

    void Dump() const;
};

// Free callbacks of the kit's memory (alignment 64); a call without object
// or argument prints "illegal function call" and gives null.
void* MlSfdWorkAllocCallback(void* object, uint32_t size);
void MlSfdWorkFreeCallback(void* object, void* pointer);
