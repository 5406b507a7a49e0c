/*
 * Carries out the uninstall steps a storage backend can run, reads release image files, and draws
 * the UNINSTALL line and its page. The page loads in Draw: while a backend is registered and
 * nothing is loaded yet, it asks at intervals whether the storage is ready, then fills its texts
 * once and decides whether UNINSTALL is enabled. A successful Uninstall sets a flag in the
 * UNINSTALL line, which Draw reads to hide EXIT and change the guide, and OnExit reads to put the
 * page back to its first state.
 */
#include "testmode/tcl_storage_information.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board/am_backup.h"
#include "board/am_chunk_data.h"
#include "board/am_disk.h"
#include "board/am_sysdata.h"
#include "platform/install_volume.h"
#include "platform/process_run.h"
#include "platform/system_paths.h"
#include "testmode/test_data_context.h"

namespace {

TCL_STORAGE* g_storage = nullptr;

constexpr char kBootFolder[] = "/tmp/dizereve";
constexpr char kChunkFile[] = "/tmp/dizereve/dizereve";
// Also the length of the page's images_ array, which ListImages indexes up to this bound, so the
// two must change together.
constexpr int32_t kImageSlots = 10;
constexpr int32_t kCheckInterval = 499999;  // microseconds between backend checks
constexpr int32_t kBlinkTicks = 180;

std::string SlotPath(const char* format, int32_t n) {
    char path[64];
    std::snprintf(path, sizeof path, format, n);
    return path;
}

void RunProgram(const std::vector<std::string>& argv) {
    std::vector<const char*> args;
    for (const std::string& arg : argv) args.push_back(arg.c_str());
    args.push_back(nullptr);
    PlatformRunProgram(args.data());
}

void UnlinkSystemFile(const std::string& path) {
    const std::string host = PlatformSystemPath(path);
    if (!host.empty()) unlink(host.c_str());
}

// The lines of a text as a line reader gives them, each with its line end.
std::vector<std::string> TextLines(const std::string& text) {
    // A last line without a line end is kept, and a final line end adds no empty line: "a\nb"
    // gives two lines, "a\n" one, an empty text none.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

}  // namespace

void TclSetStorage(TCL_STORAGE* storage) { g_storage = storage; }
TCL_STORAGE* TclGetStorage() { return g_storage; }

// ---- uninstall steps

void TCL_STORAGE::UnmountLoopDisks() {
    struct stat root = {};
    if (stat(PlatformSystemPath("/").c_str(), &root) != 0) return;
    for (int32_t n = 9; n >= 0; --n) {
        const std::string disk = PlatformSystemPath(SlotPath("/mnt/disk%d", n));
        struct stat mounted = {};
        if (disk.empty() || stat(disk.c_str(), &mounted) != 0 || mounted.st_dev == root.st_dev) continue;
        // The unmount goes first because a loop device stays busy while its file system is
        // mounted.
        RunProgram({"umount", "-r", disk});
        RunProgram({"losetup", "-d", PlatformSystemPath(SlotPath("/dev/loop/%d", n))});
    }
}

int32_t TCL_STORAGE::DeleteReleaseImage() {
    auto volume = std::make_unique<AmDiskVolume>();
    amDiskVolumeInit(volume.get());
    int result = amDiskDstVolumeOpen(volume.get(), kPlatformInstallDevice);
    if (result != 0) {
        std::printf("ERROR: amDiskDstVolumeOpen: %d\n", result);
        return 0;
    }
    // From here on an error only clears ok, so that every path reaches the close below; only a
    // failed open returns early.
    int32_t ok = 1;
    result = amDiskVolumeSearch(volume.get(), 0);
    if (result < 0) {
        std::printf("ERROR: amDiskVolumeSearch: %d\n", result);
        ok = 0;
    } else if (volume->imageCount == 0) {
        std::printf("INFO: No release image fount on destination device\n");
    } else {
        result = amDiskVolumeDelete(volume.get(), 0);
        if (result != 0) {
            std::printf("ERROR: amDiskVolumeDelete: %d\n", result);
            ok = 0;
        }
    }
    amDiskDstVolumeClose(volume.get());
    return ok;
}

void TCL_STORAGE::ClearInstallRecord() {
    AmSysDataInstallRecord record;
    std::memset(&record, 0, sizeof record);
    amBackupRecordWriteDup(&record, amSysDataRecordTable[AM_SYSDATA_RECORD_INSTALL]);
}

void TCL_STORAGE::DeleteFilesIn(const char* folder) {
    const std::string host = folder ? PlatformSystemPath(folder) : std::string();
    DIR* dir = host.empty() ? nullptr : opendir(host.c_str());
    if (!dir) return;
    // Paths are gathered first and deleted after closedir, so the folder does not change while
    // readdir walks it.
    std::vector<std::string> doomed;
    while (dirent* entry = readdir(dir)) {
        const std::string path = host + "/" + entry->d_name;
        struct stat st = {};
        // lstat judges a symbolic link as itself: the link is deleted and its target left alone,
        // and a link to a folder counts as a link.
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) doomed.push_back(path);
    }
    closedir(dir);
    for (const std::string& path : doomed) unlink(path.c_str());
}

