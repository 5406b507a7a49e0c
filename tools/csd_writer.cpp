#include "tools/csd_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "game/fighter/boss.h"
#include "game/fighter/chara_mgr.h"
#include "game/fighter/csd_data.h"
#include "game/flow/ctrl_generate.h"
#include "game/state/play_scene.h"

namespace {

void PutWord(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct FloatField {
    int32_t offset;
    float value;
};
struct IntField {
    int32_t offset;
    int32_t value;
};

// Sample values; float fields not listed here are 1.0 (speeds and rates).
const FloatField kFloats[] = {
    {CSD_QUICK_ZOOM_WINDOW, 10.0f},
    {CSD_ZOOM_IN_TIME, 10.0f},
    {CSD_ROUTE_SPEED, 20.0f},
    {CSD_ROUTE_TURN, 30.0f},
    {CSD_TURN_FAR, 10.0f},
    {CSD_TURN_NEAR, 5.0f},
    {CSD_TURN_BLEND, 100.0f},
    {CSD_DOWN_TIME, 60.0f},
    {CSD_DOWN_PEDAL_TIME, 5.0f},
    {CSD_RECOVER_FRAME, 10.0f},
    {CSD_VANISH_TIME, 10.0f},
    {CSD_STAGGER_DECAY, 0.1f},
    {CSD_STAGGER_LIMIT, 100.0f},
    {CSD_STAGGER_THRESHOLD, 50.0f},
    {CSD_STAGGER_STEP, 10.0f},
    {CSD_JUMP_ATTACK_END_TIME, 10.0f},
    {CSD_JUMP_TURN, 30.0f},
    {CSD_QUICK_ZOOM_LOOP_TIME, 30.0f},
    {CSD_QUICK_ZOOM_END_TIME, 20.0f},
    {CSD_WEAPON0_DAMAGE, 10.0f},
    {CSD_WEAPON1_DAMAGE, 10.0f},
    {CSD_WEAPON2_DAMAGE, 10.0f},
    {CSD_WEAPON3_DAMAGE, 10.0f},
    {CSD_WEAPON5_DAMAGE, 10.0f},
    {CSD_WEAPON4_DAMAGE, 10.0f},
    {CSD_BLAST_RADIUS, 20.0f},
    {CSD_MOVE_PATH_TURN, 30.0f},
    {CSD_NOTE_POSITION, 0.5f},
    {CSD_NOTE_TIME, 60.0f},
    {CSD_FADE_OUT_RATE, 0.1f},
    {CSD_FADE_IN_RATE, 0.1f},
    {CSD_MIN_ALPHA, 0.3f},
    {CSD_FADE_HOLD, 30.0f},
    {CSD_DRONE_MISSILE, 10.0f},
    {CSD_DRONE_LASER, 10.0f},
    {CSD_DRONE_GUN, 10.0f},
    {CSD_DRONE_RAM, 10.0f},
    {CSD_SATELLITE_DAMAGE, 10.0f},
};
const IntField kInts[] = {
    {CSD_MAGAZINE, kSampleMagazine}, {CSD_JUMP_DEFENSE_WINDOW, 10}, {CSD_WEAPON1_INTERVAL, 6},
    {CSD_WEAPON2_PELLETS, 6},  {CSD_WEAPON2_SPREAD_MIN, 10},  {CSD_WEAPON2_SPREAD_MAX, 40},
    {CSD_WEAPON3_INTERVAL, 8}, {CSD_WEAPON5_INTERVAL, 6},     {CSD_MOVE_PATH_SPEED, 1},
    {CSD_DOUBLE_PRESS, 15},    {CSD_BOSS_VARIANT, 0},         {CSD_DRONE_HP, 10},
};
// Unread gaps stay zero.
const int32_t kUnread[] = {0, 4, 8, 12, 20, 112, 256};
// Zoom records {fix time, speed, second speed, converge time}, integers.
const int32_t kZoomRecord[4] = {10, 1, 1, 10};

}  // namespace

ToolCsdTable::ToolCsdTable() : m_Bytes(CSD_FILE_SIZE, 0) {
    for (int32_t r = 0; r < CSD_RECORD_COUNT; ++r) {
        for (int32_t offset = 0; offset < CSD_RECORD_SIZE; offset += 4) {
            bool unread = false;
            for (int32_t u : kUnread) unread = unread || u == offset;
            if (!unread) SetFloat(r, offset, 1.0f);
        }
        for (const FloatField& f : kFloats) SetFloat(r, f.offset, f.value);
        for (const IntField& f : kInts) SetInt(r, f.offset, f.value);
        for (int32_t level = 0; level < 16; ++level) SetInt(r, CSD_MAX_LIFE + 4 * level, 100);
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t w = 0; w < 4; ++w) SetInt(r, CSD_ZOOM_RECORDS + 16 * k + 4 * w, kZoomRecord[w]);
    }
}

