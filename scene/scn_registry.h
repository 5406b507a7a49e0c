#pragma once

#include <cstdint>

// The scene library's name registry: objects published under a name with
// two extra words, in 20 buckets by the name's first character. The scene
// library's start creates it and its stop destroys it; every call does
// nothing while there is none.
//
// Main thread only.

// 1 when made (or already there).
int scnRegistryCreate();
void scnRegistryDestroy();
int scnRegistryExists();
// Publishes the object; an existing entry of the same name is kept and the
// new one refused. Returns 0.
int scnRegistryAddByName(void* object, const char* name, int32_t word0, int32_t word1);
// Removes the entry of the name. Returns 0.
int scnRegistryRemoveByName(const char* name);
// The object of the name (null when none) and its words (when asked for).
void* scnRegistryFindByName(const char* name, int32_t* word0 = nullptr, int32_t* word1 = nullptr);

// The standard shader program for the object nodes: while it is set, the
// nodes build no programs of their own from the published sources.
void scnSetStdShaderProgram(void* program);
void* scnGetStdShaderProgram();
