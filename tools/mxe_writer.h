#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stage placement files (".mxe"): a chain of three chunks (outer, body,
// relocation), the body holding the root record, definition list, entity
// list, link table, entity records, parameter indices, definitions, link
// targets, link slot offsets, parameter blocks, link slots and class names,
// every pointer stored as an offset from the body chunk's header and listed
// in the relocation stream.

// Parameter block 0 of a gimmick (208 bytes), by field.
struct ToolMxeBaseBlock {
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};  // degrees
    float scale[3] = {1, 1, 1};
    int32_t breakable = 0;
    int32_t active = 0;
    int32_t kindList = 0;  // 0 none, 1-3 the fighter slot's list
    int32_t word176 = 0;
    int32_t word180 = 0;
    int32_t word188 = 0;
    float worldPosition[4] = {0, 0, 0, 1};
};
std::vector<uint8_t> ToolMxeBaseBlockBytes(const ToolMxeBaseBlock& block);

// Parameter block 1 of a hide-able gimmick, the hide record (52 bytes).
struct ToolMxeHideRecord {
    float hidePoint[3] = {0, 0, 0};
    float standPoint[4] = {0, 0, 0, 1};
    int32_t slot = 0;
    uint32_t hideId = 0;
    int32_t hideType = 0;  // word 44, for the covers that read their type there
    int32_t hideWord = 0;
};
std::vector<uint8_t> ToolMxeHideRecordBytes(const ToolMxeHideRecord& record);

// Parameter block 1 of a crane: its draw switch word (drawn while above 0).
std::vector<uint8_t> ToolMxeCraneSwitchBytes(int32_t drawSwitch);

// Parameter block 2 of a signboard (8 bytes).
struct ToolMxeSignboardRecord {
    int32_t form = 0;  // 0-4; others make no piece
    int32_t pieceHp = 10;
};
std::vector<uint8_t> ToolMxeSignboardRecordBytes(const ToolMxeSignboardRecord& record);

// The placed gimmicks' own blocks (after the base block, and after the hide
// record for the covers), by field.
// Rock wall, wall window and hanging boat: hit points (per pane for the
// window), variant (0-3 for the boat). The same two words serve the Hong
// Kong wall {hit points and permanence, variant 0-1}, the factory ring and
// belt {hit points, variant 0-7}, the bottles, dishes and chairs {hit
// points, kind} and the table {hit points, layout 0-5}.
struct ToolMxeHpVariantBlock {
    int32_t hp = 0;
    int32_t variant = 0;
};
std::vector<uint8_t> ToolMxeHpVariantBlockBytes(const ToolMxeHpVariantBlock& block);
// Drum: hit points.
struct ToolMxeDrumBlock {
    int32_t hp = 0;
};
std::vector<uint8_t> ToolMxeDrumBlockBytes(const ToolMxeDrumBlock& block);
// Valve and pipe: hit points; wooden box: hit points and weight; iron box:
// hit points and slide loss; cardboard: the variant in word 0.
struct ToolMxePropBlock {
    int32_t word0 = 0;
    int32_t weight = 0;
};
std::vector<uint8_t> ToolMxePropBlockBytes(const ToolMxePropBlock& block);
// Dummy (7 words).
struct ToolMxeDummyBlock {
    int32_t hp = 0;
    int32_t variant = 0;      // 0-2
    int32_t countsShots = 0;  // shots take hit points
    int32_t explodes = 0;
    float blastSize = 0.0f;  // maximum blast radius / 10
    int32_t asDrum = 0;      // 0 counts as a rock wall, else as a drum
    int32_t stays = 0;       // stays active after breaking
};
std::vector<uint8_t> ToolMxeDummyBlockBytes(const ToolMxeDummyBlock& block);
// Car: hit points of its vehicle and the no-vehicle flag; pump: hit
// points; crowd (block 1 of its two): word 0 above 0 makes it visible.
struct ToolMxeCarBlock {
    int32_t hp = 0;
    int32_t noVehicle = 0;
};
std::vector<uint8_t> ToolMxeCarBlockBytes(const ToolMxeCarBlock& block);
// The pump's {hit points} is also the block of the statue, the lift board,
// the subway board and the outdoor machine (each unit's hit points).
struct ToolMxePumpBlock {
    int32_t hp = 0;
};
std::vector<uint8_t> ToolMxePumpBlockBytes(const ToolMxePumpBlock& block);
// Ship bomb (each bomb's) and case dropper (each case's): hit points.
using ToolMxeHpBlock = ToolMxePumpBlock;
inline std::vector<uint8_t> ToolMxeHpBlockBytes(const ToolMxeHpBlock& block) { return ToolMxePumpBlockBytes(block); }
struct ToolMxeCrowdBlock {
    int32_t visible = 1;
};
std::vector<uint8_t> ToolMxeCrowdBlockBytes(const ToolMxeCrowdBlock& block);
// Hide position: the stand point's distance along the local x axis.
struct ToolMxeHidePositionBlock {
    int32_t standOffset = 0;
};
std::vector<uint8_t> ToolMxeHidePositionBlockBytes(const ToolMxeHidePositionBlock& block);

