/*
 * Plays full-screen movies for the game through one global task with two rows, each driving its
 * own player. Play makes and prepares a player, and Begin lets it run. Main then moves each row
 * through its states once a frame, and Draw puts up a black backdrop with the decoded picture over
 * it. The static calls only change row fields or the player, so a Begin or a pause takes effect at
 * the next Main. Callers poll IsPlaying, which judges the end from the file position and elapsed
 * time that Main stores.
 */
#include "game/movie_task.h"

#include <cstring>
#include <new>

#include "framework/ko_print.h"
#include "game/app_frame_timer.h"
#include "game/app_screen.h"
#include "game/render/render_layer_mgr.h"
#include "game/render/shader_setup.h"
#include "graphics/xg_env.h"
#include "graphics/xg_vector.h"
#include "media/ml_sfd_player.h"

// Last: the GL headers.
#include "graphics/xg_gl.h"

// The position in this table is the movie number that callers pass. A name must fit in 31
// characters plus its terminator.
const char kMovieFiles[MOVIE_COUNT][32] = {
    "advertise_jp.sfd", "advertise_en.sfd", "demo1.sfd",    "demo2.sfd",    "demo3.sfd",
    "staff.sfd",        "ranking1.sfd",     "ranking2.sfd", "ranking3.sfd",
};

namespace {

constexpr const char* kMovieDirectory = "fsys+/sofdec";
constexpr int32_t kMovieLayer = 13;

TMovieTask* g_MovieTask = nullptr;
// Shared by both rows and read only when a row starts, so a change does not reach a movie already
// started.
int32_t g_MovieVolume = 0;
int32_t g_YuvCompose = 0;
bool g_YuvComposeTried = false;

// The rows' work areas, lent to their players.
alignas(64) uint8_t g_MovieWork[MOVIE_ROWS][MOVIE_WORK_SIZE];

bool ValidRow(int32_t row) { return row >= 0 && row < MOVIE_ROWS; }

const xgMatrix* Identity() {
    static xgMatrix identity;
    static bool made = false;
    if (!made) {
        xgMatrixIdentity(&identity);
        made = true;
    }
    return &identity;
}

}  // namespace

int32_t GetYuvComposeShader() {
    // Tried once: a failed build is reported once and not repeated.
    if (!g_YuvComposeTried) {
        g_YuvComposeTried = true;
        g_YuvCompose = static_cast<int32_t>(LoadShaderProgram("YUVCompose"));
    }
    return g_YuvCompose;
}

void ReleaseYuvComposeShader() {
    if (g_YuvCompose != 0 && glDeleteObjectARB) glDeleteObjectARB(static_cast<GLhandleARB>(g_YuvCompose));
    g_YuvCompose = 0;
    // Clearing the flag as well lets the next GetYuvComposeShader call build the program again.
    g_YuvComposeTried = false;
}

// --- Task ------------------------------------------------------------------------

TMovieTask* TMovieTask::Create(ApTask* parent) {
    if (g_MovieTask) return g_MovieTask;
    return GameTaskCreate<TMovieTask>(parent);
}

TMovieTask* TMovieTask::Get() { return g_MovieTask; }

TMovieTask::TMovieTask(ApTask* parent) : CGameTask(parent) {
    std::memset(m_Rows, 0, sizeof m_Rows);
    std::memset(&m_Shader, 0, sizeof m_Shader);
    m_ShaderTried = false;
    int32_t w = 0;
    int32_t h = 0;
    AppGetScreenSize(&w, &h);
    // Half of what a 4:3 picture of full width has beyond the screen height, in units of a
    // 1280-wide screen. At 1280x720 this is (960 - 720) / 2 = 120. The test keeps a zero width out
    // of the division.
    m_Overflow = w > 0 ? (960.0f - static_cast<float>(h) * 1280.0f / static_cast<float>(w)) / 2.0f : 0.0f;
    // Half of 120 units, scaled to the real width: 60 at a width of 1280.
    m_Bar = static_cast<float>(w) / 1280.0f * 120.0f * 0.5f;
    g_MovieTask = this;
}

TMovieTask::~TMovieTask() {
    // Release finds the rows through g_MovieTask, so this must run before the pointer is cleared.
    for (int32_t i = 0; i < MOVIE_ROWS; ++i) Release(i);
    if (g_MovieTask == this) g_MovieTask = nullptr;
}

