#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/ko_object.h"
#include "platform/video_mode.h"

typedef unsigned long XID;
typedef XID Window;
typedef struct __GLXcontextRec* GLXContext;

// Settings and slot layout of the framework's application. The tag stays
// "BASE". Sizes of 0 given to the constructor mean 640 x 480, a refresh of 0
// means 60 Hz and a null title the framework's sample title; the title names
// the window and its icon.
class KoApplicationBase : public KoObject {
public:
    KoApplicationBase(const char* title, int32_t windowWidth, int32_t windowHeight, int32_t modeWidth,
                      int32_t modeHeight, int32_t refreshRate, int argc, char** argv);
    ~KoApplicationBase() override;

    virtual int StartServers() = 0;
    virtual int Initialize() = 0;
    virtual int Update() = 0;
    virtual int Finalize() = 0;
    virtual int FrameBegin() = 0;
    virtual int FrameEnd() = 0;
    virtual int UpdateBegin() { return 1; }
    virtual int UpdateEnd() { return 1; }
    virtual int CreateWindow(int32_t startArgument) = 0;
    virtual int SetCursor(int show) = 0;

    const char* GetApplicationName() const { return m_ApplicationName; }
    const char* GetTitle() const { return m_Title; }
    int32_t GetWindowWidth() const { return m_WindowWidth; }
    int32_t GetWindowHeight() const { return m_WindowHeight; }
    int32_t GetModeWidth() const { return m_ModeWidth; }
    int32_t GetModeHeight() const { return m_ModeHeight; }
    int32_t GetRefreshRate() const { return m_RefreshRate; }
    int GetArgc() const { return m_Argc; }
    char** GetArgv() const { return m_Argv; }
    int32_t GetStartArgument() const { return m_StartArgument; }

    // The main loop ends after the iteration in which the flag became nonzero.
    // Safe to set from a signal handler.
    void SetQuit(int quit) { m_Quit = quit; }
    int GetQuit() const { return m_Quit; }
    // While inactive the loop only drains X events.
    void SetActive(int active) { m_Active = active; }
    int GetActive() const { return m_Active; }
    // The cursor the loop shows (1) or hides (0) from its next iteration on.
    void SetCursorWanted(int show) { m_CursorWanted = show; }
    int GetCursorWanted() const { return m_CursorWanted; }
    int GetCursorApplied() const { return m_CursorApplied; }

    // Which servers the application starts, updates and destroys (all by
    // default). Set before Start.
    void SetUseKeyboardServer(int use) { m_UseKeyboardServer = use; }
    void SetUseMouseServer(int use) { m_UseMouseServer = use; }
    void SetUsePadServer(int use) { m_UsePadServer = use; }
    void SetUseFileServer(int use) { m_UseFileServer = use; }
    int UsesKeyboardServer() const { return m_UseKeyboardServer; }
    int UsesMouseServer() const { return m_UseMouseServer; }
    int UsesPadServer() const { return m_UsePadServer; }
    int UsesFileServer() const { return m_UseFileServer; }

    Display* GetDisplay() const { return m_Display; }
    Window GetWindow() const { return m_Window; }
    GLXContext GetGLXContext() const { return m_GLXContext; }
    int GetServersStarted() const { return m_ServersStarted; }

protected:
    const char* m_ApplicationName;
    const char* m_Title;
    int32_t m_WindowWidth;
    int32_t m_WindowHeight;
    int32_t m_ModeWidth;
    int32_t m_ModeHeight;
    int32_t m_RefreshRate;
    volatile std::sig_atomic_t m_Quit = 0;
    int32_t m_UseKeyboardServer = 1;
    int32_t m_UseMouseServer = 1;
    int32_t m_CursorWanted = 0;
    int32_t m_CursorApplied = 1;
    int32_t m_UsePadServer = 1;
    int32_t m_UseFileServer = 1;
    int32_t m_Active = 1;
    Display* m_Display = nullptr;
    Window m_Window = 0;
    GLXContext m_GLXContext = nullptr;
    int m_Argc;
    char** m_Argv;
    int32_t m_StartArgument = 0;
    int32_t m_ServersStarted = 0;
};

