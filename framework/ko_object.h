#pragma once

#include <cstdint>

// Root of every framework and graphics-library object.
//
// The class tag is four ASCII characters in memory order: "BASE" while the
// root part is built, overwritten by a subclass with a tag of its own
// ("TASK", "FILE", ...), and "DEAD" once the root destructor has run. The
// status word is zero after construction; bit 30 means construction failed
// and whoever made the object must treat it as unusable. All other status
// bits belong to the subclasses.
class KoObject {
public:
    static constexpr uint32_t kStatusConstructFailed = 0x40000000u;

    KoObject();
    virtual ~KoObject();

    KoObject(const KoObject&) = delete;
    KoObject& operator=(const KoObject&) = delete;

    // The tag as four characters (not terminated).
    const char* GetTag() const { return m_Tag; }
    bool HasTag(const char* tag4) const;
    uint32_t GetStatus() const { return m_Status; }
    void SetStatus(uint32_t status) { m_Status = status; }
    bool IsConstructFailed() const { return (m_Status & kStatusConstructFailed) != 0; }

    // Diagnostics that always print, prefixed with the object's tag.
    static void DebugPrint(const KoObject* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void DebugPrintCode(const KoObject* object, int code, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void DebugPrintTag(const KoObject* object, const char* format, ...) __attribute__((format(printf, 2, 3)));

protected:
    void SetTag(const char* tag4);

    char m_Tag[4];
    uint32_t m_Status;
};
