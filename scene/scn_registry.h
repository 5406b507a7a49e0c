#pragma once

#include <cstdint>

// The scene library's publication registry: objects published under a name
// (20 buckets by the name's first character) or an integer key (20 buckets
// by key modulo 20), each with two extra words. The library's start creates
// it on the library heap and its stop destroys it; without it every call
// does nothing and finds return null. The registry keeps the caller's name
// pointer: the text must outlive the entry. The one name in use is
// "STD_SHADER_DATA_BUFF", under which the graphics library publishes the
// standard shader sources.
//
// Main thread only.

// 1 when the registry exists afterwards (0 without a library heap).
int scnRegistryCreate();
void scnRegistryDestroy();
int scnRegistryExists();
// Publishes the object at the end of its bucket; a null object or a name
// (key) present already is refused. No result is reported (0).
int scnRegistryAddByName(void* object, const char* name, int32_t word0, int32_t word1);
// 1 removed, 0 absent.
int scnRegistryRemoveByName(const char* name);
// The object of the name and its words (written where asked for); null,
// with the outputs untouched, when absent.
void* scnRegistryFindByName(const char* name, int32_t* word0 = nullptr, int32_t* word1 = nullptr);
int scnRegistryAddByKey(void* object, int32_t key, int32_t word0, int32_t word1);
int scnRegistryRemoveByKey(int32_t key);
void* scnRegistryFindByKey(int32_t key, int32_t* word0 = nullptr, int32_t* word1 = nullptr);

// The standard shader program for the object nodes, set by the graphics
// library: while it is set, the nodes and model holders build no programs
// of their own from the published sources.
void scnSetStdShaderProgram(void* program);
void* scnGetStdShaderProgram();
