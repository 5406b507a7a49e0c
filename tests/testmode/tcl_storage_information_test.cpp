/*
 * Drives the storage information page with a backend set by the test and a system tree built under
 * a temporary root. The fixture writes the game's chunk file and registers the backend; a test
 * then arranges release images, opens the page and moves the library clock half a second so that
 * the page reads the backend. Later tests walk through the uninstall line with SERVICE and TEST
 * and inspect the files, programs, install record and volume afterwards. The backend is a global
 * pointer to a fixture member and has to be cleared before the fixture goes. The last test feeds
 * the release image parser directly.
 */
#include "testmode/tcl_storage_information.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <vector>

#include "board/am_chunk_data.h"
#include "board/am_disk.h"
#include "platform/install_volume.h"
#include "tests/testmode/tcl_machine_kit.h"
#include "tools/chunk_file_writer.h"
#include "tools/install_volume_writer.h"

namespace {

using tclkit::kService;
using tclkit::kTest;

// A backend that answers as the test sets it and, on YES, runs every
// uninstall step.
class TestStorage : public TCL_STORAGE {
public:
    // The call is counted even when it is set to fail, so a test can tell a refused uninstall from
    // one that was not asked for. With succeed at 0 nothing is touched and the page gets 0.
    int32_t Uninstall() override {
        ++uninstalls;
        if (!succeed) return 0;
        UnmountLoopDisks();
        deleted = DeleteReleaseImage();
        ClearInstallRecord();
        ClearDeliveryFolders();
        ClearBootInformation();
        return 1;
    }
    int32_t CanUninstallWithoutImages() override { return withoutImages; }
    int32_t IsReady() override { return ready; }
    int32_t IsGameInstalled() override { return installed; }

    // The values the base class asks for: by default the backend is ready, the game is installed
    // and an uninstall needs an image. deleted stays -1 until DeleteReleaseImage has given its
    // result.
    int32_t succeed = 1, withoutImages = 0, ready = 1, installed = 1;
    int32_t uninstalls = 0, deleted = -1;
};

std::string Image(const char* date, const char* version, const char* name) {
    ToolReleaseImage image;
    image.date = date;
    image.version = version;
    image.name = name;
    return ToolReleaseImageText(image);
}

class StorageInformationTest : public tclkit::MachinePageTest {
protected:
    // The chunk file has to be there before the page loads, because the game's name on the status
    // line is read from its GBID chunk.
    void SetUp() override {
        tclkit::MachinePageTest::SetUp();
        ASSERT_TRUE(ToolWriteChunkFile(dirs_.Root() + "/tmp/dizereve/dizereve",
                                       {{"GBID", ToolMakeGbid("SAMPLE SHOOTER", {"1 CREDIT"})}}));
        TclSetStorage(&storage_);
    }
    // storage_ dies with the fixture, so the global pointer is cleared first. The install volume
    // is global as well; one test points it into its own temporary directory, and the default is
    // put back here.
    void TearDown() override {
        TclSetStorage(nullptr);
        PlatformSetInstallVolume(kPlatformDefaultInstallImage);
        tclkit::MachinePageTest::TearDown();
    }
    // Opens the page and lets the library clock pass the first check.
    void OpenAndLoad(const uint8_t* gameInfo = nullptr) {
        // The first check comes 500000 microseconds after entry, so a single tick at exactly that
        // time is enough to load the page.
        Context(gameInfo);
        Open(&page_);
        clock_.now += 500000;
        Tick(0);
    }
    // Asks for all ten slots and leaves out the empty ones without stopping at the first, so that
    // an image listed after a gap would show up in the comparison.
    std::vector<std::string> ImageRows() {
        std::vector<std::string> rows;
        for (int slot = 0; slot < 10; ++slot) {
            const std::string row = Row(std::to_string(slot) + ")");
            if (!row.empty()) rows.push_back(row);
        }
        return rows;
    }

