#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "board/am_misc.h"
#include "testmode/tcl_menu.h"

// STORAGE INFORMATION: the installed game's name, its game id and program
// type, up to ten release images ("/tmp/dizereve/0" to "9") and UNINSTALL
// with a YES/NO choice. Everything that inspects or changes the storage
// goes through a registered storage backend (TCL_STORAGE); without one the
// page shows "CHECKING" and UNINSTALL stays grey. The test program and the
// game register none.

// A storage backend. The answers of the class itself: no uninstall, ready,
// game installed. Its members are the uninstall steps a backend's Uninstall
// may run; they act under the system root (platform/system_paths.h) and run
// programs as fixed argument lists through the command seam.
class TCL_STORAGE {
public:
    TCL_STORAGE() = default;
    virtual ~TCL_STORAGE() = default;
    TCL_STORAGE(const TCL_STORAGE&) = delete;
    TCL_STORAGE& operator=(const TCL_STORAGE&) = delete;

    // Non-zero on success.
    virtual int32_t Uninstall() { return 0; }
    // Non-zero: UNINSTALL is offered even when no release image is listed.
    virtual int32_t CanUninstallWithoutImages() { return 0; }
    // Non-zero when the storage can be read now (asked every half second).
    virtual int32_t IsReady() { return 1; }
    // 0: the installed game's name is shown grey.
    virtual int32_t IsGameInstalled() { return 1; }

    // From "/mnt/disk9" down to "/mnt/disk0": a folder on another device than
    // the root's is unmounted ("umount -r") and its loop device detached
    // ("losetup -d /dev/loop/N").
    void UnmountLoopDisks();
    // Deletes every release image of the install volume: 1 on success or
    // when none was found, 0 on an error (with its message).
    int32_t DeleteReleaseImage();
    // Writes the install record (EEPROM 0x140, mirror 0x340) as zeros.
    void ClearInstallRecord();
    // Deletes the regular files and symbolic links directly in a folder (a
    // system path); subfolders and a folder that cannot be opened are left.
    void DeleteFilesIn(const char* folder);
    // Stops the delivery daemon when its init script exists, then empties
    // the four delivery folders.
    void ClearDeliveryFolders();
    // Empties the "GBID" chunk of "/tmp/dizereve/dizereve", sets the
    // uninstalled flag and deletes the boot loader's other files there.
    void ClearBootInformation();

    int32_t IsUninstalled() const { return uninstalled_; }

private:
    int32_t uninstalled_ = 0;
};

// The registered backend (null until a program registers one).
void TclSetStorage(TCL_STORAGE* storage);
TCL_STORAGE* TclGetStorage();

// One release image file: line 1 the date "%d/%d/%d", line 2 unread, line 3
// the version, line 4 the name (first four characters kept).
struct TclReleaseImage {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t version = 0;
    char name[5] = {};
};
// False for a malformed file: fewer than four lines, a first line of ten
// characters or fewer with its line end, or a date that does not read as
// three numbers.
bool TclParseReleaseImage(const std::string& text, TclReleaseImage* image);

// One release image line (not selectable).
class TCL_STORAGE_UNINSTALL_STRING_ITEM : public TCL_ITEM {
public:
    TCL_STORAGE_UNINSTALL_STRING_ITEM() : TCL_ITEM("") {}
    TCL_POINT Draw(TCL_POINT pos) override;
    void Set(int32_t slot, const TclReleaseImage& image);

private:
    int32_t slot_ = 0;
    TclReleaseImage image_;
};

// UNINSTALL: TEST offers YES and NO (NO first), SERVICE or left/right move
// between them, TEST on YES runs the backend's Uninstall.
class TCL_STORAGE_UNINSTALL_ITEM : public TCL_CURSOR_ITEM {
public:
    explicit TCL_STORAGE_UNINSTALL_ITEM(const char* label) : TCL_CURSOR_ITEM(label) {}
    void OnTick(uint32_t flags) override;
    TCL_POINT Draw(TCL_POINT pos) override;
    const char* GetText() override;
    void OnDecide() override;
    virtual void MoveChoice(int32_t step);

    int32_t IsUninstalled() const { return uninstalled_; }
    void ClearUninstalled() { uninstalled_ = 0; }
    int32_t IsChoosing() const { return choosing_; }
    int32_t GetChoice() const { return choice_; }
    const char* GetUnderline() const { return underline_; }

private:
    int32_t uninstalled_ = 0;
    int32_t choosing_ = 0;
    int32_t choice_ = 1;
    int32_t countdown_ = 0;
    char text_[kTclTextSize] = {};
    char underline_[kTclTextSize] = {};
};

class TCL_STORAGE_INFORMATION_MENU : public TCL_MENU {
public:
    TCL_STORAGE_INFORMATION_MENU();
    void OnEnter() override;
    void OnExit() override;
    TCL_POINT Draw(TCL_POINT pos) override;

    int32_t IsLoaded() const { return loaded_; }
    const char* GetStatusText() const { return status_; }

private:
    void FillStatus(int32_t installed);
    void FillIds();
    int32_t ListImages();

    char gameId_[kTclTextSize] = {};
    char status_[kTclTextSize] = {};
    char programType_[kTclTextSize] = {};
    int32_t loaded_ = 0;
    int32_t uninstallable_ = 0;
    AmMiscTime lastCheck_ = {};

    TCL_TITLE_ITEM title_;
    TCL_STRING_ITEM statusLine_;
    TCL_STRING_ITEM gameIdLine_;
    TCL_STRING_ITEM programTypeLine_;
    TCL_ITEM blank_;
    TCL_STORAGE_UNINSTALL_STRING_ITEM images_[10];
    TCL_ITEM imagesEnd_;
    TCL_STORAGE_UNINSTALL_ITEM uninstall_;
    TCL_LINK_ITEM exit_;
    TCL_GUIDE_ITEM guide_;
};

// The page's creator, for the game test menu.
std::unique_ptr<TCL_MENU> TclCreateStorageInformationMenu();
