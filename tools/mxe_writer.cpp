#include "tools/mxe_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "game/flow/mid_event.h"
#include "game/state/play_scene.h"
#include "tools/sample_stage_banks.h"

namespace {

constexpr uint32_t kHeader = 16;

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, 0);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    Put32(bytes, at, word);
}

void PutHeader(std::vector<uint8_t>& bytes, size_t at, const char* tag, uint32_t dataSize) {
    if (bytes.size() < at + kHeader) bytes.resize(at + kHeader, 0);
    std::memcpy(&bytes[at], tag, 4);
    Put32(bytes, at + 4, dataSize);
    Put32(bytes, at + 8, kHeader);
    Put32(bytes, at + 12, 0);
}

uint32_t Align4(size_t value) { return static_cast<uint32_t>((value + 3) & ~size_t(3)); }

// One entry of the pointer-offset list: a distance in words, in the form
// asked when it fits, else the smallest larger one.
void PutEntry(std::vector<uint8_t>& out, uint32_t words, int32_t form) {
    int32_t bytes = form == 1 || form == 2 || form == 4 ? form : 1;
    if (bytes == 1 && words >= 0x40u) bytes = 2;
    if (bytes == 2 && words >= 0x4000u) bytes = 4;
    if (bytes == 1) {
        out.push_back(static_cast<uint8_t>(0x40u | words));
    } else if (bytes == 2) {
        out.push_back(static_cast<uint8_t>(0x80u | words >> 8));
        out.push_back(static_cast<uint8_t>(words));
    } else {
        out.push_back(static_cast<uint8_t>(0xC0u | (words >> 24 & 0x3Fu)));
        out.push_back(static_cast<uint8_t>(words >> 16));
        out.push_back(static_cast<uint8_t>(words >> 8));
        out.push_back(static_cast<uint8_t>(words));
    }
}

}  // namespace

std::vector<uint8_t> ToolMxeBaseBlockBytes(const ToolMxeBaseBlock& b) {
    std::vector<uint8_t> bytes(208, 0);
    for (int i = 0; i < 3; ++i) {
        PutFloat(bytes, 64 + 4 * i, b.position[i]);
        PutFloat(bytes, 80 + 4 * i, b.rotation[i]);
        PutFloat(bytes, 96 + 4 * i, b.scale[i]);
    }
    Put32(bytes, 164, static_cast<uint32_t>(b.breakable));
    Put32(bytes, 168, static_cast<uint32_t>(b.active));
    Put32(bytes, 172, static_cast<uint32_t>(b.kindList));
    Put32(bytes, 176, static_cast<uint32_t>(b.word176));
    Put32(bytes, 180, static_cast<uint32_t>(b.word180));
    Put32(bytes, 188, static_cast<uint32_t>(b.word188));
    for (int i = 0; i < 4; ++i) PutFloat(bytes, 192 + 4 * i, b.worldPosition[i]);
    return bytes;
}

std::vector<uint8_t> ToolMxeHideRecordBytes(const ToolMxeHideRecord& r) {
    std::vector<uint8_t> bytes(52, 0);
    for (int i = 0; i < 3; ++i) PutFloat(bytes, 4 * i, r.hidePoint[i]);
    for (int i = 0; i < 4; ++i) PutFloat(bytes, 16 + 4 * i, r.standPoint[i]);
    Put32(bytes, 36, static_cast<uint32_t>(r.slot));
    Put32(bytes, 40, r.hideId);
    Put32(bytes, 44, static_cast<uint32_t>(r.hideType));
    Put32(bytes, 48, static_cast<uint32_t>(r.hideWord));
    return bytes;
}

std::vector<uint8_t> ToolMxeCraneSwitchBytes(int32_t drawSwitch) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(drawSwitch));
    return bytes;
}

std::vector<uint8_t> ToolMxeSignboardRecordBytes(const ToolMxeSignboardRecord& r) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(r.form));
    Put32(bytes, 4, static_cast<uint32_t>(r.pieceHp));
    return bytes;
}

std::vector<uint8_t> ToolMxeHpVariantBlockBytes(const ToolMxeHpVariantBlock& b) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    Put32(bytes, 4, static_cast<uint32_t>(b.variant));
    return bytes;
}

std::vector<uint8_t> ToolMxeDrumBlockBytes(const ToolMxeDrumBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    return bytes;
}

std::vector<uint8_t> ToolMxeCarBlockBytes(const ToolMxeCarBlock& b) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    Put32(bytes, 4, static_cast<uint32_t>(b.noVehicle));
    return bytes;
}

std::vector<uint8_t> ToolMxePumpBlockBytes(const ToolMxePumpBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    return bytes;
}

std::vector<uint8_t> ToolMxeCrowdBlockBytes(const ToolMxeCrowdBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.visible));
    return bytes;
}

std::vector<uint8_t> ToolMxePropBlockBytes(const ToolMxePropBlock& b) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.word0));
    Put32(bytes, 4, static_cast<uint32_t>(b.weight));
    return bytes;
}

