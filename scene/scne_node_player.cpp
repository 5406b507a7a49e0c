/*
 * Adds to the base player the settings a scene node keeps, and a queue of one for the next
 * animation. Setup hands over the texture list and scene before it binds, since binding needs
 * both. QueueAnimation turns looping off so that the base Update stops at the last frame, where
 * UpdateAndSwitch starts the queued number. A queue value of -1 means empty.
 */
#include "scene/scne_node_player.h"

ScneNodePlayer::ScneNodePlayer() {
    for (Override& o : m_Overrides) o = Override{{-1, 0, 0, 0}};
}

ScneNodePlayer::~ScneNodePlayer() = default;

// Draw and DrawAlt both end here, with 0 or 1 as the first argument, so one override in a subclass
// serves both.
void ScneNodePlayer::DrawImmediate(int32_t, const float*) {}

bool ScneNodePlayer::Setup(const ScneTexList* texList, const ScneScene* scene, int32_t loop, float speed,
                           int32_t value) {
    SetTexList(texList);
    SetScene(scene);
    SetLoop(loop != 0);
    SetSpeed(speed);
    m_Value = value;
    return Bind();
}

// Not virtual in the base: a call through a ScnePlayer pointer changes the base's scene and leaves
// m_NodeScene as it was.
void ScneNodePlayer::SetScene(const ScneScene* scene) {
    ScnePlayer::SetScene(scene);
    m_NodeScene = scene;
}

void ScneNodePlayer::SetTexList(const ScneTexList* texList) {
    ScnePlayer::SetTexList(texList);
    m_NodeTexList = texList;
}

void ScneNodePlayer::QueueAnimation(int32_t number) {
    m_Queued = number;
    SetLoop(false);
}

void ScneNodePlayer::SwitchAnimation() {
    if (m_Queued != -1) {
        SetAnimation(m_Queued);
        SetFrame(0.0f);
        SetLoop(true);
        m_Queued = -1;
    }
    SetFrame(static_cast<float>(GetCurrentLength()));
}

void ScneNodePlayer::UpdateAndSwitch(float delta) {
    Update(delta);
    if (m_Queued == -1) return;
    const int32_t length = GetCurrentLength();
    // With length 60, frame 59, speed 1 and delta 2, Update clamps to 60 and the switch happens
    // now. If looping is turned on again after queueing, the frame wraps below the length and the
    // queue waits.
    if (length < 0 || GetFrame() < static_cast<float>(length)) return;
    SetAnimation(m_Queued);
    SetFrame(0.0f);
    SetLoop(true);
    m_Queued = -1;
}

int32_t ScneNodePlayer::GetCurrentLength() const {
    const ScneScene* scene = GetScene();
    if (scene == nullptr) return -1;
    const ScneAnimation* animation = scene->FindAnimation(GetAnimation());
    return animation != nullptr ? animation->GetLength() : -1;
}

void ScneNodePlayer::SetColor(float r, float g, float b, float a) {
    m_NodeColor[0] = r;
    m_NodeColor[1] = g;
    m_NodeColor[2] = b;
    m_NodeColor[3] = a;
}

void ScneNodePlayer::GetColor(float* out) const {
    for (int i = 0; i < 4; ++i) out[i] = m_NodeColor[i];
}

void ScneNodePlayer::SetColorChannel(int32_t channel, float value) {
    if (channel >= 0 && channel < 4) m_NodeColor[channel] = value;
}

float ScneNodePlayer::GetColorChannel(int32_t channel) const {
    return channel >= 0 && channel < 4 ? m_NodeColor[channel] : 0.0f;
}

void ScneNodePlayer::SetWord(int32_t which, int32_t value) {
    if (which == 0 || which == 1) m_Words[which] = value;
}

int32_t ScneNodePlayer::GetWord(int32_t which) const { return which == 0 || which == 1 ? m_Words[which] : 0; }

bool ScneNodePlayer::SetOverride(int32_t index, const int32_t* words) {
    if (index < 0 || index > 3 || words == nullptr) return false;
    for (int i = 0; i < 4; ++i) m_Overrides[index].words[i] = words[i];
    return true;
}

bool ScneNodePlayer::ClearOverride(int32_t index) {
    if (index < 0 || index > 3) return false;
    m_Overrides[index] = Override{{-1, 0, 0, 0}};
    return true;
}

const ScneNodePlayer::Override* ScneNodePlayer::GetOverride(int32_t index) const {
    // Points into the player itself, so later SetOverride and ClearOverride calls show through it.
    return index >= 0 && index <= 3 ? &m_Overrides[index] : nullptr;
}

ScneNodeTexList::~ScneNodeTexList() = default;
