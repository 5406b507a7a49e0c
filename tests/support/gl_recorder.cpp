/*
 * Replaces functions in the live GL entry-point table with generated recording functions, one per
 * slot, and keeps the calls they see. The slot list is built from the table's own entry lists and
 * pairs each name with the means to install its function. A recording function has no object of
 * its own: it finds the recorder through g_Active, hands it the call, and then either goes on to
 * the saved table or returns zero.
 */
#include "tests/support/gl_recorder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

namespace testkit {

namespace {

GLRecorder* g_Active = nullptr;

// A double holds integers exactly only up to 2^53, so a larger 64-bit value may be rounded in
// args; pointers are therefore also kept raw.
template <typename T>
void AddArg(GLCall& call, T value) {
    if constexpr (std::is_pointer_v<T>) {
        call.args.push_back(double(reinterpret_cast<uintptr_t>(value)));
        call.pointers.push_back(reinterpret_cast<const void*>(value));
    } else if constexpr (std::is_enum_v<T>) {
        call.args.push_back(double(static_cast<std::underlying_type_t<T>>(value)));
    } else if constexpr (std::is_arithmetic_v<T>) {
        call.args.push_back(double(value));
    } else {
        // X handles and other opaque values: their bytes as an integer.
        uint64_t bits = 0;
        // Copies at most eight bytes; for a shorter value the rest of bits stays zero from its
        // initialisation.
        std::memcpy(&bits, &value, sizeof value < sizeof bits ? sizeof value : sizeof bits);
        call.args.push_back(double(bits));
    }
}

// One recording function per slot: Member names the slot, so the function
// knows where the saved original lives.
template <auto Member, typename F>
struct Thunk;

// Splitting the pointer type gives Call exactly the slot's signature, and Member gives each slot
// its own name and Call even where two slots share a type.
template <auto Member, typename R, typename... A>
struct Thunk<Member, R (*)(A...)> {
    static inline const char* name = nullptr;
    static R Call(A... args) {
        GLRecorder* recorder = GLRecorder::Active();
        if (recorder == nullptr) return R();
        GLCall call;
        call.name = name;
        (AddArg(call, args), ...);
        // Recorded before forwarding, so a hook runs ahead of the real function, and Add's lock is
        // released by the time that function is called.
        recorder->Add(std::move(call));
        R (*original)(A...) = recorder->Saved().*Member;
        if (recorder->IsForwarding() && original != nullptr) return original(args...);
        // R() is valid for void too, so one body serves entry points with and without a result.
        return R();
    }
};

struct SlotInfo {
    const char* name;
    // Puts the recording function into the live table.
    void (*install)();
    // Whether the saved table has a function in the slot.
    bool (*present)(const XgGLEntryTable& table);
};

// The lambdas capture nothing, since Member is a template argument, and so convert to the plain
// function pointers of SlotInfo.
template <auto Member, typename F>
SlotInfo MakeSlot(const char* name) {
    Thunk<Member, F>::name = name;
    return SlotInfo{name, [] { xgGLTable.*Member = &Thunk<Member, F>::Call; },
                    [](const XgGLEntryTable& table) { return table.*Member != nullptr; }};
}

const std::vector<SlotInfo>& Slots() {
    static const std::vector<SlotInfo> slots = {
#define XG_GL_LINKED_RECORD(fn, family) MakeSlot<&XgGLEntryTable::fn, decltype(&::fn)>(#fn),
#define XG_GL_LOADED_RECORD(type, fn, family, use) MakeSlot<&XgGLEntryTable::fn, type>(#fn),
        XG_GL_LINKED_ENTRIES(XG_GL_LINKED_RECORD) XG_GL_LOADED_ENTRIES(XG_GL_LOADED_RECORD)
#undef XG_GL_LINKED_RECORD
#undef XG_GL_LOADED_RECORD
    };
    return slots;
}

// Nine significant digits: 199 prints as 199, but 1234567890 as 1.23456789e+09.
std::string FormatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

}  // namespace

std::string GLCall::Text() const {
    std::string text = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i != 0) text += ", ";
        text += FormatNumber(args[i]);
    }
    return text + ")";
}

GLRecorder::GLRecorder() : m_Saved(xgGLTable) { g_Active = this; }

GLRecorder::~GLRecorder() {
    xgGLTable = m_Saved;
    if (g_Active == this) g_Active = nullptr;
}

GLRecorder* GLRecorder::Active() { return g_Active; }

bool GLRecorder::Record(const char* name) {
    for (const SlotInfo& slot : Slots()) {
        if (std::strcmp(slot.name, name) == 0) {
            slot.install();
            return true;
        }
    }
    return false;
}

void GLRecorder::RecordAll(bool includeAbsent) {
    for (const SlotInfo& slot : Slots()) {
        // Presence is judged by the saved table, so a null slot already filled by Record still
        // counts as absent here and is left as it is.
        if (includeAbsent || slot.present(m_Saved)) slot.install();
    }
}

void GLRecorder::Add(GLCall&& call) {
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Calls.push_back(std::move(call));
    // The hook runs under the lock, so recorded calls from other threads wait until it returns.
    if (m_Hook) m_Hook(m_Calls.back());
}

std::vector<std::string> GLRecorder::Names() const {
    std::vector<std::string> names;
    names.reserve(m_Calls.size());
    for (const GLCall& call : m_Calls) names.push_back(call.name);
    return names;
}

std::vector<GLCall> GLRecorder::CallsOf(const std::string& name) const {
    std::vector<GLCall> calls;
    for (const GLCall& call : m_Calls) {
        if (call.name == name) calls.push_back(call);
    }
    return calls;
}

size_t GLRecorder::Count(const std::string& name) const {
    size_t count = 0;
    for (const GLCall& call : m_Calls) count += call.name == name ? 1 : 0;
    return count;
}

long GLRecorder::IndexOf(const std::string& name, size_t from) const {
    for (size_t i = from; i < m_Calls.size(); ++i) {
        if (m_Calls[i].name == name) return long(i);
    }
    return -1;
}

std::string GLRecorder::Dump() const {
    std::string text;
    for (const GLCall& call : m_Calls) text += call.Text() + "\n";
    return text;
}

}  // namespace testkit