std::vector<uint8_t> ToolMxeDummyBlockBytes(const ToolMxeDummyBlock& b) {
    std::vector<uint8_t> bytes(28, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    Put32(bytes, 4, static_cast<uint32_t>(b.variant));
    Put32(bytes, 8, static_cast<uint32_t>(b.countsShots));
    Put32(bytes, 12, static_cast<uint32_t>(b.explodes));
    PutFloat(bytes, 16, b.blastSize);
    Put32(bytes, 20, static_cast<uint32_t>(b.asDrum));
    Put32(bytes, 24, static_cast<uint32_t>(b.stays));
    return bytes;
}

std::vector<uint8_t> ToolMxeHidePositionBlockBytes(const ToolMxeHidePositionBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.standOffset));
    return bytes;
}

std::vector<uint8_t> ToolMxeTrainBlockBytes(const ToolMxeTrainBlock& b) {
    std::vector<uint8_t> bytes(8, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.hp));
    Put32(bytes, 4, static_cast<uint32_t>(b.variant));
    return bytes;
}

std::vector<uint8_t> ToolMxeHongkongBombBlockBytes() { return std::vector<uint8_t>(4, 0); }

std::vector<uint8_t> ToolMxeArmTrapBlockBytes(const ToolMxeArmTrapBlock& b) {
    std::vector<uint8_t> bytes(4, 0);
    Put32(bytes, 0, static_cast<uint32_t>(b.layoutMode));
    return bytes;
}

uint32_t ToolMxeWriter::AddDefinition(const std::vector<uint8_t>& block) {
    m_Blocks.push_back(block);
    return static_cast<uint32_t>(m_Blocks.size() - 1);
}

void ToolMxeWriter::AddEntity(const std::string& className, const std::vector<uint32_t>& params) {
    m_Entities.push_back({className, params});
}

uint32_t ToolMxeWriter::AddLinkTarget(uint32_t value) {
    m_Targets.push_back(value);
    return static_cast<uint32_t>(m_Targets.size() - 1);
}

uint32_t ToolMxeWriter::AddLinkSlot(int32_t index, uint32_t high) {
    m_Slots.push_back({index, high});
    return static_cast<uint32_t>(m_Slots.size() - 1);
}

std::vector<uint8_t> ToolMxeWriter::Bytes(ToolMxeLayout* layoutOut) const {
    // The body, from its chunk header on: offsets in it are the file's pointers.
    std::vector<uint8_t> body(kHeader, 0);
    std::vector<uint32_t> pointers;
    auto pointer = [&](uint32_t at, uint32_t to) {
        Put32(body, at, to);
        pointers.push_back(at);
    };
    const uint32_t root = kHeader;
    const uint32_t definitionList = root + 16;
    const uint32_t entityList = definitionList + 16;
    const uint32_t linkTable = entityList + 16;
    const uint32_t records = linkTable + 32;
    body.resize(records + 32 * m_Entities.size(), 0);

    std::vector<uint32_t> indices;
    for (const Entity& e : m_Entities) {
        indices.push_back(static_cast<uint32_t>(body.size()));
        for (uint32_t index : e.params) Put32(body, body.size(), index);
    }
    const uint32_t definitions = static_cast<uint32_t>(body.size());
    body.resize(definitions + 16 * m_Blocks.size(), 0);
    const uint32_t targets = static_cast<uint32_t>(body.size());
    for (uint32_t value : m_Targets) {
        const size_t at = body.size();
        body.resize(at + 32, 0);
        Put32(body, at + 8, value);
    }
    const uint32_t slotOffsets = static_cast<uint32_t>(body.size());
    body.resize(slotOffsets + 4 * m_Slots.size(), 0);
    std::vector<uint32_t> blocks;
    for (const std::vector<uint8_t>& block : m_Blocks) {
        blocks.push_back(static_cast<uint32_t>(body.size()));
        body.insert(body.end(), block.begin(), block.end());
        body.resize(Align4(body.size()), 0);
    }
    std::vector<uint32_t> slots;
    for (const Slot& s : m_Slots) {
        slots.push_back(static_cast<uint32_t>(body.size()));
        Put32(body, body.size(), static_cast<uint32_t>(s.index));
        Put32(body, body.size(), s.high);
    }
    std::vector<uint32_t> names;
    for (const Entity& e : m_Entities) {
        names.push_back(static_cast<uint32_t>(body.size()));
        body.insert(body.end(), e.className.begin(), e.className.end());
        body.push_back(0);
        body.resize(Align4(body.size()), 0);
    }

    pointer(root + 4, definitionList);
    pointer(root + 8, entityList);
    pointer(root + 12, linkTable);
    pointer(definitionList + 8, definitions);
    Put32(body, entityList + 4, static_cast<uint32_t>(m_Entities.size()));
    pointer(entityList + 8, records);
    pointer(linkTable + 8, targets);
    Put32(body, linkTable + 12, static_cast<uint32_t>(m_Slots.size()));
    pointer(linkTable + 16, slotOffsets);
    for (size_t i = 0; i < m_Entities.size(); ++i) {
        const uint32_t record = static_cast<uint32_t>(records + 32 * i);
        pointer(record + 4, names[i]);
        Put32(body, record + 12, static_cast<uint32_t>(m_Entities[i].params.size()));
        pointer(record + 16, indices[i]);
    }
    for (size_t i = 0; i < m_Blocks.size(); ++i) pointer(static_cast<uint32_t>(definitions + 16 * i + 12), blocks[i]);
    for (size_t i = 0; i < m_Slots.size(); ++i) Put32(body, slotOffsets + 4 * i, slots[i]);
    PutHeader(body, 0, "BODY", static_cast<uint32_t>(body.size() - kHeader));

    std::vector<uint8_t> stream(4, 0);
    if (m_EmptyStream) {
        stream.push_back(0);
    } else {
        std::sort(pointers.begin(), pointers.end());
        uint32_t last = 0;
        for (uint32_t at : pointers) {
            PutEntry(stream, (at - last) / 4, m_EntryForm);
            last = at;
        }
    }
    stream.resize(Align4(stream.size()), 0);
    Put32(stream, 0, static_cast<uint32_t>(stream.size()));

    std::vector<uint8_t> file;
    PutHeader(file, 0, "MXE ", static_cast<uint32_t>(body.size() + kHeader + stream.size()));
    const uint32_t base = static_cast<uint32_t>(file.size());
    file.insert(file.end(), body.begin(), body.end());
    const uint32_t relocation = static_cast<uint32_t>(file.size());
    PutHeader(file, relocation, "RELO", static_cast<uint32_t>(stream.size()));
    file.insert(file.end(), stream.begin(), stream.end());

    if (layoutOut) {
        ToolMxeLayout& l = *layoutOut;
        l = ToolMxeLayout();
        l.base = base;
        l.bodyEnd = relocation;
        l.root = base + root;
        l.entityList = base + entityList;
        l.records = base + records;
        l.definitions = base + definitions;
        l.linkTable = base + linkTable;
        l.slotOffsets = base + slotOffsets;
        l.relocation = relocation;
        l.stream = relocation + kHeader;
        for (uint32_t v : indices) l.indices.push_back(base + v);
        for (uint32_t v : blocks) l.blocks.push_back(base + v);
        for (uint32_t v : slots) l.slots.push_back(base + v);
        for (size_t i = 0; i < m_Targets.size(); ++i)
            l.targets.push_back(base + targets + 32 * static_cast<uint32_t>(i));
        for (uint32_t v : names) l.names.push_back(base + v);
    }
    return file;
}