// Train: hit points and variant (0-5); Hong Kong bomb: a block it needs
// but does not read; factory arm trap controller: the layout mode (0-3).
struct ToolMxeTrainBlock {
    int32_t hp = 0;
    int32_t variant = 0;
};
std::vector<uint8_t> ToolMxeTrainBlockBytes(const ToolMxeTrainBlock& block);
std::vector<uint8_t> ToolMxeHongkongBombBlockBytes();
struct ToolMxeArmTrapBlock {
    int32_t layoutMode = 0;
};
std::vector<uint8_t> ToolMxeArmTrapBlockBytes(const ToolMxeArmTrapBlock& block);

// Where the writer put things, as byte offsets in the file.
struct ToolMxeLayout {
    uint32_t base = 0;     // the body chunk's header: offsets count from here
    uint32_t bodyEnd = 0;  // end of the body chunk
    uint32_t root = 0;     // root record
    uint32_t entityList = 0;
    uint32_t records = 0;      // entity records (32 bytes each)
    uint32_t definitions = 0;  // definition records (16 bytes each; the block pointer at 12)
    uint32_t linkTable = 0;
    uint32_t slotOffsets = 0;       // link slot offset words
    uint32_t relocation = 0;        // relocation chunk header
    uint32_t stream = 0;            // relocation stream (its length word)
    std::vector<uint32_t> indices;  // each entity's parameter index array
    std::vector<uint32_t> blocks;   // each definition's parameter block
    std::vector<uint32_t> slots;    // each link slot
    std::vector<uint32_t> targets;  // each link target record
    std::vector<uint32_t> names;    // each entity's class name
};

class ToolMxeWriter {
public:
    // Relocation entry form: 0 the smallest that fits each distance, or 1,
    // 2 or 4 bytes wherever the distance fits (larger ones where not).
    void SetEntryForm(int32_t bytes) { m_EntryForm = bytes; }
    // The stream opens with a 0 byte: it relocates nothing.
    void SetEmptyStream(bool empty) { m_EmptyStream = empty; }

    // A definition whose parameter block holds the bytes (padded to whole
    // words); its index.
    uint32_t AddDefinition(const std::vector<uint8_t>& block);
    // An entity record naming its class and its parameter blocks (indices
    // into the definitions, in order).
    void AddEntity(const std::string& className, const std::vector<uint32_t>& params = {});
    // A "*StaticModel" entity whose parameter block 0 is the description
    // (the text with its terminating zero).
    void AddStaticModel(const std::string& description);
    // A link target record whose word at 8 is the value; its index.
    uint32_t AddLinkTarget(uint32_t value);
    // A link slot {index, high}; its number.
    uint32_t AddLinkSlot(int32_t index, uint32_t high = 0);

    std::vector<uint8_t> Bytes(ToolMxeLayout* layout = nullptr) const;

private:
    struct Entity {
        std::string className;
        std::vector<uint32_t> params;
    };
    struct Slot {
        int32_t index;
        uint32_t high;
    };
    std::vector<std::vector<uint8_t>> m_Blocks;
    std::vector<Entity> m_Entities;
    std::vector<uint32_t> m_Targets;
    std::vector<Slot> m_Slots;
    int32_t m_EntryForm = 0;
    bool m_EmptyStream = false;
};

// Writes the bytes to a file; returns success.
bool ToolWriteMxeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// A file of static models only: one "*StaticModel" entity per description
// given (each its own parameter block 0).
std::vector<uint8_t> ToolMxeStaticModels(const std::vector<std::string>& descriptions);

