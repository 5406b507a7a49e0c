/*
 * Runs one flash task at a time that tints the composited picture until its last frame; starting
 * another kills the running one first, and the destructor takes the tint off.
 */
#include "game/flow/screen_flash.h"

#include "game/render/render_layer_mgr.h"

namespace {

TScreenFlash* g_Flash = nullptr;

constexpr uint32_t kNoTint = 0xFFFFFFFFu;

}  // namespace

TScreenFlash::TScreenFlash(ApTask* parent, float level) : CGameTask(parent), m_Level(level) { g_Flash = this; }

TScreenFlash::~TScreenFlash() {
    CRenderLayerMgr::SetCompositeColor(kNoTint);
    // A killed flash may be destroyed after its successor has registered, so only its own entry is
    // cleared.
    if (g_Flash == this) g_Flash = nullptr;
}

TScreenFlash* TScreenFlash::Create(ApTask* parent, float level) { return GameTaskCreate<TScreenFlash>(parent, level); }

TScreenFlash* TScreenFlash::Get() { return g_Flash; }

// Level 255 gives c = 0 and 0xFF0000FF; level 155 gives c = 100 (0x64) and 0xFF6464FF; level 0
// gives 0xFFFFFFFF, no tint.
uint32_t TScreenFlash::ColorOfLevel(float level) {
    // The low byte of the integer part: levels outside 0-255 wrap as bytes do.
    const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(255.0f - level)) & 0xFFu;
    return 0xFF0000FFu | c << 16 | c << 8;
}

void TScreenFlash::Main() {
    if (IsKilled()) return;
    ++m_Frame;
    CRenderLayerMgr::SetCompositeColor(ColorOfLevel(m_Level));
    if (m_Frame == kFrames) {
        Kill();
        if (g_Flash == this) g_Flash = nullptr;
    }
}

TScreenFlash* AppStartScreenFlash(ApTask* parent) {
    return AppStartScreenFlashLevel(parent, TScreenFlash::kDefaultLevel);
}

TScreenFlash* AppStartScreenFlashLevel(ApTask* parent, float level) {
    if (g_Flash) {
        g_Flash->Kill();
        g_Flash = nullptr;
    }
    return TScreenFlash::Create(parent, level);
}