    TestStorage storage_;
    TCL_STORAGE_INFORMATION_MENU page_;
};

TEST_F(StorageInformationTest, WithoutABackendThePageKeepsCheckingAndExitWorks) {
    TclSetStorage(nullptr);
    Context();
    Open(&page_);
    // Each pass moves 600000, more than the half second between checks, so the page has five
    // chances to look for a backend and must stay unloaded through all of them.
    for (int i = 0; i < 5; ++i) {
        clock_.now += 600000;
        Tick(0);
    }
    EXPECT_EQ(Row("CHECKING"), "CHECKING");
    EXPECT_EQ(page_.IsLoaded(), 0);
    EXPECT_EQ(Row("->EXIT"), "->EXIT");
    Press(kService);  // UNINSTALL is grey: the cursor stays on EXIT
    EXPECT_EQ(Row("->EXIT"), "->EXIT");
    Press(kTest);
    EXPECT_EQ(test_.GetDepth(), 0);
}

TEST_F(StorageInformationTest, TheBackendIsReadHalfASecondAfterEntryAndOnlyWhenReady) {
    storage_.ready = 0;
    Context();
    Open(&page_);
    // Times since entry: at 400000 the backend is not asked; at 600000 it is asked and says no; it
    // turns ready at once, but the next question waits until 1100000.
    clock_.now += 400000;
    Tick(0);
    EXPECT_EQ(page_.IsLoaded(), 0);
    clock_.now += 200000;
    Tick(0);
    EXPECT_EQ(page_.IsLoaded(), 0) << "not ready";
    storage_.ready = 1;
    Tick(0);
    EXPECT_EQ(page_.IsLoaded(), 0) << "asked again only after another half second";
    clock_.now += 500000;
    Tick(0);
    EXPECT_EQ(page_.IsLoaded(), 1);
    EXPECT_EQ(Row("SAMPLE SHOOTER"), "SAMPLE SHOOTER");
}

// One row of the list test: the texts of the image files by slot, where an empty string leaves the
// slot without a usable image, and the rows expected on the page.
struct ListCase {
    const char* name;
    std::vector<std::string> images;
    std::vector<std::string> rows;
};

// A row shows the version in hexadecimal, a point and the slot in two digits: version 17 in slot 1
// reads 11.01. The date line is measured with its line end, so "2006/3/14" counts 10 and is
// refused, while "2006/03/14" counts 11 and passes. A bad slot ends the list, and good images
// after it stay hidden.
TEST_F(StorageInformationTest, ReleaseImagesAreListedUpToTheFirstMissingOrMalformedFile) {
    const std::string good = Image("2006/03/14", "3", "SAMP");
    const ListCase cases[] = {
        {"one image", {good}, {"0)  SAMP:3.00  2006/03/14"}},
        {"0 and 2 without 1", {good, "", good}, {"0)  SAMP:3.00  2006/03/14"}},
        {"slots count into the second version",
         {good, Image("2007/12/01", "17", "ABCD")},
         {"0)  SAMP:3.00  2006/03/14", "1)  ABCD:11.01  2007/12/01"}},
        {"names are cut to four characters", {Image("2006/03/14", "1", "ABCDEFGH")}, {"0)  ABCD:1.00  2006/03/14"}},
        {"a date line of six characters ends the list",
         {good, Image("6/3/1", "1", "X")},
         {"0)  SAMP:3.00  2006/03/14"}},
        {"a date line of ten characters with its end is too short", {Image("2006/3/14", "1", "X")}, {}},
        {"a date that does not read is malformed", {Image("not a date at all", "1", "X")}, {}},
        {"fewer than four lines", {"2006/03/14\nBUILD\n3\n"}, {}},
        {"no images", {}, {}},
    };
    for (const ListCase& c : cases) {
        // Removing the directory clears the previous case's images, which would otherwise fill
        // slots this case leaves empty. The chunk file lies in the same directory and so has to be
        // written again.
        std::filesystem::remove_all(dirs_.Root() + "/tmp/dizereve");
        ASSERT_TRUE(ToolWriteChunkFile(dirs_.Root() + "/tmp/dizereve/dizereve",
                                       {{"GBID", ToolMakeGbid("SAMPLE SHOOTER", {})}}));
        os_.releaseImages = c.images;
        ASSERT_TRUE(WriteOs());
        OpenAndLoad();
        EXPECT_EQ(ImageRows(), c.rows) << c.name;
        // UNINSTALL is offered only with an image listed.
        Press(kService);
        // Both sides are truth values: the cursor must reach UNINSTALL when at least one row is
        // expected, and must not when the list is empty.
        EXPECT_EQ(Row("->UNINSTALL") != "", !c.rows.empty()) << c.name;
        while (test_.GetDepth() > 0) test_.Pop();
    }
}

TEST_F(StorageInformationTest, AllTenSlotsAreListed) {
    os_.releaseImages.assign(10, Image("2006/03/14", "10", "SAMP"));
    ASSERT_TRUE(WriteOs());
    OpenAndLoad();
    const std::vector<std::string> rows = ImageRows();
    ASSERT_EQ(rows.size(), 10u);
    // Version 10 is a in hexadecimal and the last slot is 9, which gives a.09.
    EXPECT_EQ(rows[9], "9)  SAMP:a.09  2006/03/14");
}

TEST_F(StorageInformationTest, StatusGameIdAndProgramType) {
    struct Case {
        const char* name;
        bool chunk;
        int32_t installed;
        uint8_t type;
        const char* status;
        bool grey;
        const char* programType;
    } cases[] = {
        {"installed client", true, 1, 0, "SAMPLE SHOOTER", false, "CLIENT"},
        {"server", true, 1, 1, "SAMPLE SHOOTER", false, "SERVER"},
        {"another type in hexadecimal", true, 1, 0x1C, "SAMPLE SHOOTER", false, "1C"},
        {"not installed: the name in grey", true, 0, 0, "SAMPLE SHOOTER", true, "CLIENT"},
        {"no chunk file", false, 1, 0, "GAME PROGRAM NOT READY", true, "CLIENT"},
    };
    // The chunk file is removed and not written again, so the case without it has to stay last in
    // the table.
    for (const auto& c : cases) {
        if (!c.chunk) std::filesystem::remove(dirs_.Root() + "/tmp/dizereve/dizereve");
        storage_.installed = c.installed;
        // The game id is read from bytes 0 to 3 and the program type from byte 5. Types 0 and 1
        // have names; 0x1C has none and is shown as 1C.
        uint8_t info[64] = {'S', 'B', 'Z', 'Z', 0, c.type};
        // A new page for each case, so no loaded state carries over. It is a local, so the stack
        // is emptied before the end of the pass, while the page still exists.
        TCL_STORAGE_INFORMATION_MENU page;
        Context(info);
        Open(&page);
        clock_.now += 500000;
        Tick(0);
        EXPECT_EQ(std::string(page.GetStatusText()), c.status) << c.name;
        EXPECT_EQ(Row("GAME ID"), "GAME ID          SBZZ") << c.name;
        EXPECT_EQ(Row("PROGRAM TYPE"), std::string("PROGRAM TYPE     ") + c.programType) << c.name;
        // The text alone cannot tell an installed game from one that is not, since the name is the
        // same; the colour of the drawn call makes the difference.
        for (const auto& call : draw_.calls) {
            if (call.text == c.status) {
                EXPECT_EQ(call.color, c.grey ? kTclColorGrey : kTclColorNormal) << c.name;
            }
        }
        while (test_.GetDepth() > 0) test_.Pop();
    }
}

// No image is written here, so the backend's answer is the one thing that lets the cursor reach
// UNINSTALL.
TEST_F(StorageInformationTest, UninstallIsOfferedWithoutImagesWhenTheBackendSaysSo) {
    storage_.withoutImages = 1;
    OpenAndLoad();
    Press(kService);
    EXPECT_EQ(Row("->UNINSTALL"), "->UNINSTALL");
}

TEST_F(StorageInformationTest, YesAndNoAreChosenWithServiceAndNoCancels) {
    os_.releaseImages = {Image("2006/03/14", "3", "SAMP")};
    ASSERT_TRUE(WriteOs());
    OpenAndLoad();
    Press(kService);
    Press(kTest);
    TCL_STORAGE_UNINSTALL_ITEM* line = nullptr;
    // The item is found by its label, not by its position. The cast to the uninstall type relies
    // on that label belonging to that item alone.
    for (int32_t i = 0; i < page_.GetItemCount(); ++i) {
        if (std::string(page_.GetItem(i)->GetLabel()) == "UNINSTALL")
            line = static_cast<TCL_STORAGE_UNINSTALL_ITEM*>(page_.GetItem(i));
    }
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Row("->UNINSTALL"), "->UNINSTALL YES NO");
    // Choice 1 is NO and 0 is YES. The line opens on NO, so a second press of TEST by mistake
    // cancels and uninstalls nothing.
    EXPECT_EQ(line->GetChoice(), 1);
    // The underline sits under NO, then under YES.
    EXPECT_EQ(std::string(line->GetUnderline()).find('_'), 17u);
    Press(kService);
    EXPECT_EQ(line->GetChoice(), 0);
    // YES is underlined from column 13 and NO from 17; the four columns between them are the three
    // letters of YES and a blank.
    EXPECT_EQ(std::string(line->GetUnderline()).find("___"), 13u);
    Press(kService);
    EXPECT_EQ(line->GetChoice(), 1) << "two presses come back";
    Press(kTclInputLeft);
    EXPECT_EQ(line->GetChoice(), 0);
    Press(kTclInputRight);
    EXPECT_EQ(line->GetChoice(), 1);
    Press(kTest);  // NO
    EXPECT_EQ(line->IsChoosing(), 0);
    EXPECT_EQ(storage_.uninstalls, 0);
    EXPECT_EQ(Row("->UNINSTALL"), "->UNINSTALL");
    EXPECT_EQ(test_.GetDepth(), 1);
}