void TCL_STORAGE::ClearDeliveryFolders() {
    const std::string script = PlatformSystemPath("/etc/init.d/gfetcherd");
    struct stat st = {};
    // The stop runs before the emptying, since a daemon still at work could add files to a folder
    // already done.
    if (!script.empty() && stat(script.c_str(), &st) == 0 && S_ISREG(st.st_mode)) RunProgram({script, "stop"});
    for (const char* folder : {"/mnt/fdc/deliver", "/mnt/fdc/dvd", "/mnt/fdc/net", "/mnt/fdc/work"}) {
        DeleteFilesIn(folder);
    }
}

void TCL_STORAGE::ClearBootInformation() {
    amChunkDataSet(kChunkFile, "GBID", nullptr, 0);
    uninstalled_ = 1;
    for (const char* name : {"keydisc", "gameid", "major", "minor", "dipsw"}) {
        UnlinkSystemFile(std::string(kBootFolder) + "/" + name);
    }
    for (int32_t n = 0; n < kImageSlots; ++n) UnlinkSystemFile(SlotPath("/tmp/dizereve/%d", n));
}

// ---- release images

bool TclParseReleaseImage(const std::string& text, TclReleaseImage* image) {
    const std::vector<std::string> lines = TextLines(text);
    // The length counts the line end, so "2001/02/03" with one has 11 characters and passes, while
    // "2001/2/03" has 10 and is refused.
    if (lines.size() < 4 || lines[0].size() <= 10) return false;
    // Fields are read into a local copy, so the caller's image stays untouched when false is
    // returned.
    TclReleaseImage parsed;
    // A date that does not read would show whatever the fields held.
    if (std::sscanf(lines[0].c_str(), "%d/%d/%d", &parsed.year, &parsed.month, &parsed.day) != 3) return false;
    if (std::sscanf(lines[2].c_str(), "%d", &parsed.version) != 1) parsed.version = 0;
    size_t n = 0;
    for (char c : lines[3]) {
        if (c == '\n' || c == '\r' || c == '\0' || n == 4) break;
        parsed.name[n++] = c;
    }
    parsed.name[n] = '\0';
    *image = parsed;
    return true;
}

void TCL_STORAGE_UNINSTALL_STRING_ITEM::Set(int32_t slot, const TclReleaseImage& image) {
    slot_ = slot;
    image_ = image;
}

TCL_POINT TCL_STORAGE_UNINSTALL_STRING_ITEM::Draw(TCL_POINT pos) {
    if (!IsVisible()) return pos;
    char number[8];
    // The slot is padded to four columns and the version printed in hexadecimal: slot 3, name
    // ABCD, version 18 and the date 2001/2/3 give "3)  ABCD:12.03  2001/02/03".
    std::snprintf(number, sizeof number, "%d)", slot_);
    char text[kTclTextSize];
    // The second version number is the slot, as the boot loader numbers it.
    std::snprintf(text, sizeof text, "%-4s%s:%x.%02x  %04d/%02d/%02d", number, image_.name, image_.version, slot_,
                  image_.year, image_.month, image_.day);
    SetText(text);
    return TCL_ITEM::Draw(pos);
}

// ---- UNINSTALL line

const char* TCL_STORAGE_UNINSTALL_ITEM::GetText() {
    const char* cursorText = TCL_CURSOR_ITEM::GetText();
    if (!choosing_) return cursorText;
    std::snprintf(text_, sizeof text_, "%s YES NO", cursorText);
    // A row of 30 blanks between two tabs, with underscores for the chosen word. NO starts four
    // places after YES (17 against 13) because YES and its space take four characters. Both
    // offsets depend on the length of the cursor text with its label, so a longer label needs new
    // ones.
    char blanks[33];
    blanks[0] = '\t';
    std::memset(blanks + 1, ' ', 30);
    blanks[31] = '\t';
    blanks[32] = '\0';
    if (choice_ == 0) {
        std::memset(blanks + 13, '_', 3);
    } else {
        std::memset(blanks + 17, '_', 2);
    }
    std::snprintf(underline_, sizeof underline_, "%s", blanks);
    return text_;
}

TCL_POINT TCL_STORAGE_UNINSTALL_ITEM::Draw(TCL_POINT pos) {
    if (!IsVisible()) return pos;
    // GetText also refills underline_, so it must run before the underline row is drawn. Both rows
    // go to the same position, the text last.
    const char* text = GetText();
    if (choosing_) DrawRow(pos, underline_, 1);
    DrawRow(pos, text, GetAttribute());
    pos.Offset(0, 1);
    return pos;
}