bool ToolWriteMxeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ToolMxeStaticModels(const std::vector<std::string>& descriptions) {
    ToolMxeWriter writer;
    for (const std::string& d : descriptions) {
        std::vector<uint8_t> block(d.begin(), d.end());
        block.push_back(0);
        writer.AddEntity("*StaticModel", {writer.AddDefinition(block)});
    }
    return writer.Bytes();
}

std::vector<std::string> ToolSampleMxeFileNames() {
    std::set<std::string> names;
    const char* files[4];
    int32_t count = 0;
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        PlayScene::GetSceneEntityFiles(scene, 4, &count, files);
        for (int32_t i = 0; i < count; ++i) names.insert(files[i]);
    }
    for (int32_t area = 0; area < PLAY_SCENE_AREAS; ++area) {
        PlayScene::GetAreaEntityFiles(area, 4, &count, files);
        for (int32_t i = 0; i < count; ++i) names.insert(files[i]);
    }
    // The tutorial's stage, which its director loads.
    names.insert("tutorial2.mxe");
    static const char* const kLayoutAreas[9] = {"stage_souko",   "pos_test",     "stage_hongkong",
                                                "stage_desert",  "stage_subway", "stage_ship",
                                                "stage_factory", "stage_japan",  "stage_boss"};
    for (const char* area : kLayoutAreas) {
        for (int i = 1; i <= 10; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%s_%02d.mxe", area, i);
            names.insert(name);
        }
    }
    return {names.begin(), names.end()};
}

