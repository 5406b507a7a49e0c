/*
 * Publishes object pointers by name in a fixed table of buckets, each searched linearly for the
 * exact text. Entries copy the name but only point at the object, so destroying the registry frees
 * no objects. The standard shader program is a separate global that outlives the registry.
 */
#include "scene/scn_registry.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string name;
    void* object;
    int32_t word0, word1;
};
constexpr int kBuckets = 20;
struct Registry {
    std::vector<Entry> bucket[kBuckets];
};
std::unique_ptr<Registry> g_Registry;
void* g_StdShaderProgram = nullptr;

std::vector<Entry>& BucketOf(const char* name) {
    // The unsigned cast keeps the index from going negative for bytes above 127. 'S' is 83 and
    // lands in bucket 3. The registry must exist and the name be non-null.
    return g_Registry->bucket[static_cast<unsigned char>(name[0]) % kBuckets];
}

}  // namespace

int scnRegistryCreate() {
    // A second call keeps the existing entries.
    if (!g_Registry) g_Registry = std::make_unique<Registry>();
    return 1;
}

void scnRegistryDestroy() { g_Registry.reset(); }
int scnRegistryExists() { return g_Registry ? 1 : 0; }

int scnRegistryAddByName(void* object, const char* name, int32_t word0, int32_t word1) {
    if (!g_Registry || name == nullptr) return 0;
    std::vector<Entry>& bucket = BucketOf(name);
    // The first publication of a name wins.
    for (const Entry& e : bucket)
        if (e.name == name) return 0;
    bucket.push_back(Entry{name, object, word0, word1});
    return 0;
}

int scnRegistryRemoveByName(const char* name) {
    if (!g_Registry || name == nullptr) return 0;
    // By name: another name of the same bucket stays.
    std::vector<Entry>& bucket = BucketOf(name);
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->name == name) {
            // Erasing invalidates the iterator, so the loop must stop here; names are unique
            // anyway.
            bucket.erase(it);
            break;
        }
    }
    return 0;
}

void* scnRegistryFindByName(const char* name, int32_t* word0, int32_t* word1) {
    if (!g_Registry || name == nullptr) return nullptr;
    for (const Entry& e : BucketOf(name)) {
        if (e.name != name) continue;
        if (word0 != nullptr) *word0 = e.word0;
        if (word1 != nullptr) *word1 = e.word1;
        return e.object;
    }
    return nullptr;
}

void scnSetStdShaderProgram(void* program) { g_StdShaderProgram = program; }
void* scnGetStdShaderProgram() { return g_StdShaderProgram; }