// Fills m_Shader once and answers from it afterwards. After a failed build the program stays 0, so
// DrawRow leaves just the backdrop.
bool TMovieTask::MakeShaderBlock() {
    // The program is built when a picture is first drawn, with the GL
    // context of the frame at hand.
    if (!m_ShaderTried) {
        m_ShaderTried = true;
        const int32_t program = GetYuvComposeShader();
        if (program != 0) {
            const GLhandleARB p = static_cast<GLhandleARB>(program);
            m_Shader.program = program;
            m_Shader.baseSampler = glGetUniformLocationARB(p, "YTexture");
            m_Shader.samplerCount = 2;
            m_Shader.samplerLocations[0] = glGetUniformLocationARB(p, "CrTexture");
            m_Shader.samplerLocations[1] = glGetUniformLocationARB(p, "CbTexture");
            m_Shader.samplerUnits[0] = 4;
            m_Shader.samplerUnits[1] = 5;
            m_Shader.floatCount = 0;
        }
    }
    return m_Shader.program != 0;
}

// Leaves the row preparing with its go flag cleared, so Begin must come after Play. If the player
// cannot be made, the row ends up empty, because the previous movie has already been let go.
void TMovieTask::Play(int32_t row, int32_t movie, int32_t loop, int32_t layout) {
    TMovieTask* task = g_MovieTask;
    if (!task || !ValidRow(row) || movie < 0 || movie >= MOVIE_COUNT) return;
    Row& r = task->m_Rows[row];
    if (r.player) {
        r.player->Release();
        r.player = nullptr;
    }
    r.state = 0;
    r.go = 0;
    MlSfdPlayer* player = new MlSfdPlayer(kMovieDirectory, kMovieFiles[movie]);
    if (player->IsFailed()) {
        // Without the movie system the player was never registered and
        // nobody else would delete it.
        MlSfdSystem* system = MlSfdSystemGet();
        bool registered = false;
        for (int32_t i = 0; system && i < MlSfdSystem::kCapacity; ++i) registered |= system->GetObject(i) == player;
        if (registered) {
            player->Release();
        } else {
            player->SetTimeToLive(-1);
            delete player;
        }
        KoPrintWarning("movie: cannot make a player for %s.\n", kMovieFiles[movie]);
        return;
    }
    r.player = player;
    player->Register(g_MovieWork[row], MOVIE_WORK_SIZE, MOVIE_WORK_SIZE, 4096, 127);
    player->Prepare();
    player->SetEnv(CRenderLayerMgr::GetEnv(kMovieLayer));
    player->SetSortGroup(0xFFFF);
    player->SetPosition(0.0f, 0.0f, -1.0f, 1.0f);
    r.state = 1;
    r.go = 0;
    r.pause = 0;
    r.loop = loop;
    std::memset(r.list, 0, sizeof r.list);
    r.list[0] = movie;
    r.listCount = 1;
    r.listPosition = 0;
    r.fileSeen = 0;
    r.elapsed = 0.0f;
    float x0 = 0.0f, y0 = 48.0f, x1 = 640.0f, y1 = 432.0f;
    if (AppGetScreenMode() != 1) {
        int32_t w = 0;
        int32_t h = 0;
        AppGetScreenSize(&w, &h);
        // At 1280x720 layout 1 gives 120, so the quad runs from -120 to 840 and is cropped at top
        // and bottom. Any layout other than 0 and 1 gives 120 - 60 = 60, from -60 to 780.
        const float m = layout == 0 ? 0.0f : layout == 1 ? task->m_Overflow : task->m_Overflow - task->m_Bar;
        x0 = 0.0f;
        y0 = -m;
        x1 = static_cast<float>(w);
        y1 = static_cast<float>(h) + m;
    }
    const float corners[4][4] = {
        {x0, y0, 0.0f, 0.0f}, {x1, y0, 1.0f, 0.0f}, {x0, y1, 0.0f, 1.0f}, {x1, y1, 1.0f, 1.0f}};
    for (int32_t i = 0; i < 4; ++i) {
        r.quad[i] = XgPrimInputVertex{corners[i][0], corners[i][1], -2.0f, corners[i][2], corners[i][3], 0xFFFFFFFFu};
    }
}