void TCL_STORAGE_UNINSTALL_ITEM::OnTick(uint32_t flags) {
    // The countdown runs wherever the cursor is. uninstalled_ is tested as well because
    // ClearUninstalled leaves countdown_ alone: after a page left early, a remaining count would
    // otherwise overwrite the restored label.
    if (uninstalled_ && countdown_ > 0 && --countdown_ == 0) SetText("UNINSTALLED");
    StoreCursorFlag(flags);
    if (!(flags & kTclFlagCursor)) return;
    if (flags & kTclFlagDecide) OnDecide();
    // While the choice is open, up and down do not reach OnUp and OnDown, and after an uninstall
    // neither branch runs, so this line moves no cursor in both cases.
    if (choosing_) {
        if (flags & (kTclInputUp << 8)) return;
        if (flags & (kTclInputLeft << 8)) {
            MoveChoice(-1);
        } else if ((flags & (kTclInputRight << 8)) || (flags & (kTclInputService << 16))) {
            MoveChoice(1);
        }
    } else if (!uninstalled_) {
        if (flags & kTclFlagUp) {
            OnUp();
        } else if (flags & kTclFlagDown) {
            OnDown();
        }
    }
}

// The first decide opens the choice, one on NO (choice_ 1) closes it, and one on YES (choice_ 0)
// calls the backend. Without a backend, or when Uninstall returns 0, the choice stays open on YES
// and another decide tries again.
void TCL_STORAGE_UNINSTALL_ITEM::OnDecide() {
    if (!uninstalled_ && !choosing_) {
        choosing_ = 1;
    } else if (choosing_ && choice_ == 1) {
        choosing_ = 0;
    } else if (choosing_ && choice_ == 0) {
        TCL_STORAGE* storage = TclGetStorage();
        if (storage && storage->Uninstall()) {
            uninstalled_ = 1;
            SetText("\tUNINSTALLED\t");
            countdown_ = kBlinkTicks;
            choosing_ = 0;
            choice_ = 1;
        }
    }
}

void TCL_STORAGE_UNINSTALL_ITEM::MoveChoice(int32_t step) {
    if (step < 0) {
        choice_ = choice_ == 0 ? 1 : choice_ - 1;
    } else if (step > 0) {
        choice_ = choice_ == 1 ? 0 : choice_ + 1;
    }
}

// ---- the page

TCL_STORAGE_INFORMATION_MENU::TCL_STORAGE_INFORMATION_MENU()
    : title_("STORAGE INFORMATION"),
      statusLine_("", status_),
      gameIdLine_("  GAME ID          ", gameId_),
      programTypeLine_("  PROGRAM TYPE     ", programType_),
      blank_(" "),
      imagesEnd_(" "),
      uninstall_("UNINSTALL"),
      exit_("EXIT", nullptr),
      guide_("SELECT WITH SERVICE AND PRESS TEST", 0) {
    // The lines were given these buffers in the initializer list, and later code changes what they
    // show by writing to the buffers alone.
    std::snprintf(status_, sizeof status_, "\tCHECKING\t");
    std::snprintf(gameId_, sizeof gameId_, "    ");
    std::snprintf(programType_, sizeof programType_, "      ");
    statusLine_.SetAlign(3);
    AddItem(&title_);
    AddItem(&statusLine_);
    AddItem(&gameIdLine_);
    AddItem(&programTypeLine_);
    AddItem(&blank_);
    for (TCL_STORAGE_UNINSTALL_STRING_ITEM& image : images_) {
        image.SetVisible(0);
        AddItem(&image);
    }
    imagesEnd_.SetVisible(0);
    AddItem(&imagesEnd_);
    AddItem(&uninstall_);
    AddItem(&exit_);
    AddItem(&guide_);
    SetCursor(-1);
}

void TCL_STORAGE_INFORMATION_MENU::OnEnter() {
    std::printf("TCL_STORAGE_INFORMATION_MENU::OnEnter\n");
    for (TCL_STORAGE_UNINSTALL_STRING_ITEM& image : images_) image.SetVisible(0);
    imagesEnd_.SetVisible(0);
    uninstall_.SetDisable(1);
    guide_.SetDisable(0);
    uninstall_.ClearUninstalled();
    loaded_ = 0;
    uninstallable_ = 0;
    // Counting from the entry puts the first backend check a full interval later.
    amMiscTimeGet(&lastCheck_);
    SetCursor(-1);
}

