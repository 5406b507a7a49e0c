// Install disk: headers, searches, check, copy and verify, and deletes on
// volume images made by the install volume writer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/am_disk.h"
#include "platform/install_volume.h"
#include "platform/system_paths.h"
#include "tests/support/temp_dirs.h"
#include "tools/install_volume_writer.h"

namespace {

// Checks the install disk functions against image files that the tests build, damage and read back
// byte by byte. A volume is initialised, opened as source or destination and searched; the search
// fills its image table, and the check, copy, verify and delete calls then work by index in that
// table. A destination search compares the table with a searched source and leaves each image
// pointing at its source image, so the source volume has to stay open and unchanged until the copy
// and verify are done. Many offsets rest on the areas built here: a 2048-byte header and 3072
// bytes of data, 5120 in all.
std::vector<ToolVolumeArea> Images(int count) {
    std::vector<ToolVolumeArea> areas(count);
    for (int i = 0; i < count; ++i) {
        // The minor equals the position, which lets a search test tell from it that images were
        // recorded in order.
        areas[i].spec.minor = static_cast<uint8_t>(i);
        // The second argument depends only on the position, so the images at one position in two
        // lists are built from the same data arguments.
        areas[i].data = ToolVolumeData(3 * 1024, static_cast<uint32_t>(i + 1));
        areas[i].spec.segmentKb = 1;
    }
    return areas;
}

class AmDiskTest : public testing::Test {
protected:
    void SetUp() override {
        amDiskInit();
        amDiskVolumeInit(m_Volume.get());
        amDiskVolumeInit(m_Source.get());
    }
    // Closes both volumes whether the test left them open, closed them or never opened them. The
    // same close serves volumes opened as source and as destination.
    void TearDown() override {
        amDiskDstVolumeClose(m_Volume.get());
        amDiskDstVolumeClose(m_Source.get());
        PlatformSetInstallVolume("");
        PlatformSetSystemRoot("/");
        amDiskExit();
    }

    // Volume files are named by host path. Only the boot id file test moves the system root.
    std::string Path(const char* name) const { return m_Dirs.Base() + "/" + name; }
    std::vector<uint8_t> Read(const char* name) const {
        std::string text;
        EXPECT_TRUE(testkit::ReadFile(Path(name), &text));
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    testkit::TempDirs m_Dirs;
    std::unique_ptr<AmDiskVolume> m_Volume = std::make_unique<AmDiskVolume>();
    // The images of m_Volume can point into this object's image table, so it must not be
    // initialised or searched again while they are in use.
    std::unique_ptr<AmDiskVolume> m_Source = std::make_unique<AmDiskVolume>();
};

TEST_F(AmDiskTest, HeaderRulesAndTheWritersCrcAgreeWithZlib) {
    const AmDiskBootId good = ToolMakeBootId(ToolBootIdSpec{}, ToolVolumeData(5000, 3));
    // The board's CRC is zlib's without the final inversion.
    EXPECT_EQ(good.crc,
              ~static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(&good) + 4, good.headerSize - 4)));
    // The unchanged header has to be valid first; otherwise the refusals in the table would prove
    // nothing.
    EXPECT_EQ(amDiskBootIdIsValid(&good), 1);