// The X11/GLX application: display, window, GLX context, the framework's
// servers and the main loop. Use: construct, Start, Run (returns when the
// quit flag is set), delete. A subclass overrides Initialize, Update,
// Finalize, FrameBegin and FrameEnd and calls the KoApplication version from
// its own; frame pacing belongs in its FrameEnd.
//
// Display takeover (off by default; set before Start): on a cabinet the
// application switches to the video mode of the mode size and refresh rate,
// grabs the pointer, takes the input focus and turns the display's key
// auto-repeat off; Finalize then puts mode, pointer and auto-repeat back,
// and so does a fatal stop (KoFatalStop) on any thread before the process
// ends.
// Without it the program runs in its window and leaves the display alone.
class KoApplication : public KoApplicationBase {
public:
    using KoApplicationBase::KoApplicationBase;
    ~KoApplication() override;

    // Runs KoInit, then CreateWindow with the argument; 1 when the window was
    // made, else 0.
    int Start(int32_t startArgument);
    // Initialize, the frames until the quit flag, then Finalize in every case
    // (also when Initialize returned 0). Returns 0.
    int Run();

    void SetDisplayTakeover(bool takeover) { m_DisplayTakeover = takeover; }
    bool GetDisplayTakeover() const { return m_DisplayTakeover; }
    // The video-mode backend of the takeover, owned by the caller and alive
    // until the application is deleted; null (the default) means the real
    // XFree86 video-mode backend on the application's screen.
    void SetVideoMode(PlatformVideoMode* videoMode) { m_VideoMode = videoMode; }

    // Gives the window to the mouse and keyboard servers and makes the servers
    // in use. Returns 1.
    int StartServers() override;
    // Makes the file server when in use. Returns 1.
    int Initialize() override;
    // UpdateBegin, then UpdateEnd when that succeeded; 1 when both did, else 0.
    int Update() override;
    // Destroys the servers in use, undoes the display takeover, then
    // KoTerminate. Returns 1.
    int Finalize() override;
    int FrameBegin() override { return 1; }
    int FrameEnd() override { return 1; }
    int UpdateBegin() override { return 1; }
    int UpdateEnd() override { return 1; }
    // Display, GLX visual (RGBA, depth 16, stencil 8, double buffer), context
    // and mapped window, then StartServers and, with the takeover, the video
    // mode. Returns 0 without display, GLX, visual or context (releasing what
    // was made) or when StartServers fails; a missing video mode only warns.
    int CreateWindow(int32_t startArgument) override;
    // Nonzero: the top-left-arrow cursor; zero: an invisible one. Returns 1,
    // 0 without a window.
    int SetCursor(int show) override;

private:
    void TakeOverDisplay();
    void RestoreDisplay();
    // The fatal stop's restore: on the owner thread RestoreDisplay, on any
    // other thread the same through a connection of its own.
    static void FatalRestore(void* user, bool onOwnerThread);
    void RestoreDisplayElsewhere();
    void DrainEvents();
    void ReleaseWindow();

    bool m_DisplayTakeover = false;
    PlatformVideoMode* m_VideoMode = nullptr;
    std::unique_ptr<PlatformVideoMode> m_OwnVideoMode;
    bool m_ModeSwitched = false;
    bool m_PointerGrabbed = false;
    bool m_AutoRepeatSaved = false;
    int m_SavedAutoRepeat = 0;
    bool m_FatalRestoreSet = false;
    std::string m_DisplayName;
    int m_Screen = 0;
    PlatformModeLine m_OriginalMode{};
    unsigned long m_Colormap = 0;
    unsigned long m_FontCursors[2] = {0, 0};
    unsigned long m_InvisibleCursor = 0;
};