// The backend was asked once and returned 0. The page must not claim UNINSTALLED: YES and NO stay
// on the line and EXIT is still offered, so the operator can try again or leave.
TEST_F(StorageInformationTest, AFailedUninstallKeepsTheChoiceOpen) {
    storage_.succeed = 0;
    storage_.withoutImages = 1;
    OpenAndLoad();
    Press(kService);
    Press(kTest);
    Press(kService);  // YES
    Press(kTest);
    EXPECT_EQ(storage_.uninstalls, 1);
    EXPECT_EQ(Row("->UNINSTALL"), "->UNINSTALL YES NO");
    EXPECT_EQ(Row("EXIT"), "EXIT");
}

TEST_F(StorageInformationTest, UninstallActsOnlyInTheSandboxRootAndThenTestLeaves) {
    const std::string root = dirs_.Root();
    os_.releaseImages = {Image("2006/03/14", "3", "SAMP"), Image("2006/04/01", "4", "SAMP")};
    ASSERT_TRUE(WriteOs());
    // The page's small state files, written here so that their absence after the uninstall means
    // something; the check below also covers the image files 0 and 1.
    for (const char* name : {"keydisc", "gameid", "major", "minor", "dipsw"}) {
        ASSERT_TRUE(WriteSystemFile(std::string("/tmp/dizereve/") + name, "x"));
    }
    // Delivery folders: files and a link go, a subfolder and the link's
    // target outside the root stay.
    const std::string outside = dirs_.Base() + "/outside.txt";
    // The target has content of its own outside the root. If the clearing followed the link
    // instead of removing it, this file would be lost.
    ASSERT_TRUE(testkit::WriteFile(outside, "keep"));
    ASSERT_TRUE(WriteSystemFile("/mnt/fdc/deliver/a.bin", "a"));
    ASSERT_TRUE(WriteSystemFile("/mnt/fdc/work/sub/b.bin", "b"));
    std::filesystem::create_directories(root + "/mnt/fdc/net");
    ASSERT_EQ(symlink(outside.c_str(), (root + "/mnt/fdc/net/link").c_str()), 0);
    ASSERT_TRUE(WriteSystemFile("/etc/init.d/gfetcherd", "#!/bin/sh\n"));
    // Loop disks: disk1 lies on the root's device, disk3 on another one.
    std::filesystem::create_directories(root + "/mnt/disk1");
    // /proc is a file system of its own, so a link to it gives disk3 another device number than
    // the root without mounting anything. The plain directory disk1 must then be left out of the
    // umount calls.
    ASSERT_EQ(symlink("/proc", (root + "/mnt/disk3").c_str()), 0);
    // The install volume with two release images.
    const std::string volume = dirs_.Nvram() + "/install.img";
    // Two areas of 8192 bytes that differ in minor version and content, so the uninstall has more
    // than one release image to remove from the volume.
    ToolVolumeArea first, second;
    first.data = ToolVolumeData(8192, 1);
    second.spec.minor = 1;
    second.data = ToolVolumeData(8192, 2);
    ASSERT_TRUE(ToolWriteVolume(volume, {first, second}));
    PlatformSetInstallVolume(volume);
    // Fills the 48 bytes of the first stored copy with 0x5A, so that the zeros found later must
    // come from the uninstall and not from an empty backup memory.
    backup_.Poke(amSysDataRecordTable[AM_SYSDATA_RECORD_INSTALL][0].device,
                 amSysDataRecordTable[AM_SYSDATA_RECORD_INSTALL][0].address, std::vector<uint8_t>(48, 0x5A));

    OpenAndLoad();
    Press(kService);
    Press(kTest);
    Press(kService);  // YES
    // Cleared between choosing YES and confirming it, so the list below holds just the programs
    // the uninstall itself ran.
    programs_.Clear();
    Press(kTest);
    ASSERT_EQ(storage_.uninstalls, 1);
    EXPECT_EQ(storage_.deleted, 1);
    // The order counts too: the disk is unmounted before its loop device is detached, because a
    // loop device still in use by a mount cannot simply be freed. Every path starts with the
    // sandbox root.
    EXPECT_EQ(programs_.Calls(),
              (std::vector<std::string>{"umount -r " + root + "/mnt/disk3", "losetup -d " + root + "/dev/loop/3",
                                        root + "/etc/init.d/gfetcherd stop"}));
    EXPECT_TRUE(testkit::FileExists(outside));
    EXPECT_FALSE(testkit::FileExists(root + "/mnt/fdc/net/link"));
    EXPECT_FALSE(testkit::FileExists(root + "/mnt/fdc/deliver/a.bin"));
    EXPECT_TRUE(testkit::FileExists(root + "/mnt/fdc/work/sub/b.bin"));
    for (const char* name : {"keydisc", "gameid", "major", "minor", "dipsw", "0", "1"}) {
        EXPECT_FALSE(testkit::FileExists(root + "/tmp/dizereve/" + name)) << name;
    }
    // The size goes in as the room in the buffer and comes back as 0: the call itself succeeds,
    // but no GBID data is left to read.
    uint32_t size = 16;
    uint8_t gbid[16];
    EXPECT_EQ(amChunkDataGet("/tmp/dizereve/dizereve", "GBID", gbid, &size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(storage_.IsUninstalled());
    // The install record is zeros behind its check value; the volume has no
    // release image left.
    const std::vector<uint8_t> record = Stored(AM_SYSDATA_RECORD_INSTALL);
    ASSERT_EQ(record.size(), 48u);
    // The first 8 bytes are skipped because they hold the check value and need not be zero; the
    // other 40 of the 48 are the cleared contents.
    EXPECT_EQ(std::vector<uint8_t>(record.begin() + 8, record.end()), std::vector<uint8_t>(40, 0));
    AmDiskVolume* found = new AmDiskVolume;
    amDiskVolumeInit(found);
    ASSERT_EQ(amDiskSrcVolumeOpen(found, kPlatformInstallDevice), 0);
    // A search that finds no image still returns 0, so the result alone proves little and the
    // count has to be checked as well.
    EXPECT_EQ(amDiskVolumeSearch(found, 0), 0);
    EXPECT_EQ(found->imageCount, 0);
    amDiskDstVolumeClose(found);
    delete found;

    // The line blinks, then stays; EXIT is gone and TEST leaves.
    EXPECT_EQ(Row("->UNINSTALLED"), "->UNINSTALLED");
    EXPECT_EQ(Row("EXIT"), "");
    EXPECT_EQ(Row("PRESS TEST TO EXIT"), "PRESS TEST TO EXIT");
    // The library clock is not moved here, so the 180 ticks alone must carry the line past its
    // blinking.
    for (int i = 0; i < 180; ++i) Tick(0);
    EXPECT_EQ(Row("->UNINSTALLED"), "->UNINSTALLED");
    Press(kTest);
    EXPECT_EQ(storage_.uninstalls, 1) << "TEST does nothing more on the line";
    EXPECT_EQ(test_.GetDepth(), 0);

    // A new visit checks again.
    test_.Push(&page_);
    // The same page object is pushed again after an uninstall. It has to drop the UNINSTALLED line
    // and its loaded state and bring back EXIT and the help text.
    Tick(0);
    Tick(0);
    EXPECT_EQ(Row("CHECKING"), "CHECKING");
    EXPECT_EQ(Row("UNINSTALL"), "UNINSTALL");
    EXPECT_EQ(Row("->EXIT"), "->EXIT");
    EXPECT_EQ(Row("SELECT WITH SERVICE"), "SELECT WITH SERVICE AND PRESS TEST");
}

// A release image file has the date on line one, the version on line three and the name on line
// four; line two is not kept. NAMES is cut to NAME, and v1 reads as version 0 without making the
// file bad. "2006/03 14:00" is long enough but yields two numbers where three are needed.
TEST_F(StorageInformationTest, ReleaseImageParser) {
    struct Case {
        const char* name;
        std::string text;
        bool good;
        TclReleaseImage image;
    } cases[] = {
        {"whole", "2006/03/14\nx\n12\nNAME\n", true, {2006, 3, 14, 12, "NAME"}},
        {"no line end on the name", "2006/03/14\nx\n12\nNAMES", true, {2006, 3, 14, 12, "NAME"}},
        {"version not a number reads 0", "2006/03/14\nx\nv1\nAB\n", true, {2006, 3, 14, 0, "AB"}},
        {"carriage returns", "2006/03/14\r\nx\r\n5\r\nAB\r\n", true, {2006, 3, 14, 5, "AB"}},
        {"empty", "", false, {}},
        {"three lines", "2006/03/14\nx\n12\n", false, {}},
        {"date of two numbers", "2006/03 14:00\nx\n1\nA\n", false, {}},
    };
    for (const Case& c : cases) {
        TclReleaseImage image;
        EXPECT_EQ(TclParseReleaseImage(c.text, &image), c.good) << c.name;
        // After a refusal the contents of image are not part of the contract checked here, so the
        // fields are compared for good texts alone.
        if (!c.good) continue;
        EXPECT_EQ(image.year, c.image.year) << c.name;
        EXPECT_EQ(image.month, c.image.month) << c.name;
        EXPECT_EQ(image.day, c.image.day) << c.name;
        EXPECT_EQ(image.version, c.image.version) << c.name;
        EXPECT_STREQ(image.name, c.image.name) << c.name;
    }
}

}  // namespace