    struct Case {
        const char* name;
        void (*change)(AmDiskBootId*);
        // Recomputes the CRC after the change, so that a refusal comes from the rule being tried
        // and not from a stale CRC. Only the case that tests the CRC itself leaves it alone.
        bool recrc;
        int valid;
    };
    const Case cases[] = {
        {"size 36864", [](AmDiskBootId* h) { h->headerSize = 36864; }, true, 0},
        {"size not a multiple of 2048", [](AmDiskBootId* h) { h->headerSize = 3000; }, true, 0},
        {"size 0", [](AmDiskBootId* h) { h->headerSize = 0; }, true, 0},
        {"size 32768", [](AmDiskBootId* h) { h->headerSize = 32768; }, true, 1},
        {"broken crc", [](AmDiskBootId* h) { h->dataKb ^= 1; }, false, 0},
        {"unknown magic", [](AmDiskBootId* h) { std::memcpy(h->magic, "BTIX", 4); }, true, 0},
        {"SKIP", [](AmDiskBootId* h) { std::memcpy(h->magic, "SKIP", 4); }, true, 1},
        {"format 1", [](AmDiskBootId* h) { h->format = 1; }, true, 0},
        {"2017 segments",
         [](AmDiskBootId* h) {
             // The header size goes up to 32768, the largest this table accepts, so the count is
             // refused even with that much room for digests.
             h->segmentCount = 2017;
             h->headerSize = 32768;
         },
         true, 0},
        {"digests past the header", [](AmDiskBootId* h) { h->segmentCount = 100; }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one change doesn't carry over into the next.
        auto header = std::make_unique<AmDiskBootId>(good);
        c.change(header.get());
        if (c.recrc) header->crc = amDiskBootIdCrc(header.get());
        EXPECT_EQ(amDiskBootIdIsValid(header.get()), c.valid);
    }
}

TEST_F(AmDiskTest, SegmentLengthsAndOrder) {
    ToolBootIdSpec spec;
    spec.dataKb = 10;
    spec.segmentCount = 4;
    spec.segmentKb = 3;
    const auto header = std::make_unique<AmDiskBootId>(ToolMakeBootId(spec, ToolVolumeData(10240, 1)));
    // 10 KB in segments of 3 KB: three full ones make 9216 bytes, and the last holds the remaining
    // 1024.
    const uint32_t expected[] = {3072, 3072, 3072, 1024};
    for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(amDiskSegmentLength(header.get(), s), expected[s]) << s;
    // Valid indexes are 0 to 3; one past the end gives length 0.
    EXPECT_EQ(amDiskSegmentLength(header.get(), 4), 0u);

    auto older = std::make_unique<AmDiskBootId>(*header);
    auto newer = std::make_unique<AmDiskBootId>(*header);
    // The two headers are equal but for this byte, so it alone makes one older.
    newer->stamp[4] = 1;
    EXPECT_EQ(amDiskBootIdIsOlder(older.get(), newer.get()), 1);
    EXPECT_EQ(amDiskBootIdIsOlder(newer.get(), older.get()), 0);
    older->stampHigh = 2008;  // the high part decides first
    EXPECT_EQ(amDiskBootIdIsOlder(older.get(), newer.get()), 0);
    newer->minor = 7;
    // The stamps differ at this point and the headers still match, so the stamp takes no part in
    // matching. The last argument decides whether the minor counts: 0 ignores it, 1 compares it.
    EXPECT_EQ(amDiskBootIdMatch(older.get(), newer.get(), 0), 1);
    EXPECT_EQ(amDiskBootIdMatch(older.get(), newer.get(), 1), 0);
}

TEST_F(AmDiskTest, SearchStepsOverSkipAreasAndStopsAtTenOrABadHeader) {
    struct Case {
        const char* name;
        std::vector<ToolVolumeArea> areas;
        int images;
        int skips;
    };
    std::vector<ToolVolumeArea> withSkip = Images(2);
    ToolVolumeArea skip;
    skip.spec.magic = "SKIP";
    skip.spec.reservedKb = 2;
    // Placed between the images, so that the second is found only if the search steps over the
    // whole SKIP area, its reserved space included.
    withSkip.insert(withSkip.begin() + 1, skip);
    const std::vector<Case> cases = {
        {"one SKIP between two images", withSkip, 2, 1},
        {"eleven images record ten", Images(11), 10, 0},
        {"an empty volume", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ToolWriteVolume(Path("volume.img"), c.areas));
        // The volume object is used again for each case, so it is initialised before every open.
        amDiskVolumeInit(m_Volume.get());
        ASSERT_EQ(amDiskSrcVolumeOpen(m_Volume.get(), Path("volume.img").c_str()), 0);
        EXPECT_EQ(amDiskVolumeSearch(m_Volume.get(), 0), 0);
        EXPECT_EQ(m_Volume->imageCount, c.images);
        EXPECT_EQ(m_Volume->skipCount, c.skips);
        // A SKIP area takes no slot in the image table: the image behind it is still number 1.
        for (int i = 0; i < m_Volume->imageCount; ++i) EXPECT_EQ(m_Volume->images[i].header.minor, i);
        amDiskDstVolumeClose(m_Volume.get());
    }
    // A bad CRC ends the search there.
    std::vector<uint8_t> bytes = ToolVolumeBytes(Images(3));
    // Two areas of 5120 bytes come first, so this flips a bit 40 bytes into the third header. The
    // search still returns 0 and keeps the two images before it.
    bytes[2 * (2048 + 3072) + 40] ^= 1;
    ASSERT_TRUE(testkit::WriteFile(Path("bad.img"), std::string(bytes.begin(), bytes.end())));
    amDiskVolumeInit(m_Volume.get());
    ASSERT_EQ(amDiskSrcVolumeOpen(m_Volume.get(), Path("bad.img").c_str()), 0);
    EXPECT_EQ(amDiskVolumeSearch(m_Volume.get(), 0), 0);
    EXPECT_EQ(m_Volume->imageCount, 2);

    // Initialised but never opened, which the search refuses with -1.
    AmDiskVolume* closed = m_Source.get();
    EXPECT_EQ(amDiskVolumeSearch(closed, 0), -1);
    EXPECT_EQ(amDiskSrcVolumeOpen(closed, Path("missing.img").c_str()), -2);
}

TEST_F(AmDiskTest, DescriptorZeroIsAnOpenVolume) {
    ASSERT_TRUE(ToolWriteVolume(Path("volume.img"), Images(1)));
    // Keeps a duplicate of standard input, because the test has to free descriptor 0: open hands
    // out the lowest free number, so the volume then gets 0.
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    close(0);
    const int result = amDiskSrcVolumeOpen(m_Volume.get(), Path("volume.img").c_str());
    // The results are only stored until descriptor 0 is restored. An ASSERT in between could leave
    // the test with standard input still missing.
    const int fd = m_Volume->fd;
    const int search = amDiskVolumeSearch(m_Volume.get(), 0);
    const int images = m_Volume->imageCount;
    // Must come before dup2. Were the volume still open on 0, dup2 would put standard input there,
    // and the close in TearDown would then shut that instead.
    amDiskDstVolumeClose(m_Volume.get());
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fd, 0);
    EXPECT_EQ(search, 0);
    EXPECT_EQ(images, 1);
}

