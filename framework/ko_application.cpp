/*
 * Runs an X11/GLX program from opening the display to giving it back. Start must come before Run,
 * since it makes the connection, window and context that the loop and the input servers share.
 * Each loop pass feeds X events to the servers, updates them and then runs the frame. Two undo
 * steps stay separate: RestoreDisplay puts back the mode, pointer grab and key repeat, while
 * ReleaseWindow frees the X objects and closes the connection, so it has to come last.
 */
#include "framework/ko_application.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <sched.h>
#include <unistd.h>

#include "framework/ko_fatal.h"
#include "framework/ko_file.h"
#include "framework/ko_init.h"
#include "framework/ko_keyboard.h"
#include "framework/ko_mouse.h"
#include "framework/ko_pad.h"
#include "framework/ko_print.h"
#include "platform/gl_driver_pin.h"

namespace {

const char kApplicationName[] = "Korimo Application Base Sample";
// Katakana for "sample framework", in Shift-JIS.
const char kDefaultTitle[] = "\x83\x54\x83\x93\x83\x76\x83\x8B\x83\x74\x83\x8C\x81\x5B\x83\x80\x83\x8F\x81\x5B\x83\x4E";

// Structure, exposure and focus events are selected too, but DrainEvents takes them off the queue
// without acting on them.
constexpr long kWindowEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                  PointerMotionMask | EnterWindowMask | LeaveWindowMask | ExposureMask |
                                  StructureNotifyMask | SubstructureNotifyMask | FocusChangeMask;
constexpr unsigned int kGrabEventMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;

// The grab fails while the window is not yet viewable; give the server (and
// a window manager) about half a second, then go on without the grab.
constexpr int kGrabTries = 5000;
constexpr useconds_t kGrabRetryMicroseconds = 100;

// Font cursors by index; SetCursor uses index 1 to show the pointer.
const unsigned int kFontCursorShapes[2] = {XC_arrow, XC_top_left_arrow};
constexpr int kShownCursorIndex = 1;

// Only 0 selects the fallback; a negative value passes through unchanged.
int32_t OrDefault(int32_t value, int32_t fallback) { return value != 0 ? value : fallback; }

}  // namespace

// The title and argv pointers are kept, not copied, so the caller's strings must stay valid while
// the application uses them.
KoApplicationBase::KoApplicationBase(const char* title, int32_t windowWidth, int32_t windowHeight, int32_t modeWidth,
                                     int32_t modeHeight, int32_t refreshRate, int argc, char** argv)
    : m_ApplicationName(kApplicationName),
      m_Title(title ? title : kDefaultTitle),
      m_WindowWidth(OrDefault(windowWidth, 640)),
      m_WindowHeight(OrDefault(windowHeight, 480)),
      m_ModeWidth(OrDefault(modeWidth, 640)),
      m_ModeHeight(OrDefault(modeHeight, 480)),
      m_RefreshRate(OrDefault(refreshRate, 60)),
      m_Argc(argc),
      m_Argv(argv) {}

KoApplicationBase::~KoApplicationBase() = default;

// The restore needs the open connection and the video-mode backend, both of which ReleaseWindow
// drops, so this order is required. After Finalize the flags are already clear and the restore
// only syncs.
KoApplication::~KoApplication() {
    RestoreDisplay();
    ReleaseWindow();
}

int KoApplication::Start(int32_t startArgument) {
    m_StartArgument = startArgument;
    KoInit();
    return CreateWindow(startArgument) != 0 ? 1 : 0;
}

int KoApplication::Run() {
    // A quit flag raised during Initialize skips the loop altogether, but Finalize still runs.
    if (Initialize() != 0 && !m_Quit) {
        do {
            DrainEvents();
            if (m_Active) {
                // The servers update between FrameBegin and Update, so Update sees input from the
                // events drained in this same pass. The results of these calls are ignored: the
                // quit flag alone ends the loop.
                FrameBegin();
                if (m_UseFileServer) KoFileServerUpdate();
                if (m_UsePadServer) KoPadServerUpdate();
                if (m_UseMouseServer) KoMouseServerUpdate();
                if (m_UseKeyboardServer) KoKeyboardServerUpdate();
                // Wanted starts at 0 and applied at 1, so the first active pass hides the pointer
                // unless the wanted value was changed before. Applied is set whatever SetCursor
                // returns, so a failed change is not retried until the wanted value differs again.
                if (m_CursorWanted != m_CursorApplied) {
                    SetCursor(m_CursorWanted);
                    m_CursorApplied = m_CursorWanted;
                }
                Update();
                FrameEnd();
            }
            sched_yield();
        } while (!m_Quit);
    }
    Finalize();
    return 0;
}