int32_t TMovieTask::Entry(int32_t row, int32_t movie) {
    TMovieTask* task = g_MovieTask;
    if (!task || !ValidRow(row) || movie < 0 || movie >= MOVIE_COUNT) return 0;
    Row& r = task->m_Rows[row];
    if (!r.player) return 0;
    if (r.listCount >= MOVIE_LIST_MAX) {
        static bool reported = false;
        if (!reported) {
            KoPrintWarning("movie: a play list holds %d movies; %s is refused.\n", MOVIE_LIST_MAX, kMovieFiles[movie]);
            reported = true;
        }
        return 0;
    }
    const int32_t answer = r.player->Entry(kMovieDirectory, kMovieFiles[movie]);
    // Counted only when the player accepts the file, since IsPlaying uses listCount to recognise
    // the last one. Play fills the first place, which leaves room for 15 more.
    if (answer) r.list[r.listCount++] = movie;
    return answer;
}

void TMovieTask::Begin(int32_t row) {
    if (!g_MovieTask || !ValidRow(row)) return;
    g_MovieTask->m_Rows[row].go = 1;
    g_MovieTask->m_Rows[row].pause = 0;
}

void TMovieTask::SetPause(int32_t row, int32_t value) {
    if (g_MovieTask && ValidRow(row)) g_MovieTask->m_Rows[row].pause = value;
}

void TMovieTask::Release(int32_t row) {
    if (!g_MovieTask || !ValidRow(row)) return;
    Row& r = g_MovieTask->m_Rows[row];
    if (r.player) r.player->Release();
    r.player = nullptr;
    r.state = 0;
    r.go = 0;
}

// Answers 1 while the row is still preparing or held, so a caller can poll straight after Play.
int32_t TMovieTask::IsPlaying(int32_t row) {
    if (!g_MovieTask || !ValidRow(row)) return 0;
    const Row& r = g_MovieTask->m_Rows[row];
    if (!r.player) return 0;
    if (r.state == 1 || r.state == 2) return 1;
    const SfdFrameInfo& info = r.player->GetFrameInfo();
    const int32_t n = info.totalFrames;
    // fileSeen counts from 0: with two files listed, 1 means the last is running.
    if (r.fileSeen + 1 >= r.listCount) {
        // With 300 frames the movie ends at frame 299. The unsigned compare turns a count of 0
        // into 4294967295, so an unknown length does not look finished at frame 0.
        if (static_cast<uint32_t>(n - 1) <= static_cast<uint32_t>(info.frameInFile)) return 0;
        // At 30 frames a second this is one second past the end, for a movie that never reports
        // its last frame.
        if (r.elapsed >= static_cast<float>(n + 30)) return 0;
    }
    // Ten seconds of grace for any file in the list. The counts must match, or the elapsed time
    // would belong to another file than the length.
    if (r.fileSeen == info.concatCount && r.elapsed >= static_cast<float>(n + 300)) return 0;
    return 1;
}

float TMovieTask::GetFrame(int32_t row) {
    if (!g_MovieTask || !ValidRow(row)) return -1.0f;
    const Row& r = g_MovieTask->m_Rows[row];
    if (!r.player || r.state != 3 || !r.player->HasFrame()) return -1.0f;
    return static_cast<float>(r.player->GetFrameInfo().frameInFile);
}

float TMovieTask::GetFrameCount(int32_t row) {
    if (!g_MovieTask || !ValidRow(row)) return -1.0f;
    const Row& r = g_MovieTask->m_Rows[row];
    if (!r.player || r.state == 1 || r.state == 2) return -1.0f;
    return static_cast<float>(r.player->GetFrameInfo().totalFrames);
}

void TMovieTask::SetVolumeLevel(int32_t level) {
    static const int32_t kLevels[5] = {0, -60, -120, -150, -960};
    if (level >= 0 && level <= 4) g_MovieVolume = kLevels[level];
}

// Answers the stored value, such as -60 for level 1, not the level number.
int32_t TMovieTask::GetVolumeLevel() { return g_MovieVolume; }

// Goes from preparing to held: the player is started and paused at once, and UpdateRow lifts the
// pause when go is set.
void TMovieTask::StartRow(Row& r) {
    if (r.player->IsPending()) return;  // tried again next frame
    r.state = 2;
    // Planar output supplies the separate luminance, Cr and Cb textures that DrawRow binds.
    r.player->SetPlanar(1);
    const MlSfdStartParam start = {31457280, 5, 1, 17, SFD_BUFFER_YCC420_PLANE, 0, 0, 0, 0, 0};
    r.player->Start(&start, r.loop);
    r.player->Pause(1);
    r.player->SetVolume(g_MovieVolume);
}

