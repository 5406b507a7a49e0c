#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/ko_file.h"
#include "framework/ko_file_device.h"
#include "framework/ko_heap.h"
#include "framework/ko_ring_buffer.h"
#include "media/ko_adx_file.h"
#include "tests/framework/file_fixture.h"

namespace {

using testing::HasSubstr;

// Resolves through the server; "<null>" for a failed resolution.
std::string Resolve(const char* assignAndDir, const char* fileName, int32_t* result = nullptr) {
    char* path = nullptr;
    int32_t type = KoFileServerGetPath(&path, assignAndDir, fileName);
    if (result) *result = type;
    std::string text = path ? path : "<null>";
    if (path) KoHeapFree(path, 0);
    return text;
}

std::vector<std::string> AssignNames() {
    std::vector<std::string> names;
    for (const KoFileAssign* a = KoFileServerGet()->GetFirstAssign(); a; a = a->next) names.push_back(a->name);
    return names;
}

TEST_F(FileTest, ResolvesAssignsToHostPaths) {
    ASSERT_EQ(KoFileServerAssign("fsys+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_ADX), 1);
    ASSERT_EQ(KoFileServerAssign("data+", KOFS_DEVICE_HOST, "..\\fs\\test\\", KOFS_MODE_ADX), 1);
    ASSERT_EQ(KoFileServerAssign("std+", KOFS_DEVICE_HOST, "../fs/", KOFS_MODE_STD), 1);
    ASSERT_EQ(KoFileServerAssign("mem+", KOFS_DEVICE_MEMORY, "ignored", KOFS_MODE_STD), 1);
    ASSERT_EQ(KoFileServerAssign("memadx+", KOFS_DEVICE_MEMORY, "ignored", KOFS_MODE_ADX), 1);
    ASSERT_EQ(KoFileServerAssign("rom+", KOFS_DEVICE_HOST, "", KOFS_MODE_ROFS), 1);
    ASSERT_EQ(KoFileServerAssign("root+", KOFS_DEVICE_HOST, "", KOFS_MODE_ADX), 1);

    struct Case {
        const char* assignAndDir;
        const char* fileName;
        const char* path;
        int32_t result;
    };
    const std::string longDir = "a/very/long/directory/that/does/not/fit/in/thirty/two/bytes";
    const std::string longMem = "mem+" + longDir;
    const std::string longMemPath = "/" + longDir + "/x.bin";
    const Case cases[] = {
        {"fsys+test", "gamepad.def", "../fs/test/gamepad.def", KOFS_DEVICE_HOST},
        {"FSYS+test/", "gamepad.def", "../fs/test/gamepad.def", KOFS_DEVICE_HOST},
        {"fsys+\\test\\sub", "a.bin", "../fs/test/sub/a.bin", KOFS_DEVICE_HOST},
        {"data+", "a.bnk", "../fs/test/a.bnk", KOFS_DEVICE_HOST},
        {"std+test", "a\\b.txt", "../fs/test/a/b.txt", KOFS_DEVICE_HOST},
        {"mem+dir", "x.bin", "/dir/x.bin", KOFS_DEVICE_MEMORY},
        {longMem.c_str(), "x.bin", longMemPath.c_str(), KOFS_DEVICE_MEMORY},
        {"memadx+/dir", "x.bin", "dir/x.bin", KOFS_DEVICE_MEMORY},
        {"rom+whatever", "x.bin", "ROM:x.bin", KOFS_DEVICE_HOST},
        {"root+dir", "x.bin", "dir/x.bin", KOFS_DEVICE_HOST},
        {"tmp\\dir", "f.txt", "/tmp/dir/f.txt", 0},
        {"/abs/", "f.txt", "/abs/f.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.assignAndDir) + " " + c.fileName);
        int32_t result = -2;
        EXPECT_EQ(Resolve(c.assignAndDir, c.fileName, &result), c.path);
        EXPECT_EQ(result, c.result);
    }

    TakePrinted();
    int32_t result = 0;
    EXPECT_EQ(Resolve("nope+test", "a", &result), "<null>");
    EXPECT_EQ(result, -1);
    EXPECT_THAT(TakePrinted(), HasSubstr("Assign is not found."));
    // More than 16 characters before the "+" fail without a message.
    EXPECT_EQ(Resolve("abcdefghijklmnopq+x", "a", &result), "<null>");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(TakePrinted(), "");
}

TEST_F(FileTest, AssignChecksNamesTypesAndReplacesInPlace) {
    struct Refusal {
        const char* name;
        int32_t type;
        const char* message;
    };
    const Refusal refusals[] = {
        {"abcdefghijklmnop+", KOFS_DEVICE_HOST, "assign letter is too long."},  // 17 with the "+"
        {"fsys", KOFS_DEVICE_HOST, "Illegal letter delimitation."},
        {"", KOFS_DEVICE_HOST, "Illegal letter delimitation."},
        {"fsys+", 2, "illegal device type."},
        {"fsys+", 6, "illegal device type."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(KoFileServerAssign(r.name, r.type, "../fs", 0), 0);
        EXPECT_THAT(TakePrinted(), HasSubstr(r.message));
    }
    EXPECT_EQ(KoFileServerGet()->GetFirstAssign(), nullptr);

    ASSERT_EQ(KoFileServerAssign("abcdefghijklmno+", KOFS_DEVICE_HOST, "../a", 0), 1);  // 16 with the "+"
    ASSERT_EQ(KoFileServerAssign("Bank+", KOFS_DEVICE_HOST, "../b", 1), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("assigned: BANK as KOFS_DEVICE_HOST."));
    ASSERT_EQ(KoFileServerAssign("c+", KOFS_DEVICE_MEMORY, "../c", 0), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("assigned: C as KOFS_DEVICE_MEMORY."));
    EXPECT_EQ(AssignNames(), (std::vector<std::string>{"ABCDEFGHIJKLMNO", "BANK", "C"}));

    ASSERT_EQ(KoFileServerAssign("BANK+", KOFS_DEVICE_HOST, "../other/", 0), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("assign already exists, replacing."));
    EXPECT_EQ(AssignNames(), (std::vector<std::string>{"ABCDEFGHIJKLMNO", "BANK", "C"}));
    const KoFileAssign* bank = KoFileServerGet()->FindAssign("bank");
    ASSERT_NE(bank, nullptr);
    EXPECT_STREQ(bank->hostPath, "../other");
    EXPECT_EQ(bank->mode, 0);
    EXPECT_STREQ(KoFileServerGet()->FindAssign("c+")->hostPath, "");

    KoFileServer* server = KoFileServerGet();
    EXPECT_EQ(server->GetMode("bank"), 0);
    EXPECT_EQ(server->GetMode("Bank+"), 0);
    EXPECT_EQ(server->GetMode("unknown"), 0);
    EXPECT_EQ(server->GetMode("abcdefghijklmnopq"), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("assign letter is too long."));

    EXPECT_EQ(KoFileServerUnassign("nothing+"), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("assign is not found."));
    EXPECT_EQ(KoFileServerUnassign("abcdefghijklmnopq+"), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("assign letter is too long."));
    EXPECT_EQ(KoFileServerUnassign("bank+"), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("unassigned: BANK as ../other."));
    EXPECT_EQ(AssignNames(), (std::vector<std::string>{"ABCDEFGHIJKLMNO", "C"}));
}

TEST_F(FileTest, ReadOnlyFileSystemIsOnlyReported) {
    ASSERT_EQ(KoFileServerAssign("rom+", KOFS_DEVICE_MEMORY, "../rom", KOFS_MODE_ROFS), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("KoFileServer::Assign(): ROFS is not support yet..."));
    EXPECT_STREQ(KoFileServerGet()->FindAssign("rom")->hostPath, "../rom");
    ASSERT_EQ(KoFileServerAssign("host+", KOFS_DEVICE_HOST, "../h", KOFS_MODE_STD), 1);
    TakePrinted();

    EXPECT_EQ(KoFileServerVolumeChange("rom+"), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("KoFileServer::VolumeChange(): ROFS is not support yet..."));
    EXPECT_EQ(KoFileServerVolumeChange("host+"), 1);
    EXPECT_EQ(KoFileServerVolumeChange("none+"), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("assign is not found."));

    EXPECT_EQ(KoFileServerDirectoryGet("rom+"), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("KoFileServer::DirectoryGet(): ROFS is not support yet..."));
    EXPECT_EQ(KoFileServerDirectorySet("rom+"), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("KoFileServer::DirectorySet(): ROFS is not support yet..."));
    EXPECT_EQ(KoFileServerDirectoryGet("host+"), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("not rofs letter.."));
    EXPECT_EQ(KoFileServerDirectorySet("host+"), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("not rofs letter."));

    ASSERT_EQ(KoFileServerAssign("rom+", KOFS_DEVICE_MEMORY, "../rom2", KOFS_MODE_ROFS), 1);
    // Once for the old record, once for the new one.
    const std::string replaced = TakePrinted();
    const size_t first = replaced.find("KoFileServer::Assign(): ROFS is not support yet...");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(replaced.find("KoFileServer::Assign(): ROFS is not support yet...", first + 1), std::string::npos);

    EXPECT_EQ(KoFileServerUnassign("rom"), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("KoFileServer::Unassign(): ROFS is not support yet..."));
    ASSERT_EQ(KoFileServerAssign("rom+", KOFS_DEVICE_MEMORY, "../rom", KOFS_MODE_ROFS), 1);
    TakePrinted();
    EXPECT_EQ(KoFileServerDestroy(), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("KoFileServer::~KoFileServer(): ROFS is not support yet..."));
}

TEST_F(FileTest, ServerSingletonAndMissingServer) {
    EXPECT_EQ(KoFileServerCreate(), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("fileserver already exists."));
    EXPECT_EQ(KoFileServerSetDirectoryName("some/dir"), 1);
    EXPECT_STREQ(KoFileServerGet()->GetDirectoryName(), "some/dir");

    KoFileServer* server = KoFileServerGet();
    EXPECT_EQ(KoFileServerForget(), 1);
    EXPECT_EQ(KoFileServerGet(), nullptr);
    char* path = reinterpret_cast<char*>(1);
    EXPECT_EQ(KoFileServerGetPath(&path, "a+", "b"), -1);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(KoFileServerAssign("a+", 1, "x", 0), 0);
    EXPECT_EQ(KoFileServerUpdate(), 0);
    EXPECT_EQ(KoFileServerDestroy(), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("fileserver does not exist."));

    KoFile file("a+", "b");
    EXPECT_EQ(file.GetDevice(), nullptr);
    EXPECT_NE(file.IsError(), 0);
    EXPECT_EQ(file.Load(nullptr, 0, 0), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("File server does not exist."));

    delete server;
}

TEST_F(FileTest, ConstructionPicksTheDeviceByMode) {
    ASSERT_EQ(KoFileServerAssign("fsys+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_ADX), 1);
    ASSERT_EQ(KoFileServerAssign("std+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    TakePrinted();

    // Without the sound layer's maker there is no ADX device.
    KoFileSetAdxDeviceMaker(nullptr);
    KoFile none("fsys+test", "gamepad.def");
    EXPECT_EQ(none.GetDevice(), nullptr);
    EXPECT_NE(none.IsError(), 0);
    EXPECT_EQ(none.Load(nullptr, 0, 0), 0);
    const std::string refused = TakePrinted();
    EXPECT_THAT(refused, HasSubstr("KoFile: no ADX file device is installed."));
    EXPECT_THAT(refused, HasSubstr("Creating KoFile was failed."));

    KoAdxFileInstall();

    KoFile adx("fsys+test", "gamepad.def");
    EXPECT_EQ(adx.GetMode(), KOFS_MODE_ADX);
    ASSERT_NE(dynamic_cast<KoAdxFile*>(adx.GetDevice()), nullptr);
    EXPECT_STREQ(adx.GetDevice()->GetPath(), "../fs/test/gamepad.def");
    EXPECT_EQ(adx.GetDevice()->GetState(), 1);
    EXPECT_EQ(adx.IsError(), 0);

    KoFile host("std+test", "gamepad.def");
    EXPECT_NE(dynamic_cast<KoStdFile*>(host.GetDevice()), nullptr);
    EXPECT_EQ(KoFileServerGet()->GetFirstDevice(), host.GetDevice());  // newest first
    EXPECT_EQ(host.GetDevice()->GetNextDevice(), adx.GetDevice());

    KoFile plain("some\\dir", "a.txt");
    EXPECT_THAT(TakePrinted(), HasSubstr("caution: no device name."));
    EXPECT_NE(dynamic_cast<KoStdFile*>(plain.GetDevice()), nullptr);
    EXPECT_STREQ(plain.GetDevice()->GetPath(), "/some/dir/a.txt");
    EXPECT_EQ(plain.IsError(), 0);

    KoFile tooLong("abcdefghijklmnopq+x", "a");
    EXPECT_THAT(TakePrinted(), HasSubstr("Device letter is too long."));
    EXPECT_EQ(tooLong.GetDevice(), nullptr);
    EXPECT_NE(tooLong.IsError(), 0);
    EXPECT_EQ(tooLong.Open(), 0);

    // Sixteen letters pass the file's own check but name no assign.
    KoFile unknown("abcdefghijklmnop+x", "a");
    const std::string printed = TakePrinted();
    EXPECT_THAT(printed, HasSubstr("Assign is not found."));
    EXPECT_THAT(printed, HasSubstr("Creating KoFile was failed."));
    EXPECT_EQ(unknown.GetMode(), 0);
    ASSERT_NE(dynamic_cast<KoStdFile*>(unknown.GetDevice()), nullptr);
    EXPECT_EQ(unknown.GetDevice()->GetState(), 0);
    EXPECT_NE(unknown.IsError(), 0);
    // A device that never joined the server refuses requests instead of
    // spinning for ever in a synchronous call.
    EXPECT_EQ(unknown.Load(nullptr, 0, 0), 0);
    EXPECT_EQ(unknown.LoadAsync(nullptr, 0, 0), 0);
    EXPECT_NE(unknown.IsError(), 0);
}

TEST_F(FileTest, SynchronousLoadGivesATerminatedBufferAndKeepsTheFileOpen) {
    ASSERT_EQ(KoFileServerAssign("fsys+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    WriteData("test/gamepad.def", "GAMEPAD {\n}\n");

    KoFile file("fsys+test", "gamepad.def");
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.GetBuffer(), nullptr);
    ASSERT_EQ(file.Load(nullptr, 0, 0), 1);
    EXPECT_EQ(file.IsError(), 0);
    ASSERT_EQ(file.GetSize(), 12);
    const char* text = static_cast<const char*>(file.GetBuffer());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, 12), "GAMEPAD {\n}\n");
    EXPECT_EQ(text[12], '\0');  // one byte behind the data, not counted in the size
    EXPECT_GE(KoHeapGetSize(text, 0), 13u);
    EXPECT_FALSE(file.GetDevice()->IsBusy());
    EXPECT_NE(static_cast<KoStdFile*>(file.GetDevice())->GetHandle(), nullptr);

    // A second load replaces the buffer; the buffer may come from a KoHeap.
    void* area = KoHeapAllocAlign(64 * 1024, 64, 0);
    ASSERT_NE(area, nullptr);
    {
        KoHeap heap(area, 64 * 1024, 64);
        ASSERT_EQ(file.Load(&heap, 0, 0), 1);
        EXPECT_EQ(KoHeapGetBlockKind(file.GetBuffer()), KO_HEAP_BLOCK_USED);
        KoHeapInfo info;
        heap.GetInfo(&info, 0);
        EXPECT_EQ(info.usedCount, 1u);
        EXPECT_EQ(std::string(static_cast<const char*>(file.GetBuffer())), "GAMEPAD {\n}\n");
        // The device gives the buffer back to the heap it came from.
        ASSERT_EQ(file.Load(nullptr, 0, 0), 1);
        heap.GetInfo(&info, 0);
        EXPECT_EQ(info.usedCount, 0u);
    }
    KoHeapFree(area, 0);
}

TEST_F(FileTest, ReadRangesAreCheckedAgainstTheSize) {
    ASSERT_EQ(KoFileServerAssign("d+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    const std::string bytes = PatternBytes(1000);
    WriteData("r.bin", bytes);
    KoFile file("d+", "r.bin");
    TakePrinted();

    std::string out(1000, 'x');
    ASSERT_EQ(file.Read(out.data(), 10, 20), 1);
    EXPECT_EQ(out.substr(0, 20), bytes.substr(10, 20));
    EXPECT_EQ(out[20], 'x');

    // Length 0 reads to the end.
    out.assign(1000, 'x');
    ASSERT_EQ(file.Read(out.data(), 900, 0), 1);
    EXPECT_EQ(out.substr(0, 100), bytes.substr(900));
    EXPECT_EQ(out[100], 'x');

    // Past the end: cut at the end with a message.
    out.assign(1000, 'x');
    ASSERT_EQ(file.Read(out.data(), 990, 50), 1);
    EXPECT_THAT(TakePrinted(), HasSubstr("read request size is too large. limited to file-end."));
    EXPECT_EQ(out.substr(0, 10), bytes.substr(990));
    EXPECT_EQ(out[10], 'x');

    // A range load puts the range at the start of a whole-size buffer.
    ASSERT_EQ(file.Load(nullptr, 500, 100), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(file.GetBuffer()), 100), bytes.substr(500, 100));
    EXPECT_GE(KoHeapGetSize(file.GetBuffer(), 0), 1001u);
    EXPECT_EQ(static_cast<const char*>(file.GetBuffer())[1000], '\0');
    EXPECT_EQ(file.GetSize(), 1000);
}

// Each failure leaves its number, the error bit and the sticky flag.
TEST_F(FileTest, ErrorNumbers) {
    ASSERT_EQ(KoFileServerAssign("d+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    WriteData("small.bin", "0123456789");
    TakePrinted();

    {  // 10: open failed.
        KoFile file("d+", "missing.bin");
        EXPECT_EQ(file.Load(nullptr, 0, 0), 0);
        EXPECT_NE(file.IsError(), 0);
        EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_OPEN);
        EXPECT_FALSE(file.GetDevice()->IsBusy());
        EXPECT_EQ(file.GetBuffer(), nullptr);
    }
    {  // 13: offset not inside the file.
        KoFile file("d+", "small.bin");
        char out[16];
        EXPECT_EQ(file.Read(out, 10, 1), 0);
        EXPECT_THAT(TakePrinted(), HasSubstr("bad seek point."));
        EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_SEEK);
        EXPECT_EQ(file.Read(out, 9, 1), 1);
        EXPECT_EQ(out[0], '9');
    }
    {  // 4: the load buffer cannot be allocated.
        WriteData("hundred.bin", PatternBytes(100));
        KoFile hundred("d+", "hundred.bin");
        void* lowArea = KoHeapAllocAlign(128, 16, 0);
        ASSERT_NE(lowArea, nullptr);
        {
            // Room for 16 bytes only.
            KoHeap tiny(lowArea, 128, 16);
            EXPECT_EQ(hundred.Load(&tiny, 0, 0), 0);
            EXPECT_THAT(TakePrinted(), HasSubstr("File buffer alloc fail."));
            EXPECT_EQ(hundred.GetDevice()->GetErrorNumber(), KOFS_ERROR_ALLOC);
            EXPECT_EQ(hundred.GetBuffer(), nullptr);
        }
        KoHeapFree(lowArea, 0);
    }
    {  // 12: the file shrank between size and read.
        // Larger than stdio's read-ahead, so that the read reaches the file.
        WriteData("shrink.bin", PatternBytes(100000));
        KoFile file("d+", "shrink.bin");
        ASSERT_EQ(file.Open(), 1);
        EXPECT_EQ(file.GetSize(), 100000);
        ASSERT_EQ(truncate((m_Dirs.Fs() + "/shrink.bin").c_str(), 100), 0);
        EXPECT_EQ(file.Load(nullptr, 0, 0), 0);
        EXPECT_THAT(TakePrinted(), HasSubstr("KOFS: Read error on ../fs/shrink.bin."));
        EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_READ);
    }
    {  // 11: the size does not fit a signed 32-bit value (a sparse file).
        const std::string big = m_Dirs.Fs() + "/big.bin";
        int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 0x80000000LL), 0);
        close(fd);
        KoFile file("d+", "big.bin");
        EXPECT_EQ(file.Open(), 0);
        EXPECT_THAT(TakePrinted(), HasSubstr("2 GiB or larger"));
        EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_SIZE);
        EXPECT_EQ(file.GetSize(), 0);
    }
}

// A test device over the host file whose open runs a request operation at
// the low level, where pushing is refused (error 3), or whose seek runs at a
// step it does not have (error 1).
class MisbehavingFile : public KoStdFile {
public:
    enum class Fault { kPushFromLowLevel, kBadStep };
    MisbehavingFile(const char* assign, const char* name, Fault fault) : KoStdFile(assign, name), m_Fault(fault) {}

protected:
    int32_t _execReadOpenLow() override {
        if (m_Fault == Fault::kPushFromLowLevel) return _execOpen();
        return KoStdFile::_execReadOpenLow();
    }
    int32_t _execSeekLow() override {
        if (m_Fault == Fault::kBadStep) FrameStep() = 7;
        return KoStdFile::_execSeekLow();
    }

private:
    Fault m_Fault;
};

TEST_F(FileTest, ErrorNumbersOfTheStepProtocol) {
    ASSERT_EQ(KoFileServerAssign("d+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    WriteData("small.bin", "0123456789");

    MisbehavingFile push("d+", "small.bin", MisbehavingFile::Fault::kPushFromLowLevel);
    EXPECT_EQ(push.Load(nullptr, 0, 0), 0);
    EXPECT_EQ(push.GetErrorNumber(), KOFS_ERROR_PUSH);
    EXPECT_FALSE(push.IsBusy());

    MisbehavingFile step("d+", "small.bin", MisbehavingFile::Fault::kBadStep);
    EXPECT_EQ(step.Load(nullptr, 0, 0), 0);
    EXPECT_EQ(step.GetErrorNumber(), KOFS_ERROR_BAD_STEP);
    EXPECT_FALSE(step.IsBusy());
    // A failed request drops the rest of the queue.
    ASSERT_EQ(step.LoadAsync(nullptr, 0, 0), 1);
    ASSERT_EQ(step.LoadAsync(nullptr, 0, 0), 1);
    EXPECT_TRUE(step.HasRequest());
    KoFileServerUpdate();
    EXPECT_FALSE(step.HasRequest());
    EXPECT_FALSE(step.IsBusy());
    EXPECT_TRUE(step.HasError());
}

TEST_F(FileTest, AsynchronousRequestsRunInTheServerUpdate) {
    ASSERT_EQ(KoFileServerAssign("bank+", KOFS_DEVICE_HOST, "../fs/banks/", KOFS_MODE_STD), 1);
    const std::string first = PatternBytes(3000);
    const std::string second = "second file";
    WriteData("banks/a.bnk", first);
    WriteData("banks/b.bnk", second);

    KoFile a("bank+", "a.bnk");
    KoFile b("bank+", "b.bnk");
    char head[16] = {};
    ASSERT_EQ(a.ReadAsync(head, 0, 16), 1);
    ASSERT_EQ(a.LoadAsync(nullptr, 1000, 500), 1);
    ASSERT_EQ(b.LoadAsync(nullptr, 0, 0), 1);
    EXPECT_TRUE(a.GetDevice()->IsBusy());
    EXPECT_TRUE(b.GetDevice()->IsBusy());
    EXPECT_EQ(a.GetBuffer(), nullptr);

    // Nothing waits on the host device: both requests of a and the one of b
    // finish within one update.
    EXPECT_EQ(KoFileServerUpdate(), 1);
    EXPECT_FALSE(a.GetDevice()->IsBusy());
    EXPECT_FALSE(b.GetDevice()->IsBusy());
    EXPECT_EQ(a.IsError(), 0);
    EXPECT_EQ(b.IsError(), 0);
    EXPECT_EQ(std::string(head, 16), first.substr(0, 16));
    ASSERT_NE(a.GetBuffer(), nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(a.GetBuffer()), 500), first.substr(1000, 500));
    EXPECT_GE(KoHeapGetSize(a.GetBuffer(), 0), 3001u);
    EXPECT_EQ(std::string(static_cast<const char*>(b.GetBuffer())), second);
    // The asynchronous load closes the file.
    EXPECT_EQ(static_cast<KoStdFile*>(a.GetDevice())->GetHandle(), nullptr);
    EXPECT_EQ(static_cast<KoStdFile*>(b.GetDevice())->GetHandle(), nullptr);
}

TEST_F(FileTest, ErrorFlagIsStickyUntilTheNextCall) {
    ASSERT_EQ(KoFileServerAssign("d+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    KoFile file("d+", "late.bin");
    ASSERT_EQ(file.LoadAsync(nullptr, 0, 0), 1);
    KoFileServerUpdate();
    EXPECT_NE(file.IsError(), 0);
    EXPECT_TRUE(file.GetDevice()->HasError());

    // A request queued on the device itself clears its error bit, but the
    // file's flag stays until a call on the file.
    WriteData("late.bin", "now here");
    ASSERT_EQ(file.GetDevice()->OpenAsync(), 1);
    EXPECT_FALSE(file.GetDevice()->HasError());
    EXPECT_NE(file.IsError(), 0);
    KoFileServerUpdate();
    // The open was tried again and found the file.
    EXPECT_EQ(file.GetSize(), 8);
    ASSERT_EQ(file.LoadAsync(nullptr, 0, 0), 1);
    EXPECT_EQ(file.IsError(), 0);
    KoFileServerUpdate();
    EXPECT_EQ(file.IsError(), 0);
    EXPECT_STREQ(static_cast<const char*>(file.GetBuffer()), "now here");
}

// The host device writes and streams nothing (it prints "not yet..." and
// finishes). Finishing is kept only where nothing was asked: a
// write of no bytes, a stream of an empty file; a write of bytes or a stream
// of a file with bytes fails, as reporting it done would hide that nothing
// happened.
TEST_F(FileTest, HostDeviceNeitherWritesNorStreams) {
    ASSERT_EQ(KoFileServerAssign("d+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    WriteData("w.bin", PatternBytes(4096));
    KoFile file("d+", "w.bin");
    TakePrinted();

    EXPECT_EQ(file.Write("abc", 0, 3), 0);
    EXPECT_THAT(TakePrinted(), HasSubstr("KoStdFile::_execWriteOpenLow(): not yet..."));
    EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_OPEN);
    std::string contents;
    ASSERT_TRUE(testkit::ReadFile(m_Dirs.Fs() + "/w.bin", &contents));
    EXPECT_EQ(contents, PatternBytes(4096));

    std::vector<uint8_t> storage(8192);
    KoRingBuffer ring(storage.data(), 8192);
    ASSERT_EQ(file.FIFOReadAsync(&ring, 2048), 1);
    KoFileServerUpdate();
    EXPECT_THAT(TakePrinted(), HasSubstr("KoStdFile::_execFIFOReadLow(): not yet..."));
    EXPECT_EQ(ring.GetUsed(), 0u);
    EXPECT_NE(file.IsError(), 0);
    EXPECT_EQ(file.GetDevice()->GetErrorNumber(), KOFS_ERROR_READ);
}

TEST_F(FileTest, HostDeviceFinishesAWriteOfNothingAndTheStreamOfAnEmptyFile) {
    ASSERT_EQ(KoFileServerAssign("d+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    WriteData("w.bin", "kept");
    KoFile file("d+", "w.bin");
    TakePrinted();
    EXPECT_EQ(file.Write("abc", 0, 0), 1);
    const std::string printed = TakePrinted();
    EXPECT_THAT(printed, HasSubstr("KoStdFile::_execWriteOpenLow(): not yet..."));
    EXPECT_THAT(printed, HasSubstr("KoStdFile::_execWriteLow(): not yet..."));
    EXPECT_EQ(file.IsError(), 0);
    std::string contents;
    ASSERT_TRUE(testkit::ReadFile(m_Dirs.Fs() + "/w.bin", &contents));
    EXPECT_EQ(contents, "kept");

    WriteData("empty.bin", "");
    KoFile empty("d+", "empty.bin");
    std::vector<uint8_t> storage(8192);
    KoRingBuffer ring(storage.data(), 8192);
    ASSERT_EQ(empty.FIFOReadAsync(&ring, 2048), 1);
    for (int i = 0; i < 4 && empty.GetDevice()->IsBusy(); ++i) KoFileServerUpdate();
    EXPECT_THAT(TakePrinted(), HasSubstr("KoStdFile::_execFIFOReadLow(): not yet..."));
    EXPECT_FALSE(empty.GetDevice()->IsBusy());
    EXPECT_EQ(empty.IsError(), 0);
    EXPECT_EQ(ring.GetUsed(), 0u);
}

TEST_F(FileTest, DevicesOutlivingTheServerAreCutOff) {
    ASSERT_EQ(KoFileServerAssign("d+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    WriteData("x.bin", "x");
    KoFile file("d+", "x.bin");
    ASSERT_EQ(file.Load(nullptr, 0, 0), 1);
    ASSERT_EQ(KoFileServerDestroy(), 1);
    EXPECT_EQ(file.GetDevice()->GetServer(), nullptr);
    EXPECT_EQ(file.Load(nullptr, 0, 0), 0);  // refused, not stuck
    // Deleting the file afterwards must not reach the deleted server.
}

TEST_F(FileTest, DeletingAFileWithQueuedRequestsFreesThem) {
    ASSERT_EQ(KoFileServerAssign("d+", KOFS_DEVICE_HOST, "../fs", KOFS_MODE_STD), 1);
    WriteData("q.bin", "queued");
    {
        KoFile file("d+", "q.bin");
        ASSERT_EQ(file.Load(nullptr, 0, 0), 1);
        ASSERT_EQ(file.LoadAsync(nullptr, 0, 0), 1);
        ASSERT_EQ(file.OpenAsync(), 1);
    }
    EXPECT_EQ(KoFileServerGet()->GetFirstDevice(), nullptr);
    EXPECT_EQ(KoFileServerUpdate(), 1);
}

}  // namespace
