/*
 * Holds the table of fog records and copies one of them into a render layer's env on request.
 * Setters change only the table, so an edit shows after the next ApplyToLayer for that record.
 * Access by number goes through Record, which checks both the table and the range.
 */
#include "game/render/fog_mgr.h"

#include "framework/ko_print.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_env.h"
#include "graphics/xg_system.h"

namespace {

struct Table {
    SFogRecord records[FOG_RECORD_COUNT];
};

Table* g_Fog = nullptr;
bool g_BadRecordReported = false;

// The values are matched to the fields by position, so a change to the order in SFogRecord has to
// be made here too.
void SetDefaults(SFogRecord* r) { *r = SFogRecord{0, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1000.0f}; }

SFogRecord* Record(int32_t r) {
    if (!g_Fog) return nullptr;
    if (r < 0 || r >= FOG_RECORD_COUNT) {
        if (!g_BadRecordReported) {
            g_BadRecordReported = true;
            KoPrintError("[CFogMgr] fog record %d refused: records are 0 to 10\n", r);
        }
        return nullptr;
    }
    return &g_Fog->records[r];
}

// Values outside 0 to 1 wrap and are not clamped: 0.5 gives 127, but 1.5 gives 382 and so 126. The
// step through a signed integer keeps negative input defined.
uint32_t Byte(float x) { return static_cast<uint32_t>(static_cast<int32_t>(x * 255.0f)) & 0xFFu; }

}  // namespace

namespace CFogMgr {

void Create() {
    if (g_Fog) return;
    g_Fog = new Table;
    Reset();
}

void Destroy() {
    delete g_Fog;
    g_Fog = nullptr;
}

bool Exists() { return g_Fog != nullptr; }

void Reset() {
    if (!g_Fog) return;
    for (SFogRecord& r : g_Fog->records) SetDefaults(&r);
}

int32_t Set(int32_t r, float red, float green, float blue, float nearZ, float farZ) {
    SFogRecord* record = Record(r);
    if (!record) return 0;
    record->red = red;
    record->green = green;
    record->blue = blue;
    record->nearZ = nearZ;
    record->farZ = farZ;
    return 1;
}

// The pointer leads into the table itself: writes through it are edits, and it is good until
// Destroy.
SFogRecord* Get(int32_t r) { return Record(r); }

int32_t Enable(int32_t r) {
    SFogRecord* record = Record(r);
    if (!record) return 0;
    record->enabled = 1;
    return 1;
}

int32_t Disable(int32_t r) {
    SFogRecord* record = Record(r);
    if (!record) return 0;
    record->enabled = 0;
    return 1;
}

bool IsEnabled(int32_t r) {
    const SFogRecord* record = Record(r);
    return record && record->enabled != 0;
}

uint32_t PackColor(float red, float green, float blue, float alpha) {
    // Red 1, green 0.5, blue 0 and alpha 1 give 0xFFFF7F00.
    return Byte(alpha) << 24 | Byte(red) << 16 | Byte(green) << 8 | Byte(blue);
}

int32_t ApplyToLayer(int32_t layer, int32_t r) {
    const SFogRecord* record = Record(r);
    if (!record) return 0;
    // A layer without an env has nothing to fog.
    XgEnv* env = CRenderLayerMgr::GetEnv(layer);
    if (!env) return 0;
    // The mask keeps the env's other attribute flags; only the fog bit is replaced.
    xgEnvSetAttrFlags(env, ~static_cast<uint32_t>(XG_ATTR_FOG), record->enabled ? XG_ATTR_FOG : 0u);
    // Equal distances would make a fog range of no width, so the env keeps its earlier four
    // values.
    if (record->farZ != record->nearZ) {
        if (XgAttr* attr = xgEnvEditAttr(env)) {
            attr->fog[0] = record->farZ;
            attr->fog[1] = record->nearZ;
            attr->fog[2] = 0.0f;
            attr->fog[3] = 1.0f;
        }
    }
    if (XgAttr* attr = xgEnvEditAttr(env)) {
        attr->fogColor = PackColor(record->red, record->green, record->blue, record->alpha);
    }
    xgSetClearColor(0.0f, 0.0f, 0.0f);
    return 1;
}

}  // namespace CFogMgr
