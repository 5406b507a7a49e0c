// Fuzz target of the property-tree reader: parses arbitrary bytes, and when
// they parse, writes the tree back and checks that the written text parses to
// a tree that writes the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/ko_print.h"
#include "framework/ko_property_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Parse errors print; keep the run quiet and fast.
    static const bool quiet = (KoDebugSetOutput(0), true);
    (void)quiet;

    // The parser reads a zero-terminated text: give it one (an embedded zero
    // ends the text early, as it would in a file).
    std::string text(reinterpret_cast<const char*>(data), size);
    KoPropertyTree* tree = KoPropertyTree::Parse(text.c_str());
    if (!tree) return 0;

    MlString written = KoPropertyTree::Write(tree, (size & 1) != 0);
    KoPropertyTree* again = KoPropertyTree::Parse(written.GetText());
    if (!again) std::abort();
    MlString rewritten = KoPropertyTree::Write(again, (size & 1) != 0);
    if (rewritten.GetLength() != written.GetLength() ||
        std::memcmp(rewritten.GetText(), written.GetText(), static_cast<size_t>(written.GetLength())) != 0) {
        std::abort();
    }

    // Walk what was read the way a reader does.
    for (KoPropertyNode* node = tree->GetFirstChild(); node; node = node->GetNext()) {
        for (int32_t i = 0; i < node->GetPropertyCount(); ++i) {
            node->GetPropertyAt(i)->GetInt();
            node->GetPropertyAt(i)->GetReal();
        }
        for (KoPropertyNode* child = node->GetFirstChild(); child; child = child->GetNext()) {
            child->GetValue()->GetInt();
        }
    }
    delete again;
    delete tree;
    return 0;
}
