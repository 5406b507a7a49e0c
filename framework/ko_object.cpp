/*
 * Gives framework objects a four-character tag and a status word, and prints diagnostics marked
 * with that tag. Each diagnostic is sent in pieces, ending with a newline, so output from
 * elsewhere could fall between them.
 */
#include "framework/ko_object.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/ko_print.h"

KoObject::KoObject() : m_Status(0) { SetTag("BASE"); }

// Runs after the subclass destructors, so they still see their own tag.
KoObject::~KoObject() { SetTag("DEAD"); }

// Copies exactly four bytes; a shorter string would be read past its end.
void KoObject::SetTag(const char* tag4) { std::memcpy(m_Tag, tag4, 4); }

bool KoObject::HasTag(const char* tag4) const { return std::memcmp(m_Tag, tag4, 4) == 0; }

namespace {

constexpr size_t kObjectPrintBufferSize = 512;

// "(" or ")/" around the tag, as the print family writes it.
void PutTag(const KoObject* object, const char* before, const char* after) {
    char text[16];
    // The precision of 4 is needed because the tag has no terminator.
    std::snprintf(text, sizeof text, "%s%.4s%s", before, object ? object->GetTag() : "????", after);
    KoPutDebugString(text);
}

void PutFormatted(const char* format, va_list args) {
    char text[kObjectPrintBufferSize];
    // Longer text is cut to 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    KoPutDebugString(text);
}

}  // namespace

void KoObject::DebugPrint(const KoObject* object, const char* format, ...) {
    KoPutDebugString(KoPrintObjectPrefix());
    PutTag(object, "", ")/");
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
    KoPutDebugString("\n");
}

void KoObject::DebugPrintCode(const KoObject* object, int code, const char* format, ...) {
    KoPutDebugString(KoPrintObjectPrefix());
    PutTag(object, "", ")/");
    KoPutErrorCodeName(code);
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
    KoPutDebugString("\n");
}

void KoObject::DebugPrintTag(const KoObject* object, const char* format, ...) {
    PutTag(object, "(", ")/");
    va_list args;
    va_start(args, format);
    PutFormatted(format, args);
    va_end(args);
    KoPutDebugString("\n");
}