void KoApplication::DrainEvents() {
    if (!m_Display) return;
    // XNextEvent blocks on an empty queue; testing XPending first keeps the frame loop running
    // when no input arrives.
    while (XPending(m_Display)) {
        XEvent event;
        XNextEvent(m_Display, &event);
        switch (event.type) {
            case KeyPress:
            case KeyRelease:
                KoKeyboardServerEvent(&event);
                break;
            case ButtonPress:
            case ButtonRelease:
            case MotionNotify:
            case EnterNotify:
            case LeaveNotify:
                KoMouseServerEvent(&event);
                break;
            default:
                break;
        }
    }
}

// Called from CreateWindow, so the window and display already exist. Each server in use gets its
// window and settings before its Create call.
int KoApplication::StartServers() {
    m_ServersStarted = 1;
    KoPadServerSetWindow(m_Window);
    if (m_UseMouseServer) {
        KoMouseServerSetWindow(m_Window);
        KoMouseServerCreate();
    }
    if (m_UseKeyboardServer) {
        KoKeyboardServerSetWindow(m_Window);
        // The graphics system (and with it xgGetXDisplay) starts only in
        // Initialize: the keyboard server takes the application's display.
        KoKeyboardServerSetDisplay(m_Display);
        // Key repeat is a setting of the whole X display, so it is turned off only under the
        // takeover, where the old value has been saved for the restore.
        KoKeyboardServerSetAutoRepeatOff(m_DisplayTakeover ? 1 : 0);
        KoKeyboardServerCreate();
    }
    KoPadServerClearInstance();
    if (m_UsePadServer) KoPadServerCreate();
    return 1;
}

int KoApplication::Initialize() {
    if (m_UseFileServer) KoFileServerCreate();
    return 1;
}

// When UpdateBegin returns 0, UpdateEnd is not called, so a subclass must not leave work there
// that has to run every frame.
int KoApplication::Update() {
    const int begin = UpdateBegin();
    if (begin == 0) return begin;
    const int end = UpdateEnd();
    return end != 0 ? 1 : end;
}

// The keyboard server goes before RestoreDisplay, so the saved key repeat setting is written last.
// The window and connection stay open until the destructor.
int KoApplication::Finalize() {
    if (m_UsePadServer) KoPadServerDestroy();
    if (m_UseFileServer) KoFileServerDestroy();
    if (m_UseKeyboardServer) KoKeyboardServerDestroy();
    if (m_UseMouseServer) KoMouseServerDestroy();
    RestoreDisplay();
    KoTerminate();
    return 1;
}

