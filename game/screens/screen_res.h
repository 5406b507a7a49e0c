#pragma once

#include <cstdint>

class CScneTexList;
class ScneScene;

// Scenes and texture lists of the 2D screens, read from bank entries. A
// screen's item numbers come from its tables; an entry that the bank does
// not hold (index out of range, empty or unreadable) is skipped with one
// message and the screen goes on without that item. The bank must be ready.

// A new scene of entry item, or null (message).
ScneScene* ScreenNewScene(int32_t bank, int32_t item, const char* who);
// A new texture list of entry texList with entry image as its image, or
// null (message).
CScneTexList* ScreenNewTexList(int32_t bank, int32_t texList, int32_t image, const char* who);
// Whether entry item of the bank holds a readable scene, without keeping it;
// a message when not.
bool ScreenHasScene(int32_t bank, int32_t item, const char* who);