TEST_F(AmDiskTest, DeletingImageTwoOfFiveClearsFourThreeAndTwo) {
    ASSERT_TRUE(ToolWriteVolume(Path("volume.img"), Images(5)));
    const std::vector<uint8_t> before = Read("volume.img");
    ASSERT_EQ(amDiskDstVolumeOpen(m_Volume.get(), Path("volume.img").c_str()), 0);
    ASSERT_EQ(amDiskVolumeSearch(m_Volume.get(), 0), 0);
    ASSERT_EQ(m_Volume->imageCount, 5);
    // The five images have indexes 0 to 4, so 5 is refused and the table stays as it is.
    EXPECT_EQ(amDiskVolumeDelete(m_Volume.get(), 5), -1);
    EXPECT_EQ(amDiskVolumeDelete(m_Volume.get(), 2), 0);
    EXPECT_EQ(m_Volume->imageCount, 2);
    amDiskDstVolumeClose(m_Volume.get());

    const std::vector<uint8_t> after = Read("volume.img");
    // Needed before the loop, whose iterators step through both files with the same offsets.
    ASSERT_EQ(after.size(), before.size());
    const size_t area = 2048 + 3072;
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto header = before.begin() + static_cast<std::ptrdiff_t>(i * area);
        const auto now = after.begin() + static_cast<std::ptrdiff_t>(i * area);
        if (i < 2) {
            EXPECT_TRUE(std::equal(header, header + static_cast<std::ptrdiff_t>(area), now));
        } else {
            // Only the 2048 bytes of header are cleared; the 3072 bytes of data behind them stay.
            EXPECT_TRUE(std::all_of(now, now + 2048, [](uint8_t b) { return b == 0; }));
            EXPECT_TRUE(std::equal(header + 2048, header + static_cast<std::ptrdiff_t>(area), now + 2048));
        }
    }
    // A new search from the file shows that the deletion is on disk and not just in the table: the
    // cleared header at index 2 ends it.
    amDiskVolumeInit(m_Volume.get());
    ASSERT_EQ(amDiskSrcVolumeOpen(m_Volume.get(), Path("volume.img").c_str()), 0);
    ASSERT_EQ(amDiskVolumeSearch(m_Volume.get(), 0), 0);
    EXPECT_EQ(m_Volume->imageCount, 2);
}