std::vector<uint8_t> ToolSampleMxeFile(const std::string& name) {
    ToolMxeWriter w;
    std::vector<uint8_t> description(name.begin(), name.end());
    description.push_back(0);
    w.AddEntity("*StaticModel", {w.AddDefinition(description)});
    if (name == "crane.mxe") {
        const uint32_t block = w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{}));
        w.AddEntity("CGimCrane", {block, w.AddDefinition(ToolMxeCraneSwitchBytes(1))});
    }
    if (name == "stage_desert_01.mxe") {
        // A car of each side and a pump of slot 1's chain.
        for (int32_t slot = 1; slot <= 2; ++slot) {
            ToolMxeBaseBlock base;
            base.position[0] = slot == 1 ? -40.0f : 40.0f;
            base.active = 1;
            base.word176 = 30;
            ToolMxeHideRecord hide;
            hide.slot = slot;
            hide.hideId = 1;
            w.AddEntity("CGimCar",
                        {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeHideRecordBytes(hide)),
                         w.AddDefinition(ToolMxeCarBlockBytes({60, 0}))});
        }
        ToolMxeBaseBlock base;
        base.position[2] = 60.0f;
        base.active = 1;
        base.word176 = 20;
        ToolMxeHideRecord hide;
        hide.slot = 1;
        hide.hideId = 2;
        w.AddEntity("CGimPump",
                    {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeHideRecordBytes(hide)),
                     w.AddDefinition(ToolMxePumpBlockBytes({100}))});
    }
    // The crowd of the desert's versus stage and of the story's mission
    // scene with target arrows (its second file): without it that mission
    // counted 00/00 and passed on the clock with nothing to shoot.
    if (name == "stage_desert_02.mxe" || name == "enemys.mxe") {
        w.AddEntity("CGimEnemys", {w.AddDefinition(ToolMxeBaseBlockBytes(ToolMxeBaseBlock{})),
                                   w.AddDefinition(ToolMxeCrowdBlockBytes({1}))});
    }
    ToolAddSamplePropEntities(name, &w);
    if (name == "stage_hongkong_01.mxe") {
        for (int32_t form = 0; form <= 4; ++form) {
            ToolMxeBaseBlock base;
            base.position[0] = 60.0f * float(form);
            base.position[1] = 20.0f;
            base.active = 1;
            base.word176 = 30;
            ToolMxeHideRecord hide;
            hide.slot = form <= 2 ? 1 : 2;
            hide.hideId = static_cast<uint32_t>(form <= 2 ? form + 1 : form - 2);
            const uint32_t b0 = w.AddDefinition(ToolMxeBaseBlockBytes(base));
            const uint32_t b1 = w.AddDefinition(ToolMxeHideRecordBytes(hide));
            const uint32_t b2 = w.AddDefinition(ToolMxeSignboardRecordBytes(ToolMxeSignboardRecord{form, 10}));
            w.AddEntity("CGimSignboard", {b0, b1, b2});
        }
    }
    ToolAddSampleMissionEntities(name, &w);
    // The subway's trains: {kind-list number, variant, x} each.
    auto trains = [&w](std::initializer_list<std::array<int32_t, 3>> list) {
        for (const auto& t : list) {
            ToolMxeBaseBlock base;
            base.kindList = t[0];
            base.position[0] = float(t[2]);
            w.AddEntity("CGimTrain", {w.AddDefinition(ToolMxeBaseBlockBytes(base)),
                                      w.AddDefinition(ToolMxeTrainBlockBytes({1000, t[1]}))});
        }
    };
    if (name == "mid_6_01_zp01.mxe") trains({{1, 0, 0}});                   // standing, breakable panes
    if (name == "mid_6_02_zp04.mxe") trains({{1, 5, 0}, {2, 2, 0}});        // passes with their blasts
    if (name == "mid_6_03_zp04_ex.mxe") trains({{1, 0, 0}, {2, 2, -200}});  // departing both ways
    if (name == kToolHongKongBombFile) {
        ToolMxeBaseBlock base;
        for (int i = 0; i < 3; ++i) base.position[i] = base.worldPosition[i] = kToolHongKongBombPosition[i];
        base.rotation[1] = kToolHongKongBombYaw;
        w.AddEntity("CGimHongkongBomb",
                    {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeHongkongBombBlockBytes())});
    }
    if (name == "mid_8_01_zp01.mxe") {
        ToolMxeBaseBlock base;
        base.worldPosition[0] = 35.0f;
        base.worldPosition[1] = 10.0f;
        base.worldPosition[2] = -1000.0f;
        w.AddEntity("CGimFactoryArmTrapCtrl",
                    {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeArmTrapBlockBytes({0}))});
    }
    ToolAddSampleVersusCovers(name, &w);
    ToolAddSampleSceneCovers(name, &w);
    return w.Bytes();
}

namespace {

// The areas whose stage file has no covers of its own: a versus match there
// (and the ship's story scene) would leave both fighters at the origin.
bool TakesVersusCovers(const std::string& name) {
    return name == "stage_subway_01.mxe" || name == "stage_japan_01.mxe" || name == "stage_factory_01.mxe" ||
           name == "stage_ship_01.mxe";
}

}  // namespace

std::vector<ToolStoryStartCover> ToolSampleVersusCovers(const std::string& name) {
    if (!TakesVersusCovers(name)) return {};
    return {{1, 1, 0.0f, 0.0f, -10}, {2, 1, 0.0f, 150.0f, 0}};
}

int32_t ToolSampleCoverHideType(const ToolStoryStartCover& cover) {
    if (cover.standOffset == 0) return 0;
    // The view's right: -x for slot 1, +x for the opponents' slots.
    const bool standsRight = cover.slot == 1 ? cover.standOffset < 0 : cover.standOffset > 0;
    return standsRight ? kToolCoverLeansSide0 : kToolCoverLeansSide1;
}

namespace {

void AddCover(const ToolStoryStartCover& c, ToolMxeWriter* w) {
    ToolMxeBaseBlock b;
    b.position[0] = b.worldPosition[0] = c.x;
    b.position[2] = b.worldPosition[2] = c.z;
    b.active = 1;
    ToolMxeHideRecord r;
    r.hidePoint[0] = c.x;
    r.hidePoint[2] = c.z;
    r.standPoint[0] = c.x + float(c.standOffset);
    r.standPoint[2] = c.z;
    r.slot = c.slot;
    r.hideId = c.hideId;
    r.hideType = ToolSampleCoverHideType(c);
    w->AddEntity("CGimHidePosition", {w->AddDefinition(ToolMxeBaseBlockBytes(b)), w->AddDefinition(ToolMxeHideRecordBytes(r)),
                                      w->AddDefinition(ToolMxeHidePositionBlockBytes({c.standOffset}))});
}

}  // namespace