int KoApplication::CreateWindow(int32_t /*startArgument*/) {
    m_Display = XOpenDisplay(nullptr);
    if (!m_Display) {
        KoPrintWarning("XOpenDisplay():Can't open Display.");
        return 0;
    }
    int errorBase = 0;
    int eventBase = 0;
    if (!glXQueryExtension(m_Display, &errorBase, &eventBase)) {
        // ReleaseWindow tests each handle, so the early exits can all use it however far the setup
        // got.
        ReleaseWindow();
        return 0;
    }
    // GLX_RGBA and GLX_DOUBLEBUFFER are switches without a value; the depth and stencil numbers
    // are minimums, and None ends the list.
    int visualAttributes[] = {GLX_RGBA, GLX_DEPTH_SIZE, 16, GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(m_Display, DefaultScreen(m_Display), visualAttributes);
    if (!visual) {
        ReleaseWindow();
        return 0;
    }
    m_GLXContext = glXCreateContext(m_Display, visual, nullptr, True);
    if (!m_GLXContext) {
        XFree(visual);
        ReleaseWindow();
        return 0;
    }

    const Window root = RootWindow(m_Display, visual->screen);
    // The chosen visual may differ from the root window's. The window then needs a colormap of
    // that visual and an explicit border pixel, or the server rejects its creation with BadMatch.
    m_Colormap = XCreateColormap(m_Display, root, visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.border_pixel = 0;
    attributes.colormap = m_Colormap;
    attributes.event_mask = kWindowEventMask;
    // Centres the window in the mode: 640 x 480 in 1280 x 720 goes to (320, 120).
    m_Window = XCreateWindow(m_Display, root, (m_ModeWidth - m_WindowWidth) / 2, (m_ModeHeight - m_WindowHeight) / 2,
                             m_WindowWidth, m_WindowHeight, 0, visual->depth, InputOutput, visual->visual,
                             CWBorderPixel | CWColormap | CWEventMask, &attributes);
    XFree(visual);

    XSetStandardProperties(m_Display, m_Window, m_Title, m_Title, None, m_Argv, m_Argc, nullptr);
    glXMakeCurrent(m_Display, m_Window, m_GLXContext);
    PlatformPinGlDriver();
    XMapWindow(m_Display, m_Window);

    if (m_DisplayTakeover) {
        // The name and screen number are copied so that a fatal stop on another thread can open
        // its own connection without touching m_Display.
        m_DisplayName = DisplayString(m_Display);
        m_Screen = DefaultScreen(m_Display);
        // Registered before the servers start and the mode changes, so a stop partway through
        // setup still undoes whatever the flags have recorded by then.
        KoFatalSetRestore(FatalRestore, this);
        m_FatalRestoreSet = true;
        // Kept before the keyboard server's first update turns it off.
        XKeyboardState keyboard{};
        XGetKeyboardControl(m_Display, &keyboard);
        m_SavedAutoRepeat = keyboard.global_auto_repeat;
        m_AutoRepeatSaved = true;
    }
    if (!StartServers()) return 0;
    if (m_DisplayTakeover) TakeOverDisplay();
    return 1;
}

void KoApplication::TakeOverDisplay() {
    // A backend supplied by the caller is used as it is; otherwise one is made here and owned by
    // the application.
    if (!m_VideoMode) {
        m_OwnVideoMode = PlatformCreateXf86VideoMode(m_Display, DefaultScreen(m_Display));
        m_VideoMode = m_OwnVideoMode.get();
    }
    const int index = PlatformFindModeLine(m_VideoMode->GetModeLines(), m_ModeWidth, m_ModeHeight, m_RefreshRate);
    if (index < 0) {
        // Not fatal: the program runs in its window.
        KoPrintWarning("Change Resolution[%d,%d](VSync=%d[Hz]) is not supported.", m_ModeWidth, m_ModeHeight,
                       m_RefreshRate);
        return;
    }
    const std::vector<PlatformModeLine> lines = m_VideoMode->GetModeLines();
    // The server lists the current mode first.
    if (!lines.empty()) m_OriginalMode = lines[0];
    // The result decides whether there is a mode to restore later. The pointer and focus steps
    // below run even if the switch failed.
    m_ModeSwitched = m_VideoMode->SwitchToMode(index);
    XMoveWindow(m_Display, m_Window, (m_WindowWidth - m_ModeWidth) / 2, (m_WindowHeight - m_ModeHeight) / 2);
    XSync(m_Display, False);
    XWarpPointer(m_Display, None, m_Window, 0, 0, 0, 0, m_WindowWidth / 2, m_WindowHeight / 2);
    for (int tries = 0; tries < kGrabTries && !m_PointerGrabbed; ++tries) {
        // Naming the window as the confining window keeps the pointer inside it for as long as the
        // grab lasts.
        if (XGrabPointer(m_Display, m_Window, True, kGrabEventMask, GrabModeAsync, GrabModeAsync, m_Window, None,
                         CurrentTime) == GrabSuccess) {
            m_PointerGrabbed = true;
        } else {
            usleep(kGrabRetryMicroseconds);
        }
    }
    if (!m_PointerGrabbed) KoPrintWarning("XGrabPointer():Can't grab the pointer.");
    XSetInputFocus(m_Display, m_Window, RevertToNone, CurrentTime);
    m_VideoMode->SetViewPort(0, 0);
    int x = 0;
    int y = 0;
    Window child = 0;
    // Finds where the window's corner really lies on the screen. If a window manager's frame at
    // the screen corner pushes it to (4, 24), the move to (-4, -24) shifts the frame off-screen
    // and the contents to the corner.
    XTranslateCoordinates(m_Display, m_Window, DefaultRootWindow(m_Display), 0, 0, &x, &y, &child);
    XMoveWindow(m_Display, m_Window, -x, -y);
}

void KoApplication::RestoreDisplay() {
    // Done before the display test, because the registered handler holds a pointer to this object
    // and must not outlive it.
    if (m_FatalRestoreSet) {
        KoFatalSetRestore(nullptr, nullptr);
        m_FatalRestoreSet = false;
    }
    if (!m_Display) return;
    if (m_ModeSwitched) {
        m_VideoMode->Restore();
        m_ModeSwitched = false;
    }
    if (m_PointerGrabbed) {
        XUngrabPointer(m_Display, CurrentTime);
        m_PointerGrabbed = false;
    }
    // The saved setting is put back rather than simply switching repeat on, so a display that had
    // it off keeps it off.
    if (m_AutoRepeatSaved) {
        if (m_SavedAutoRepeat == AutoRepeatModeOn) {
            XAutoRepeatOn(m_Display);
        } else {
            XAutoRepeatOff(m_Display);
        }
        m_AutoRepeatSaved = false;
    }
    // Waits until the server has handled the requests, since the process may end right after a
    // fatal stop.
    XSync(m_Display, False);
}

void KoApplication::FatalRestore(void* user, bool onOwnerThread) {
    KoApplication* app = static_cast<KoApplication*>(user);
    if (onOwnerThread) {
        app->RestoreDisplay();
    } else {
        app->RestoreDisplayElsewhere();
    }
}

// The owner thread may be inside Xlib: this uses a connection of its own.
// The pointer grab belongs to the owner's connection, which the server
// releases with the grab when the process ends.
void KoApplication::RestoreDisplayElsewhere() {
    Display* display = XOpenDisplay(m_DisplayName.c_str());
    if (m_ModeSwitched) {
        // The application's own backend was built on the owner's connection, so the saved mode is
        // set through the new one instead. A caller's backend has to restore itself, which is
        // tried even if no new connection could be opened.
        if (m_OwnVideoMode && m_VideoMode == m_OwnVideoMode.get()) {
            if (display) PlatformSwitchToModeLine(display, m_Screen, m_OriginalMode);
        } else if (m_VideoMode) {
            m_VideoMode->Restore();
        }
    }
    if (!display) return;
    if (m_AutoRepeatSaved) {
        if (m_SavedAutoRepeat == AutoRepeatModeOn) {
            XAutoRepeatOn(display);
        } else {
            XAutoRepeatOff(display);
        }
    }
    XSync(display, False);
    XCloseDisplay(display);
}

// Each cursor is created on first use, kept for later calls and freed in ReleaseWindow.
int KoApplication::SetCursor(int show) {
    if (!m_Display || !m_Window) return 0;
    Cursor cursor = None;
    if (show) {
        unsigned long& shown = m_FontCursors[kShownCursorIndex];
        if (!shown) shown = XCreateFontCursor(m_Display, kFontCursorShapes[kShownCursorIndex]);
        cursor = shown;
    } else {
        if (!m_InvisibleCursor) {
            static const char kNoBits[1] = {0};
            const Pixmap bitmap = XCreateBitmapFromData(m_Display, m_Window, kNoBits, 1, 1);
            if (bitmap == None) {
                KoPrintWarning("out of memory.");
            } else {
                XColor black{};
                // The single zero bit serves as both shape and mask, and a zero mask bit draws
                // nothing. If the bitmap could not be made, the cursor stays None and the window
                // shows its parent's cursor.
                m_InvisibleCursor = XCreatePixmapCursor(m_Display, bitmap, bitmap, &black, &black, 0, 0);
                XFreePixmap(m_Display, bitmap);
            }
        }
        cursor = m_InvisibleCursor;
    }
    XDefineCursor(m_Display, m_Window, cursor);
    XFlush(m_Display);
    return 1;
}

void KoApplication::ReleaseWindow() {
    if (!m_Display) return;
    // The keyboard server was lent this connection in StartServers; it is taken back before the
    // connection closes, unless the server has since been given another one.
    if (KoKeyboardServerGetDisplay() == m_Display) KoKeyboardServerSetDisplay(nullptr);
    for (unsigned long& cursor : m_FontCursors) {
        if (cursor) XFreeCursor(m_Display, cursor);
        cursor = 0;
    }
    if (m_InvisibleCursor) XFreeCursor(m_Display, m_InvisibleCursor);
    m_InvisibleCursor = 0;
    if (m_GLXContext) {
        // GLX puts off destroying a context that is still current, so it is unbound first.
        if (glXGetCurrentContext() == m_GLXContext) glXMakeCurrent(m_Display, None, nullptr);
        glXDestroyContext(m_Display, m_GLXContext);
        m_GLXContext = nullptr;
    }
    if (m_Window) XDestroyWindow(m_Display, m_Window);
    m_Window = 0;
    if (m_Colormap) XFreeColormap(m_Display, m_Colormap);
    m_Colormap = 0;
    if (m_OwnVideoMode) {
        // Only a pointer to the owned backend is cleared; a caller's backend stays set. The owned
        // one is deleted while the connection it was created with is still open.
        if (m_VideoMode == m_OwnVideoMode.get()) m_VideoMode = nullptr;
        m_OwnVideoMode.reset();
    }
    XCloseDisplay(m_Display);
    m_Display = nullptr;
}