// The states are tested in sequence, so a prepared row with go already set can pass from 1 to 3 in
// a single call.
void TMovieTask::UpdateRow(Row& r) {
    if (!r.player) return;
    if (r.state == 1) StartRow(r);
    if (r.state == 2) {
        if (!r.go) return;  // held on its first frame
        r.player->Pause(0);
        r.state = 3;
        r.fileSeen = 0;
        r.elapsed = 0.0f;
        r.listPosition = 0;
    }
    if (r.state != 3) return;
    // Set anew each frame, so the player follows both the run level and the row's own pause flag.
    r.player->Pause(!AppIsRunLevelBelow(1) || r.pause ? 1 : 0);
    // Elapsed time keeps its last value here, so a pause does not use up the limits in IsPlaying.
    if (r.player->IsPaused() || !r.player->HasFrame()) return;
    int64_t count = 0;
    int64_t scale = 1;
    r.player->GetTime(&count, &scale);
    // Seconds times 30: a count of 90000 at a scale of 45000 is 2 seconds, or 60 frames.
    r.elapsed = scale > 0 ? static_cast<float>(30.0 * static_cast<double>(count) / static_cast<double>(scale)) : 0.0f;
    const int32_t concat = r.player->GetFrameInfo().concatCount;
    // The player has moved on to another file. The time just stored is dropped so that it is not
    // held against the new file's length.
    if (concat != r.fileSeen) {
        r.listPosition = 0;
        r.fileSeen = concat;
        r.elapsed = 0.0f;
    }
}

void TMovieTask::Main() {
    for (Row& r : m_Rows) UpdateRow(r);
}

void TMovieTask::DrawRow(Row& r) {
    if (!r.player) return;
    // A row told to begin while still preparing shows black; a held row draws nothing.
    if (r.state != 3 && !(r.state == 1 && r.go)) return;
    int32_t w = 0;
    int32_t h = 0;
    AppGetScreenSize(&w, &h);
    XgEnv* env = CRenderLayerMgr::GetEnv(kMovieLayer);
    if (!env) return;
    xgCurrentEnv = env;
    const XgPrimVertexEx backdrop[4] = {{0.0f, 0.0f, -3.0f, 0xFF000000u},
                                        {static_cast<float>(w), 0.0f, -3.0f, 0xFF000000u},
                                        {0.0f, static_cast<float>(h), -3.0f, 0xFF000000u},
                                        {static_cast<float>(w), static_cast<float>(h), -3.0f, 0xFF000000u}};
    if (xgPrimBegin()) {
        xgPrimSetType(4, 1);
        xgPrimAddVerticesEx(backdrop, 4, 4, reinterpret_cast<const float*>(Identity()));
        xgPrimEnd();
    }
    // Until a frame and the program are both there, the backdrop stands alone.
    if (r.state != 3 || !r.player->HasFrame() || !MakeShaderBlock()) return;
    XgEnv* layer = CRenderLayerMgr::Select(kMovieLayer);
    if (!layer) return;
    if (xgEnvUnshareAttr(layer)) {
        if (XgAttr* attr = xgEnvEditAttr(layer)) attr->priority = 0xFFFF;
    }
    xgEnvSetMatrix(layer, Identity());
    if (!xgPrimBegin()) return;
    xgPrimSetModeHigh(3);
    xgPrimSetType(21, 0);
    xgPrimSetTexture(r.player->GetLuminance());
    xgPrimSetParams(&m_Shader);
    xgPrimSetStageCount(2);
    // Stage 0 is Cr and stage 1 is Cb, matching the sampler order in MakeShaderBlock; change both
    // together.
    xgPrimSetStageTexture(r.player->GetCr(), 0);
    xgPrimSetStageTexture(r.player->GetCb(), 1);
    xgPrimAddVertices(r.quad, 4, 4, reinterpret_cast<const float*>(Identity()));
    xgPrimEnd();
}

void TMovieTask::Draw() {
    for (Row& r : m_Rows) DrawRow(r);
}