void ToolAddSampleVersusCovers(const std::string& name, ToolMxeWriter* w) {
    for (const ToolStoryStartCover& c : ToolSampleVersusCovers(name)) AddCover(c, w);
}

namespace {

bool IsStoryFirstFile(const std::string& name) {
    const char* files[4];
    int32_t count = 0;
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        PlayScene::GetSceneEntityFiles(scene, 4, &count, files);
        if (count > 0 && name == files[0]) return true;
    }
    return false;
}

bool IsBossSceneFile(const std::string& name) {
    return name == "mid_9_02.mxe" || name == "mid_9_03.mxe" || name == "mid_9_04.mxe";
}


}  // namespace

std::vector<ToolStoryStartCover> ToolSampleSceneCoverRows() {
    std::vector<ToolStoryStartCover> rows;
    for (uint32_t id = 1; id <= TOOL_SAMPLE_SCENE_COVERS; ++id) {
        const float x = kToolSampleSceneCoverX[id - 1];
        rows.push_back({1, id, x, kToolSampleSceneCoverZ[0], -kToolSampleSceneStandOffset});
        rows.push_back({2, id, x, kToolSampleSceneCoverZ[1], kToolSampleSceneStandOffset});
        rows.push_back({3, id, x + kToolSampleThirdSlotShift, kToolSampleSceneCoverZ[1], kToolSampleSceneStandOffset});
    }
    return rows;
}

std::vector<ToolStoryStartCover> ToolSampleSceneCovers(const std::string& name) {
    if (!IsStoryFirstFile(name) || name == "tutorial1.mxe" || name == "mid_practice.mxe" ||
        name == "stage_souko_01.mxe" || name == "stage_boss_01.mxe" || IsBossSceneFile(name) ||
        !ToolSampleStoryCovers(name).empty())
        return {};
    // The ids the file has already (the versus covers, a mission's own).
    std::vector<ToolStoryStartCover> have = ToolSampleVersusCovers(name);
    if (name == "mid_3_03_zp01_ex.mxe") have.push_back({1, 1, 60.0f, -10.0f, -10});
    for (const ToolWindowCover& c : ToolSampleWindowCovers(name)) have.push_back({c.slot, c.hideId, 0.0f, 0.0f, 0});
    std::vector<ToolStoryStartCover> out;
    for (const ToolStoryStartCover& c : ToolSampleSceneCoverRows()) {
        bool taken = false;
        for (const ToolStoryStartCover& h : have) taken = taken || (h.slot == c.slot && h.hideId == c.hideId);
        if (!taken) out.push_back(c);
    }
    return out;
}

std::vector<ToolWindowCover> ToolSampleWindowCovers(const std::string& name) {
    if (name != "mid_3_02_zp04.mxe") return {};
    std::vector<ToolWindowCover> covers;
    for (int32_t column = 0; column < 5; ++column) {
        const SMidEventWindowRow* w = MidEventWindowRow(kToolWindowCoverRow * 5 + column);
        covers.push_back({2, uint32_t(column + 1), {w->centre.x, ToolShipWindowSill(kToolWindowCoverRow), w->centre.z},
                          kToolSampleSceneStandOffset});
    }
    return covers;
}

void ToolAddSampleSceneCovers(const std::string& name, ToolMxeWriter* w) {
    for (const ToolStoryStartCover& c : ToolSampleSceneCovers(name)) AddCover(c, w);
    for (const ToolWindowCover& c : ToolSampleWindowCovers(name)) {
        ToolMxeBaseBlock b;
        for (int i = 0; i < 3; ++i) b.position[i] = b.worldPosition[i] = c.hide[i];
        b.active = 1;
        ToolMxeHideRecord r;
        for (int i = 0; i < 3; ++i) r.hidePoint[i] = r.standPoint[i] = c.hide[i];
        r.standPoint[0] += float(c.standOffset);
        r.slot = c.slot;
        r.hideId = c.hideId;
        w->AddEntity("CGimHidePosition", {w->AddDefinition(ToolMxeBaseBlockBytes(b)),
                                          w->AddDefinition(ToolMxeHideRecordBytes(r)),
                                          w->AddDefinition(ToolMxeHidePositionBlockBytes({c.standOffset}))});
    }
    // The boss scenes stand on the points of their boss's variant.
    if (IsBossSceneFile(name))
        for (const ToolBossStagePoint& p : ToolSampleBossStagePoints(ToolSampleBossSceneVariant(name))) {
            ToolMxeBaseBlock b;
            for (int i = 0; i < 3; ++i) b.position[i] = b.worldPosition[i] = p.hide[i];
            b.active = 1;
            ToolMxeHideRecord r;
            for (int i = 0; i < 3; ++i) r.hidePoint[i] = r.standPoint[i] = p.hide[i];
            r.standPoint[0] += float(p.standOffset);
            r.slot = p.slot;
            r.hideId = p.hideId;
            w->AddEntity("CGimHidePosition",
                         {w->AddDefinition(ToolMxeBaseBlockBytes(b)), w->AddDefinition(ToolMxeHideRecordBytes(r)),
                          w->AddDefinition(ToolMxeHidePositionBlockBytes({p.standOffset}))});
        }
}