void ToolCsdTable::SetInt(int32_t record, int32_t offset, int32_t value) {
    PutWord(&m_Bytes[size_t(record) * CSD_RECORD_SIZE + size_t(offset)], uint32_t(value));
}

void ToolCsdTable::SetFloat(int32_t record, int32_t offset, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutWord(&m_Bytes[size_t(record) * CSD_RECORD_SIZE + size_t(offset)], bits);
}

int32_t ToolCsdTable::GetInt(int32_t record, int32_t offset) const {
    return int32_t(GetWord(&m_Bytes[size_t(record) * CSD_RECORD_SIZE + size_t(offset)]));
}

float ToolCsdTable::GetFloat(int32_t record, int32_t offset) const {
    const uint32_t bits = GetWord(&m_Bytes[size_t(record) * CSD_RECORD_SIZE + size_t(offset)]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::vector<uint8_t> ToolCsdTable::Truncated(size_t size) const {
    return std::vector<uint8_t>(m_Bytes.begin(), m_Bytes.begin() + std::min(size, m_Bytes.size()));
}

int32_t ToolSceneBossVariant(int32_t scene) {
    const SPlaySceneRow* row = PlayScene::GetRow(scene);
    const SPlaySceneDesc* desc = PlayScene::GetDesc(scene);
    if (!row || !desc) return -1;
    for (int32_t variant = 0; variant < 3; ++variant) {
        const int32_t bank = BossModelBank(variant);
        for (int32_t listed : row->banks)
            if (listed == bank) return variant;
        for (int32_t listed : desc->banks)
            if (listed == bank) return variant;
    }
    return -1;
}

ToolCsdTable ToolSampleCsdTable() {
    ToolCsdTable table;
    // The story player's records: the scene bonuses for life left and the
    // result's life points (life x 15, beside time points of up to 3000)
    // measure the player's life out of 200. The opponents keep 100, so the
    // fights' lengths and the scenes' time limits stay as they were.
    for (int32_t record : kCsdStoryPlayer) {
        if (record == kCsdSharedRecord) continue;
        for (int32_t level = 0; level < 16; ++level)
            table.SetInt(record, CSD_MAX_LIFE + 4 * level, kSampleStoryPlayerLife);
    }
    // A boss takes its variant, and with it its model bank, from its status
    // record, while the scene loads the bank its row names: each boss
    // record says the variant of the scene that uses it. A boss record has
    // no stagger step: the boss's stagger stays at the lowest level, and
    // the player's view narrows on the boss only to its first hit step, at
    // which the whole boss figure stays in the picture.
    for (int32_t scene = 0; scene < PLAY_SCENE_COUNT; ++scene) {
        const int32_t variant = ToolSceneBossVariant(scene);
        const SPlaySceneDesc* desc = PlayScene::GetDesc(scene);
        if (variant < 0 || !desc) continue;
        for (const SPlaySceneEntry& opponent : desc->opponent) {
            if (opponent.character != CH_TYPE_BOSS) continue;
            for (int32_t record : opponent.csd)
                if (record >= 0 && record < CSD_RECORD_COUNT) {
                    table.SetInt(record, CSD_BOSS_VARIANT, variant);
                    table.SetFloat(record, CSD_STAGGER_STEP, 0.0f);
                }
        }
    }
    return table;
}

bool ToolWriteCsdFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "csd writer: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

bool ToolMakeSampleCsd(const std::string& fsFolder) {
    const std::filesystem::path folder = std::filesystem::path(fsFolder) / "csd_bin";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "csd writer: cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
        return false;
    }
    return ToolWriteCsdFile((folder / "csd.bin").string(), ToolSampleCsdTable().Bytes());
}