TEST_F(AmDiskTest, TheInstallDeviceOpensTheImageNamedInTheSettings) {
    ASSERT_TRUE(ToolWriteVolume(Path("install.img"), Images(2)));
    PlatformSetInstallVolume(Path("install.img"));
    EXPECT_EQ(PlatformVolumeFilePath("/dev/hdb3"), Path("install.img"));
    // Other device names pass through unchanged; only the install device is replaced by the image
    // file.
    EXPECT_EQ(PlatformVolumeFilePath("/dev/hdb1"), "/dev/hdb1");
    ASSERT_EQ(amDiskDstVolumeOpen(m_Volume.get(), "/dev/hdb3"), 0);
    ASSERT_EQ(amDiskVolumeSearch(m_Volume.get(), 0), 0);
    EXPECT_EQ(m_Volume->imageCount, 2);
    EXPECT_EQ(amDiskVolumeDelete(m_Volume.get(), 0), 0);
    EXPECT_EQ(m_Volume->imageCount, 0);
}

// Collects the percentage of each report. With abortAfter set, it also asks that volume to abort
// once abortAt reports have come in; with null it only records.
struct ProgressLog {
    std::vector<int> percents;
    AmDiskVolume* abortAfter = nullptr;
    size_t abortAt = 0;
};

void Record(const AmDiskProgress* progress, void* user) {
    auto* log = static_cast<ProgressLog*>(user);
    log->percents.push_back(progress->percent);
    // Compared after the push, so abortAt counts from 1: a value of 2 asks for the abort during
    // the second report.
    if (log->abortAfter && log->percents.size() == log->abortAt) amDiskVolumeAbort(log->abortAfter);
}

