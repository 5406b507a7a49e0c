/*
 * Makes scenes and texture lists from bank entries and runs the single-scene part that uses them.
 * Create joins a new scene and the caller's texture list in a new player; after that Advance moves
 * and evaluates the player, and Draw puts it on the 2D layer. The player pointer doubles as the
 * mark that a part is built, which the operations test first. The paused and visible flags are the
 * owner's switches and outlast both Release and Create.
 */
#include "game/sprite/spr_part.h"

#include <new>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/bank/data_bank.h"
#include "game/render/render_layer_mgr.h"
#include "graphics/xg_vector.h"
#include "scene/scne_data.h"

// Overwrites the pointers without deleting, so it is for a record that holds nothing; a built part
// needs Release first.
int32_t CSprPart::Init() {
    scene = nullptr;
    player = nullptr;
    animation = 0;
    paused = 0;
    visible = 1;
    return 0;
}

int32_t CSprPart::Release() {
    // The player lets go of the scene before the scene goes.
    delete player;
    player = nullptr;
    delete scene;
    scene = nullptr;
    return 1;
}

ScneScene* SprNewScene(int32_t bank, int32_t item, const char* owner) {
    XgHandle* entry = CDataBank::GetEntry(bank, item);
    const void* data = CBankData::GetData(entry);
    const uint32_t size = CBankData::GetDataSize(entry);
    ScneStream stream;
    // The block's kind is checked before a ScneScene is made, so data of another kind does not
    // reach its constructor.
    if (!data || !stream.Open(data, size) || !stream.IsKind("SCNE")) {
        KoPrintError("[%s] bank %d entry %d holds no 2D scene: not built\n", owner, bank, item);
        return nullptr;
    }
    return new (std::nothrow) ScneScene(data, size);
}

CScneTexList* SprNewTexList(int32_t bank, int32_t listItem, int32_t imageItem, const char* owner) {
    XgHandle* entry = CDataBank::GetEntry(bank, listItem);
    const void* data = CBankData::GetData(entry);
    CScneTexList* list = data ? new (std::nothrow) CScneTexList : nullptr;
    if (!list || !list->Load(data, CBankData::GetDataSize(entry))) {
        KoPrintError("[%s] bank %d entry %d holds no texture list: not built\n", owner, bank, listItem);
        // The list is null here if the entry had no data or the allocation failed; deleting null
        // does nothing, so one branch serves every failure.
        delete list;
        return nullptr;
    }
    list->SetImage(CDataBank::GetEntry(bank, imageItem));
    return list;
}

int32_t CSprPart::Create(int32_t bank, CScneTexList* texList, int32_t item, int32_t priority) {
    // This deletes whatever the pointers hold, so Init must have run before the first Create. The
    // earlier scene and player go even if the new build then fails.
    Release();
    if (!texList) return 0;
    scene = SprNewScene(bank, item, "CSprPart");
    if (!scene) return 0;
    player = new (std::nothrow) CSprPartAnim;
    if (!player) {
        Release();
        return 0;
    }
    player->SetPriority(priority);
    player->SetTexList(texList);
    player->SetScene(scene);
    // Bind takes no arguments, so the texture list and scene must already be set.
    player->Bind();
    player->SetLoop(false);
    player->SetSpeed(1.0f);
    player->ScnePlayer::SetAnimation(0);
    player->ScnePlayer::SetFrame(0.0f);
    player->ScnePlayer::Draw(false);
    animation = 0;
    return 1;
}

int32_t CSprPart::SetAnimation(int32_t index) {
    if (!player) return 0;
    player->ScnePlayer::SetAnimation(index);
    // Goes straight to the player, because the part's own SetFrame would do nothing while paused.
    player->ScnePlayer::SetFrame(0.0f);
    player->ScnePlayer::Draw(false);
    animation = index;
    return 1;
}

int32_t CSprPart::SetLoop(int32_t flag) {
    if (!player) return 0;
    player->ScnePlayer::SetLoop(flag != 0);
    player->ScnePlayer::Draw(false);
    return 1;
}

int32_t CSprPart::Advance() {
    if (!player) return 0;
    // Returns 1 because 0 is kept for a part without a player.
    if (paused) return 1;
    // With a frame delta of 1.0 and a time scale of 0.5, Update receives 0.5.
    player->ScnePlayer::Update(AppGetFrameDelta() * AppGetTimeScale());
    player->ScnePlayer::Draw(false);
    return 1;
}

int32_t CSprPart::SetFrame(float frame) {
    if (!player) return 0;
    if (paused) return 1;
    player->ScnePlayer::SetFrame(frame);
    player->ScnePlayer::Draw(false);
    return 1;
}

float CSprPart::GetFrame() const { return player ? player->GetFrame() : 0.0f; }

// Steps can be fractional and jump over the exact last frame, hence the >=. With a last frame of
// 30, 29.5 is not finished and 30.0 is.
bool CSprPart::IsFinished() const { return player && player->GetFrame() >= static_cast<float>(player->GetLastFrame()); }

int32_t CSprPart::Draw(const xgMatrix* matrix) {
    if (!player || !visible) return 0;
    // Selected only after the tests above, so an empty or hidden part leaves the current layer as
    // it was.
    CRenderLayerMgr::Select(RENDER_LAYER_2D);
    xgMatrix identity;
    player->Draw(matrix ? matrix : xgMatrixIdentity(&identity));
    return 1;
}

int32_t CSprPart::SetPriority(int32_t priority) {
    if (!player) return 0;
    player->SetPriority(priority);
    return 1;
}

// Without a player nothing is written to out, so callers must test for 0 before using it; the same
// goes for the three node getters below.
int32_t CSprPart::GetNodeMatrix(xgMatrix* out, int32_t n) const { return player ? player->GetNodeMatrix(out, n) : 0; }

int32_t CSprPart::GetNodeWorldMatrix(xgMatrix* out, int32_t n) const {
    return player ? player->GetNodeWorldMatrix(out, n) : 0;
}

int32_t CSprPart::GetNodeColor(uint32_t* out, int32_t n) const { return player ? player->GetNodeColor(out, n) : 0; }

int32_t CSprPart::GetNodeColorInherited(uint32_t* out, int32_t n) const {
    return player ? player->GetNodeColorInherited(out, n) : 0;
}

int32_t CSprPart::SetNodeColor(const uint32_t* colors) {
    if (!player) return 0;
    player->SetNodeColor(colors, 0);
    return 1;
}

int32_t CSprPart::ClearNodeColor() {
    if (!player) return 0;
    player->ClearNodeColor(0);
    return 1;
}
