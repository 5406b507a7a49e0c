#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "game/sprite/spr_part.h"

class CScneTexList;
class XgHandle;

// The rating notice of region US: one picture of bank 90 (scene item 5 when
// bit 2 of the board's DIP switches is set, else 4) for 60 frames of fade-in,
// 240 shown and 60 of fade-out once it is built.
namespace Rating {

struct SInfo {
    int32_t bank;
    int32_t imageItem;
    int32_t texListItem;
    int32_t sceneItem;
    int32_t altSceneItem;  // with the DIP switch
};

class TRoot : public CGameTask {
public:
    TRoot(ApTask* parent, const SInfo* info);
    ~TRoot() override;
    // With the built-in description; null when the allocation fails.
    static ApTask* Create(ApTask* parent);
    void Main() override;
    void Draw() override;
    int32_t GetState() const { return m_State; }
    float GetTime() const { return m_Time; }
    const CSprPart& GetPicture() const { return m_Picture; }
    // The scene item for a DIP-switch byte.
    static int32_t SceneItemFor(const SInfo& info, uint8_t dip);

private:
    // The timing of the shown picture: true once the fade-out is over.
    bool Step();

    int32_t m_State = 0;
    int32_t m_SubState = 0;
    const SInfo* m_Info = nullptr;
    float m_Time = 0.0f;
    float m_Mark = 0.0f;
    XgHandle* m_Image = nullptr;
    CScneTexList* m_TexList = nullptr;
    CSprPart m_Picture;
};

}  // namespace Rating