TEST_F(AmDiskTest, CopyFillsTheDestinationSegmentBySegmentAndVerifyAcceptsIt) {
    // 10 KB in 4 segments of 3 KB.
    ToolVolumeArea image;
    image.data = ToolVolumeData(10 * 1024, 9);
    image.spec.dataKb = 10;
    image.spec.segmentCount = 4;
    image.spec.segmentKb = 3;
    ASSERT_TRUE(ToolWriteVolume(Path("source.img"), {image}));
    // The destination: garbage where the copy goes.
    const std::vector<uint8_t> garbage = ToolVolumeData(2048 + 12 * 1024, 77);
    ASSERT_TRUE(testkit::WriteFile(Path("dest.img"), std::string(garbage.begin(), garbage.end())));

    ASSERT_EQ(amDiskSrcVolumeOpen(m_Source.get(), Path("source.img").c_str()), 0);
    // The free rest of the volume reads as a bad header, which a source
    // search reports after recording what it found.
    ASSERT_EQ(amDiskSrcVolumeSearch(m_Source.get(), "SBZZ", 1, 0), -6);
    ASSERT_EQ(m_Source->imageCount, 1);
    ASSERT_EQ(amDiskDstVolumeOpen(m_Volume.get(), Path("dest.img").c_str()), 0);
    // The garbage holds no valid header, so the image is taken over from the source: marked for
    // update, with all four segments still to do.
    ASSERT_EQ(amDiskDstVolumeSearch(m_Source.get(), m_Volume.get(), "SBZZ", 1, 0), 0);
    ASSERT_EQ(m_Volume->imageCount, 1);
    EXPECT_EQ(m_Volume->images[0].update, 1);
    EXPECT_EQ(m_Volume->images[0].segmentsToDo, 4u);
    EXPECT_EQ(amDiskVolumeCheckUpdate(m_Volume.get(), 0), 0);

    ProgressLog log;
    // The last two members are the callback and the pointer handed to it as user; Record casts
    // that back to ProgressLog.
    AmDiskProgress progress{0, 0, 0, Record, &log};
    EXPECT_EQ(amDiskVolumeCopyBootId(m_Volume.get(), 0), 0);
    EXPECT_EQ(amDiskVolumeCopyDiskEx(m_Volume.get(), 0, &progress), 0);
    // One report after each segment, in KB done out of 10: 3, 6, 9 and 10.
    EXPECT_EQ(log.percents, (std::vector<int>{30, 60, 90, 100}));
    // The verify reports through the same log, so the percentages of the copy have to go first.
    log.percents.clear();
    EXPECT_EQ(amDiskVolumeVerifyDiskEx(m_Volume.get(), 0, &progress), 0);
    EXPECT_EQ(log.percents, (std::vector<int>{30, 60, 90, 100}));
    EXPECT_EQ(m_Volume->images[0].segmentsToDo, 0u);
    EXPECT_EQ(amDiskVolumeCopyDisk(m_Volume.get(), 0), 1);  // nothing left to do
    amDiskDstVolumeClose(m_Volume.get());

    // Each segment copied, the last padded with zeros to 3072 bytes.
    const std::vector<uint8_t> dest = Read("dest.img");
    const std::vector<uint8_t> source = Read("source.img");
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 2048, dest.begin()));
    const size_t lengths[] = {3072, 3072, 3072, 1024};
    for (size_t s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        // Each segment starts at a fixed step of 3072 bytes. The last starts at 2048 + 9216 =
        // 11264, its data ends at 12288 and zeros fill it up to 14336.
        const size_t at = 2048 + s * 3072;
        EXPECT_TRUE(std::equal(image.data.begin() + static_cast<std::ptrdiff_t>(s * 3072),
                               image.data.begin() + static_cast<std::ptrdiff_t>(s * 3072 + lengths[s]),
                               dest.begin() + static_cast<std::ptrdiff_t>(at)));
        // For the three full segments this range is empty and the check holds by itself; it
        // matters for the last one.
        EXPECT_TRUE(std::all_of(dest.begin() + static_cast<std::ptrdiff_t>(at + lengths[s]),
                                dest.begin() + static_cast<std::ptrdiff_t>(at + 3072),
                                [](uint8_t b) { return b == 0; }));
    }
}