void TCL_STORAGE_INFORMATION_MENU::OnExit() {
    std::printf("TCL_STORAGE_INFORMATION_MENU::OnExit\n");
    // Without an uninstall the texts stay for the next visit; after one, the changes made by Draw
    // and the UNINSTALL line are undone below.
    if (!uninstall_.IsUninstalled()) return;
    std::printf("TCL_STORAGE_INFORMATION_MENU::OnExit Uninstalled\n");
    loaded_ = 0;
    uninstallable_ = 0;
    std::snprintf(status_, sizeof status_, "\tCHECKING\t");
    statusLine_.SetAlign(0);
    std::snprintf(gameId_, sizeof gameId_, "    ");
    std::snprintf(programType_, sizeof programType_, "      ");
    uninstall_.SetDisable(1);
    uninstall_.SetText("UNINSTALL");
    exit_.SetVisible(1);
    guide_.SetText("SELECT WITH SERVICE AND PRESS TEST");
    guide_.SetExitEnabled(0);
    uninstall_.ClearUninstalled();
}

void TCL_STORAGE_INFORMATION_MENU::FillStatus(int32_t installed) {
    statusLine_.SetAlign(0);
    uint8_t chunk[512] = {};
    uint32_t size = sizeof chunk;
    const int result = amChunkDataGet(kChunkFile, "GBID", chunk, &size);
    if (result != 0 || size == 0) {
        std::snprintf(status_, sizeof status_, "GAME PROGRAM NOT READY");
        statusLine_.SetDisable(1);
        return;
    }
    char name[64] = {};
    // The name starts at byte 96 of the chunk and is cut to 63 bytes, so the zero-filled buffer
    // keeps its terminator. A size of 100 copies 4 bytes, 512 copies 63, and 96 or less leaves the
    // name empty.
    if (size > 96) std::memcpy(name, chunk + 96, std::min<uint32_t>(size - 96, 63));
    std::snprintf(status_, sizeof status_, "%s", name);
    statusLine_.SetDisable(installed ? 0 : 1);
}

void TCL_STORAGE_INFORMATION_MENU::FillIds() {
    TestDataContext* context = TestDataContext::GetCurrent();
    uint8_t info[64] = {};
    if (context) std::memcpy(info, context->GetGameInfo(), sizeof info);
    char id[5] = {};
    std::memcpy(id, info, 4);
    std::snprintf(gameId_, sizeof gameId_, "%s", id);
    if (info[5] == 0) {
        std::snprintf(programType_, sizeof programType_, "CLIENT");
    } else if (info[5] == 1) {
        std::snprintf(programType_, sizeof programType_, "SERVER");
    } else {
        std::snprintf(programType_, sizeof programType_, "%02X", info[5]);
    }
}

int32_t TCL_STORAGE_INFORMATION_MENU::ListImages() {
    int32_t count = 0;
    for (; count < kImageSlots; ++count) {
        std::string text;
        TclReleaseImage image;
        // The list ends at the first slot that cannot be read or parsed, so files 0, 1 and 3 give
        // a count of 2 and slot 3 is not shown.
        if (!PlatformReadTextFile(PlatformSystemPath(SlotPath("/tmp/dizereve/%d", count)), &text, 4096) ||
            !TclParseReleaseImage(text, &image)) {
            break;
        }
        images_[count].Set(count, image);
        images_[count].SetVisible(1);
    }
    if (count > 0) imagesEnd_.SetVisible(1);
    return count;
}

TCL_POINT TCL_STORAGE_INFORMATION_MENU::Draw(TCL_POINT pos) {
    TCL_STORAGE* storage = TclGetStorage();
    if (storage && !loaded_) {
        AmMiscTime now = {};
        amMiscTimeGet(&now);
        // The comparison is strict, so a check is due from 500000 microseconds on. lastCheck_
        // moves before IsReady is asked, so a storage that is not ready waits another interval.
        if (amMiscTimeDiff(&lastCheck_, &now) > kCheckInterval) {
            lastCheck_ = now;
            if (storage->IsReady()) {
                FillStatus(storage->IsGameInstalled());
                FillIds();
                const int32_t images = ListImages();
                if (storage->CanUninstallWithoutImages() || images > 0) {
                    uninstall_.SetDisable(0);
                    uninstallable_ = 1;
                } else {
                    uninstall_.SetDisable(1);
                }
                loaded_ = 1;
            }
        }
    }
    // With EXIT hidden, the guide's own exit is the way off the page, so the two change together.
    // Repeating this on later draws changes nothing more.
    if (storage && uninstall_.IsUninstalled() && uninstallable_) {
        exit_.SetVisible(0);
        guide_.SetText("PRESS TEST TO EXIT");
        guide_.SetExitEnabled(1);
    }
    return TCL_MENU::Draw(pos);
}

std::unique_ptr<TCL_MENU> TclCreateStorageInformationMenu() { return std::make_unique<TCL_STORAGE_INFORMATION_MENU>(); }
