#pragma once

// Records GL and GLX calls made through the entry-point table
// (graphics/xg_gl_loader.h), for tests of call sequences.
//
// A recorder saves the whole table at construction and restores it at
// destruction. Record() puts a recording function into one slot (by name),
// RecordAll() into every slot. Each recorded call keeps the entry point's
// name and its arguments as numbers (integers and floats as they are,
// pointers as their address). With forwarding on, the call then goes on to
// the slot's saved function (when it had one) and its result is returned;
// with forwarding off, nothing else happens and the result is zero.
// Pointer arguments are only valid during the call: a test that needs what
// they point to reads it in an OnCall hook.
//
// One recorder at a time, made and read on the main thread. Calls that
// other threads make through the table are recorded too (one at a time);
// read them once those threads are done. Include this header after the
// others (it brings in the X11 headers).

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "graphics/xg_gl_loader.h"

namespace testkit {

struct GLCall {
    std::string name;
    std::vector<double> args;
    // The raw pointer values of pointer arguments, in argument order (valid
    // only inside an OnCall hook).
    std::vector<const void*> pointers;
    // "glViewport(10, 20, 99, 199)".
    std::string Text() const;
};

class GLRecorder {
public:
    GLRecorder();
    ~GLRecorder();
    GLRecorder(const GLRecorder&) = delete;
    GLRecorder& operator=(const GLRecorder&) = delete;

    // Records calls of the named entry point; false when no slot has that
    // name. A null slot gets the recorder too (the entry point then counts as
    // present).
    bool Record(const char* name);
    // Records every slot. With includeAbsent false, slots that are null stay
    // null (the code under test sees the entry point as absent).
    void RecordAll(bool includeAbsent = true);
    // Forward recorded calls to the saved functions (default off).
    void SetForward(bool forward) { m_Forward = forward; }
    bool IsForwarding() const { return m_Forward; }
    // Called with every call as it is recorded.
    void OnCall(std::function<void(const GLCall&)> hook) { m_Hook = std::move(hook); }

    const std::vector<GLCall>& Calls() const { return m_Calls; }
    // The names of the recorded calls, in order.
    std::vector<std::string> Names() const;
    // The recorded calls of one entry point, in order.
    std::vector<GLCall> CallsOf(const std::string& name) const;
    size_t Count(const std::string& name) const;
    // Index of the first call of the name at or after from; -1 when none.
    long IndexOf(const std::string& name, size_t from = 0) const;
    void Clear() {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        m_Calls.clear();
    }
    // Every call as text, one a line (for failure messages).
    std::string Dump() const;

    // The table as it was when the recorder was made.
    const XgGLEntryTable& Saved() const { return m_Saved; }

    // For the recording functions.
    static GLRecorder* Active();
    void Add(GLCall&& call);

private:
    XgGLEntryTable m_Saved;
    std::recursive_mutex m_Mutex;  // Add and Clear (a hook may call through the table)
    std::vector<GLCall> m_Calls;
    std::function<void(const GLCall&)> m_Hook;
    bool m_Forward = false;
};

}  // namespace testkit