bool ToolIsDriveInCarFile(const std::string& name) {
    for (const char* file : kToolDriveInCarFiles)
        if (name == file) return true;
    return false;
}

void ToolAddSampleMissionEntities(const std::string& name, ToolMxeWriter* w) {
    if (name == kToolBombCarFile || ToolIsDriveInCarFile(name)) {
        // The bomb car, and the drive-in scenes' car: nobody's cover (slot
        // 0, id 0), so that the player's shots can wreck it.
        ToolMxeBaseBlock base;
        for (int i = 0; i < 3; ++i) base.position[i] = base.worldPosition[i] = kToolBombCarPosition[i];
        base.rotation[1] = kToolBombCarYaw;
        base.active = 1;
        w->AddEntity("CGimCar", {w->AddDefinition(ToolMxeBaseBlockBytes(base)),
                                 w->AddDefinition(ToolMxeHideRecordBytes(ToolMxeHideRecord{})),
                                 w->AddDefinition(ToolMxeCarBlockBytes({TOOL_BOMB_CAR_HP, 0}))});
    }
    if (name == "mid_1_01_zp06.mxe") {
        ToolMxeBaseBlock base;
        base.position[2] = 80.0f;
        w->AddEntity("CGimHostage", {w->AddDefinition(ToolMxeBaseBlockBytes(base))});
    }
    if (name == "mid_3_03_zp01_ex.mxe") {
        ToolMxeBaseBlock dropper;
        dropper.position[1] = 60.0f;
        dropper.position[2] = 40.0f;
        dropper.word188 = 1;  // schedule 0
        w->AddEntity("CGimCase",
                     {w->AddDefinition(ToolMxeBaseBlockBytes(dropper)), w->AddDefinition(ToolMxeHpBlockBytes({10}))});
        w->AddEntity("CGimBoat", {w->AddDefinition(ToolMxeBaseBlockBytes({})),
                                  w->AddDefinition(ToolMxeHpVariantBlockBytes({100, 0}))});
        ToolMxeBaseBlock box;
        box.position[0] = box.worldPosition[0] = 60.0f;  // where the cover finds it
        box.active = 1;
        w->AddEntity("CGimIronBox", {w->AddDefinition(ToolMxeBaseBlockBytes(box)),
                                     w->AddDefinition(ToolMxePropBlockBytes({100, 20}))});
        ToolMxeBaseBlock cover = box;
        cover.position[2] = -10.0f;
        ToolMxeHideRecord hide;
        hide.hidePoint[0] = hide.standPoint[0] = 60.0f;
        hide.hidePoint[2] = -10.0f;
        hide.standPoint[2] = -20.0f;
        hide.slot = 1;
        hide.hideId = 1;
        w->AddEntity("CGimHidePosition",
                     {w->AddDefinition(ToolMxeBaseBlockBytes(cover)), w->AddDefinition(ToolMxeHideRecordBytes(hide)),
                      w->AddDefinition(ToolMxeHidePositionBlockBytes({-10}))});
    }
    if (name == "mid_3_02_zp04.mxe") {
        ToolMxeBaseBlock base;
        base.position[2] = 30.0f;
        w->AddEntity("CGimShipBomb",
                     {w->AddDefinition(ToolMxeBaseBlockBytes(base)), w->AddDefinition(ToolMxeHpBlockBytes({10}))});
    }
}