// The destination's images in order of minor: an older one takes the
// source's header and is marked for update, a missing one is appended from
// the source where it belongs.
TEST_F(AmDiskTest, DestinationSearchMarksOlderImagesAndAddsMissingOnes) {
    std::vector<ToolVolumeArea> source = Images(3);
    for (ToolVolumeArea& area : source) area.spec.stamp[4] = 5;
    std::vector<ToolVolumeArea> dest = Images(1);  // minor 0, older stamp
    dest[0].spec.stamp[4] = 1;
    ASSERT_TRUE(ToolWriteVolume(Path("source.img"), source));
    // Room for the source's three images and a header's read behind them.
    ASSERT_TRUE(ToolWriteVolume(Path("dest.img"), dest, 2 * (2048 + 3072) + AM_DISK_BOOTID_SIZE));
    ASSERT_EQ(amDiskSrcVolumeOpen(m_Source.get(), Path("source.img").c_str()), 0);
    ASSERT_EQ(amDiskSrcVolumeSearch(m_Source.get(), "SBZZ", 1, 0), -6);
    ASSERT_EQ(m_Source->imageCount, 3);
    ASSERT_EQ(amDiskDstVolumeOpen(m_Volume.get(), Path("dest.img").c_str()), 0);
    ASSERT_EQ(amDiskDstVolumeSearch(m_Source.get(), m_Volume.get(), "SBZZ", 1, 0), 0);
    ASSERT_EQ(m_Volume->imageCount, 3);
    // Sectors are 512 bytes, so an area of 5120 bytes takes 10 and the images start at sectors 0,
    // 10 and 20.
    const int64_t area = (2048 + 3072) / 512;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const AmDiskImage& image = m_Volume->images[i];
        EXPECT_EQ(image.update, 1);
        // The very same object in the source's table, not an equal copy.
        EXPECT_EQ(image.source, &m_Source->images[i]);
        EXPECT_EQ(image.header.minor, i);
        EXPECT_EQ(image.header.stamp[4], 5);
        EXPECT_EQ(image.sector, i * area);
    }
    // Copy, write the headers and verify every image: the destination then
    // holds the source's images.
    for (int i = 0; i < 3; ++i) {
        // Here the data goes before the header, while the test above writes the header first; the
        // calls work in either order.
        EXPECT_EQ(amDiskVolumeCopyDisk(m_Volume.get(), i), 0);
        EXPECT_EQ(amDiskVolumeCopyBootId(m_Volume.get(), i), 0);
        EXPECT_EQ(amDiskVolumeVerifyDisk(m_Volume.get(), i), 0);
    }
    // Counts the segments still to do over the whole volume, so it reaches 0 only once the last
    // image is finished.
    EXPECT_EQ(m_Volume->todoSegments, 0u);
    amDiskDstVolumeClose(m_Volume.get());
    const std::vector<uint8_t> copied = Read("dest.img");
    const std::vector<uint8_t> original = Read("source.img");
    ASSERT_GE(copied.size(), 3 * (2048 + 3072u));
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 3 * (2048 + 3072), copied.begin()));
    // Up to date now: a new search marks nothing.
    amDiskVolumeInit(m_Volume.get());
    // Only the destination is opened anew. The source is still open with its table from the first
    // search, which the comparison needs.
    ASSERT_EQ(amDiskDstVolumeOpen(m_Volume.get(), Path("dest.img").c_str()), 0);
    ASSERT_EQ(amDiskDstVolumeSearch(m_Source.get(), m_Volume.get(), "SBZZ", 1, 0), 0);
    ASSERT_EQ(m_Volume->imageCount, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_Volume->images[i].update, 0) << i;
    // 1 means that there was nothing to do; the same calls gave 0 while the image was marked for
    // update.
    EXPECT_EQ(amDiskVolumeCopyBootId(m_Volume.get(), 0), 1);
    EXPECT_EQ(amDiskVolumeCheckUpdate(m_Volume.get(), 0), 1);
}

