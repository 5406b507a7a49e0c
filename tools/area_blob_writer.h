#pragma once

#include <cstdint>
#include <vector>

class ToolBankWriter;

// Writer of the letter board's area blobs (the mirror of
// game/screens/area_set.h): header, the area records with their enclosing
// circles, then the relocation list naming every area offset word.

struct ToolAreaVertex {
    float x, y;
};

struct ToolArea {
    int32_t id = 0;
    int32_t order = 0;
    std::vector<ToolAreaVertex> vertices;
    // The enclosing circle; computed from the vertices (bounding-box centre,
    // farthest vertex) unless given.
    bool circleGiven = false;
    float centreX = 0, centreY = 0, radius = 0;
};

struct ToolAreaBlob {
    std::vector<ToolArea> areas;
    // Write the relocation list (else word 6 is 0 and the offsets stay as
    // they are, as an unlisted blob).
    bool withRelocationList = true;
    // The set's circle; computed over every area circle unless given.
    bool circleGiven = false;
    float centreX = 0, centreY = 0, radius = 0;
};

std::vector<uint8_t> ToolWriteAreaBlob(const ToolAreaBlob& blob);
// The blob as a data entry of the list (the data-holder tag of
// tools/scne_writer.h); returns the entry index.
int32_t ToolAddAreaBlob(ToolBankWriter* bank, uint32_t list, const ToolAreaBlob& blob);

// A rectangle area (outline clockwise on the screen).
ToolArea ToolAreaRect(int32_t id, int32_t order, float left, float top, float right, float bottom);

// The letter board's 31 keys (ids 1 to 31: the alphabet
// "ABCDEFGHIJKLMNOPQRSTUVWXYZ._?!" then the end key) in rows of eight on
// the 1280 x 768 layout; vga: the same at half size in the middle of a
// 640 x 480 screen (x / 2, y / 2 + 48).
ToolAreaBlob ToolNameEntryKeyAreas(bool vga);
// The key rectangle of key index 0 to 30 in the mode's pixels.
void ToolNameEntryKeyRect(int32_t key, bool vga, float* left, float* top, float* right, float* bottom);