std::vector<uint8_t> ToolSampleWarehouseMxe(const std::string& description) {
    ToolMxeWriter w;
    std::vector<uint8_t> text(description.begin(), description.end());
    text.push_back(0);
    w.AddEntity("*StaticModel", {w.AddDefinition(text)});
    auto base = [&](float x, float z, int32_t breakable) {
        ToolMxeBaseBlock b;
        b.position[0] = x;
        b.position[2] = z;
        b.breakable = breakable;
        b.active = 1;
        b.word176 = 30;  // blast damage
        return w.AddDefinition(ToolMxeBaseBlockBytes(b));
    };
    // Slot 1's stand points lie before their covers, slot 2's behind.
    auto hide = [&](float x, float z, int32_t slot, uint32_t id) {
        ToolMxeHideRecord r;
        r.hidePoint[0] = x;
        r.hidePoint[2] = z;
        r.standPoint[0] = x;
        r.standPoint[2] = slot == 2 ? z + 10.0f : z - 10.0f;
        r.slot = slot;
        r.hideId = id;
        return w.AddDefinition(ToolMxeHideRecordBytes(r));
    };
    w.AddEntity("CGimRockWall",
                {base(0.0f, 60.0f, 1), hide(0.0f, 60.0f, 0, 0), w.AddDefinition(ToolMxeHpVariantBlockBytes({100, 0}))});
    for (float x : {-40.0f, 40.0f})
        w.AddEntity("CGimDrum",
                    {base(x, 30.0f, 1), hide(x, 30.0f, 0, 0), w.AddDefinition(ToolMxeDrumBlockBytes({20}))});
    ToolMxeDummyBlock dummy;
    dummy.hp = 10;
    dummy.countsShots = 1;
    w.AddEntity("CGimDummy",
                {base(80.0f, 60.0f, 1), hide(80.0f, 60.0f, 0, 0), w.AddDefinition(ToolMxeDummyBlockBytes(dummy))});
    // The chain: ids 1 to 3 of fighter slot 1, the first where the ship's
    // wooden box stands in its own file (the box's bank is the ship stage's,
    // which the warehouse never loads).
    const float chain[3] = {-80.0f, -40.0f, 0.0f};
    for (uint32_t id = 1; id <= 3; ++id) {
        const float x = chain[id - 1];
        w.AddEntity("CGimHidePosition",
                    {base(x, 10.0f, 0), hide(x, 10.0f, 1, id), w.AddDefinition(ToolMxeHidePositionBlockBytes({-10}))});
    }
    // The rival's chain (a versus match's second fighter): ids 1 to 3 of
    // slot 2 across the floor, facing the first.
    const float rival[3] = {-40.0f, 0.0f, 40.0f};
    for (uint32_t id = 1; id <= 3; ++id) {
        const float x = rival[id - 1];
        w.AddEntity("CGimHidePosition",
                    {base(x, 150.0f, 0), hide(x, 150.0f, 2, id), w.AddDefinition(ToolMxeHidePositionBlockBytes({10}))});
    }
    return w.Bytes();
}

std::vector<uint8_t> ToolSampleTutorialMxe(const std::string& description) {
    ToolMxeWriter w;
    std::vector<uint8_t> text(description.begin(), description.end());
    text.push_back(0);
    w.AddEntity("*StaticModel", {w.AddDefinition(text)});
    auto base = [&](float x, float z, int32_t breakable) {
        ToolMxeBaseBlock b;
        b.position[0] = b.worldPosition[0] = x;
        b.position[2] = b.worldPosition[2] = z;
        b.breakable = breakable;
        b.active = 1;
        return w.AddDefinition(ToolMxeBaseBlockBytes(b));
    };
    // Covers face along z: the player's (slot 1) stand before theirs, the
    // rival's (slot 2) behind theirs.
    auto hide = [&](float x, float z, int32_t slot, uint32_t id) {
        ToolMxeHideRecord r;
        r.hidePoint[0] = r.standPoint[0] = x;
        r.hidePoint[2] = z;
        r.standPoint[2] = slot == 1 ? z - 10.0f : z + 10.0f;
        r.slot = slot;
        r.hideId = id;
        return w.AddDefinition(ToolMxeHideRecordBytes(r));
    };
    if (description == "tutorial1.mxe") {
        // The player's covers are in the scene's own file: the player is
        // made with it, and a fighter notes only the covers its slot had
        // then.
        for (uint32_t id = 1; id <= 2; ++id) {
            const float x = kSampleTutorialPlayerCoverX[id - 1];
            w.AddEntity("CGimHidePosition", {base(x, 0.0f, 0), hide(x, 0.0f, 1, id),
                                             w.AddDefinition(ToolMxeHidePositionBlockBytes({-10}))});
        }
        return w.Bytes();
    }
    // The rival's first cover is the breakable tutorial wall (variant 3)
    // that the scenery lesson has the player shoot away.
    const ToolMxeHpVariantBlock wall{TOOL_SAMPLE_TUTORIAL_WALL_HP, 3};
    w.AddEntity("CGimRockWall",
                {base(0.0f, 150.0f, 1), hide(0.0f, 150.0f, 2, 1), w.AddDefinition(ToolMxeHpVariantBlockBytes(wall))});
    // Its second cover lies farther from the origin than the wall: a
    // fighter made without a cover takes the nearest one of its slot, and
    // the rival must start at the wall.
    w.AddEntity("CGimHidePosition", {base(kSampleTutorialRivalCover2[0], kSampleTutorialRivalCover2[1], 0),
                                     hide(kSampleTutorialRivalCover2[0], kSampleTutorialRivalCover2[1], 2, 2),
                                     w.AddDefinition(ToolMxeHidePositionBlockBytes({10}))});
    // Beside the player's second cover, a small wall of the kind that
    // starts unmarked (variant 4): the surprise lesson marks every gimmick,
    // and only then does that cover count as one under fire, which the
    // player notes (a fighter notes each cover once).
    const ToolMxeHpVariantBlock target{TOOL_SAMPLE_TUTORIAL_TARGET_HP, 4};
    w.AddEntity("CGimRockWall", {base(kSampleTutorialTarget[0], kSampleTutorialTarget[1], 1), hide(0.0f, 0.0f, 0, 0),
                                 w.AddDefinition(ToolMxeHpVariantBlockBytes(target))});
    return w.Bytes();
}