TEST_F(AmDiskTest, CheckFindsBadSegmentsAndVerifyRefusesThem) {
    ToolVolumeArea image;
    image.data = ToolVolumeData(8 * 1024, 4);
    image.spec.segmentKb = 2;
    std::vector<uint8_t> bytes = ToolVolumeBytes({image});
    // Skips the header and two segments of 2048 bytes, so the changed byte is the sixth of segment
    // 2.
    bytes[2048 + 2 * 2048 + 5] ^= 0xFF;  // segment 2
    ASSERT_TRUE(testkit::WriteFile(Path("volume.img"), std::string(bytes.begin(), bytes.end())));
    ASSERT_EQ(amDiskDstVolumeOpen(m_Volume.get(), Path("volume.img").c_str()), 0);
    ASSERT_EQ(amDiskVolumeSearch(m_Volume.get(), 0), 0);
    // A bad segment is no error for the check: it returns 0 and leaves its findings in done and
    // the to-do counts.
    ASSERT_EQ(amDiskVolumeCheckDisk(m_Volume.get(), 0), 0);
    const AmDiskImage& found = m_Volume->images[0];
    EXPECT_EQ(std::vector<uint8_t>(found.done, found.done + 4), (std::vector<uint8_t>{1, 1, 0, 1}));
    EXPECT_EQ(found.segmentsToDo, 1u);
    // The one bad segment is 2 KB long, so that is all that is left to copy.
    EXPECT_EQ(found.kbToDo, 2u);
    EXPECT_EQ(m_Volume->todoSegments, 1u);
    // Without a source nothing can be copied or verified.
    EXPECT_EQ(amDiskVolumeCopyDisk(m_Volume.get(), 0), -4);
    // Makes the image its own source, which gets past the refusal for a missing source. The verify
    // then meets the damaged segment and returns -3.
    m_Volume->images[0].source = &m_Volume->images[0];
    EXPECT_EQ(amDiskVolumeVerifyDisk(m_Volume.get(), 0), -3);
    EXPECT_EQ(amDiskVolumeCheckDisk(m_Volume.get(), 3), -1);

    // An abort asked for during the check stops it after that segment.
    ProgressLog log;
    log.abortAfter = m_Volume.get();
    // The volume has four segments, so stopping at the second report leaves two of them
    // unreported.
    log.abortAt = 2;
    AmDiskProgress progress{0, 0, 0, Record, &log};
    EXPECT_EQ(amDiskVolumeCheckDiskEx(m_Volume.get(), 0, &progress), 2);
    EXPECT_EQ(log.percents.size(), 2u);
}

TEST_F(AmDiskTest, TheBootIdFileHoldsTheFirstSectorOfAReleaseHeader) {
    PlatformSetSystemRoot(m_Dirs.Root());
    const auto header = std::make_unique<AmDiskBootId>(ToolMakeBootId(ToolBootIdSpec{}, ToolVolumeData(4096, 5)));
    auto back = std::make_unique<AmDiskBootId>();
    // Nothing has been written yet, and a missing file reads as -5.
    EXPECT_EQ(amDiskBootIdFileRead(back.get()), -5);
    EXPECT_EQ(amDiskBootIdFileWrite(nullptr), -1);
    EXPECT_EQ(amDiskBootIdFileWrite(header.get()), -5);  // no /tmp to make the folder in
    // Writing any file under /tmp makes that folder, which is all the next write was lacking; it
    // makes the dizereve folder itself.
    ASSERT_TRUE(testkit::WriteFile(m_Dirs.Root() + "/tmp/other", ""));
    EXPECT_EQ(amDiskBootIdFileWrite(header.get()), 0);
    std::string file;
    ASSERT_TRUE(testkit::ReadFile(m_Dirs.Root() + "/tmp/dizereve/bootid", &file));
    EXPECT_EQ(file.size(), 512u);
    EXPECT_EQ(amDiskBootIdFileRead(back.get()), 0);
    // Only the first 512 bytes are compared, since the file holds no more of the header than that.
    EXPECT_EQ(std::memcmp(back.get(), header.get(), 512), 0);
    EXPECT_EQ(amDiskBootIdFileRemove(), 0);
    EXPECT_FALSE(testkit::FileExists(m_Dirs.Root() + "/tmp/dizereve/bootid"));
}

}  // namespace