std::vector<uint8_t> ToolSampleStoryStartMxe(const std::string& description) {
    ToolMxeWriter w;
    std::vector<uint8_t> text(description.begin(), description.end());
    text.push_back(0);
    w.AddEntity("*StaticModel", {w.AddDefinition(text)});
    // Hide positions only: nothing breaks, so every run finds the same
    // covers where the fighters start.
    for (const ToolStoryStartCover& c : ToolSampleStoryCovers(description)) AddCover(c, &w);
    return w.Bytes();
}

std::vector<ToolStoryStartCover> ToolSampleStoryCovers(const std::string& name) {
    if (name == "mid_0_01.mxe" || name == "mid_0_02.mxe")
        return {{1, 1, -30.0f, 0.0f, -10}, {1, 2, 0.0f, 0.0f, -10}, {1, 3, 0.0f, 0.0f, -10}, {2, 1, 0.0f, 150.0f, 0}};
    if (name == "mid_7_02.mxe") {
        std::vector<ToolStoryStartCover> covers = {{1, 4, 0.0f, 0.0f, -10}};
        for (uint32_t id = 1; id <= kToolChaseCovers; ++id)
            covers.push_back({2, id, kToolChaseCoverStep * float(id - 1), 150.0f, 0});
        return covers;
    }
    return {};
}

std::vector<ToolBossStagePoint> ToolSampleBossStagePoints(int32_t variant) {
    // Variant 2 flies on the far side of the origin (its move points at
    // negative z): its scene is variant 0's mirrored in z.
    const float side = variant == 2 ? -1.0f : 1.0f;
    const float startHeight = variant == 2 ? 55.0f : 30.0f;
    std::vector<ToolBossStagePoint> points;
    points.push_back({2, SAMPLE_BOSS_START_ID, {0.0f, startHeight, side * (variant == 2 ? 165.0f : 110.0f)}, 10});
    for (uint32_t id = 1; id <= 6; ++id)
        points.push_back({2, id, {-50.0f + 20.0f * float(id - 1), 20.0f, side * 60.0f}, 10});
    // The opponent's covers stand at x = 0 and 20, near the plane x = 20
    // that the satellite laser aims into. In the scenes of variants 0 and 2,
    // whose camera looks well below the boss, they stand back from the
    // boss's move points so that the whole boss shows from them.
    const float coverZ = variant == 0 || variant == 2 ? -side * kToolBossSceneCoverBack : 0.0f;
    points.push_back({1, 1, {10.0f, 0.0f, coverZ}, -10});
    points.push_back({1, 2, {30.0f, 0.0f, coverZ}, -10});
    return points;
}

int32_t ToolSampleBossSceneVariant(const std::string& name) {
    if (name == "mid_9_02.mxe") return 0;
    if (name == "mid_9_03.mxe") return 1;
    if (name == "mid_9_04.mxe") return 2;
    return -1;
}

std::vector<uint8_t> ToolSampleBossStageMxe(const std::string& description) {
    ToolMxeWriter w;
    std::vector<uint8_t> text(description.begin(), description.end());
    text.push_back(0);
    w.AddEntity("*StaticModel", {w.AddDefinition(text)});
    for (const ToolBossStagePoint& p : ToolSampleBossStagePoints(-1)) {
        ToolMxeBaseBlock b;
        for (int i = 0; i < 3; ++i) b.position[i] = b.worldPosition[i] = p.hide[i];
        b.active = 1;
        ToolMxeHideRecord r;
        for (int i = 0; i < 3; ++i) r.hidePoint[i] = r.standPoint[i] = p.hide[i];
        r.standPoint[0] += float(p.standOffset);
        r.slot = p.slot;
        r.hideId = p.hideId;
        w.AddEntity("CGimHidePosition",
                    {w.AddDefinition(ToolMxeBaseBlockBytes(b)), w.AddDefinition(ToolMxeHideRecordBytes(r)),
                     w.AddDefinition(ToolMxeHidePositionBlockBytes({p.standOffset}))});
    }
    return w.Bytes();
}

bool ToolMakeSampleMxe(const std::string& fsFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(fsFolder) / "MxTestData";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "sample placement files: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    for (const std::string& name : ToolSampleMxeFileNames()) {
        const fs::path path = folder / name;
        const std::vector<uint8_t> bytes = name == "stage_souko_01.mxe"           ? ToolSampleWarehouseMxe(name)
                                           : name == "stage_boss_01.mxe"          ? ToolSampleBossStageMxe(name)
                                           : name == "tutorial1.mxe" || name == "tutorial2.mxe"
                                               ? ToolSampleTutorialMxe(name)
                                           : !ToolSampleStoryCovers(name).empty() ? ToolSampleStoryStartMxe(name)
                                                                                  : ToolSampleMxeFile(name);
        // A file that already holds these bytes is left alone; an older
        // sample's file is brought up to date.
        if (fs::exists(path, ec) && fs::file_size(path, ec) == bytes.size()) {
            std::vector<uint8_t> current(bytes.size());
            FILE* f = std::fopen(path.c_str(), "rb");
            const bool same =
                f && std::fread(current.data(), 1, current.size(), f) == current.size() && current == bytes;
            if (f) std::fclose(f);
            if (same) continue;
        }
        if (!ToolWriteMxeFile(path.string(), bytes)) {
            std::fprintf(stderr, "sample placement files: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}
