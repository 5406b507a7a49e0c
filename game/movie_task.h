#pragma once

#include <cstdint>

#include "game/game_task.h"
#include "graphics/xg_prim.h"

class MlSfdPlayer;

// The game's movie task: one global task beside the root scenes, with two
// playback rows. Each row drives one movie player (media/ml_sfd_player.h)
// with a 16 MB work area of its own, decides when its movie starts, holds
// and ends, and draws the picture full screen on render layer 13 with the
// "YUVCompose" program over a black backdrop.
//
// Callers use the static entry points, which do nothing (or answer 0, -1.0)
// without the task, for a row other than 0 and 1, or for a movie other than
// 0 to 8. A scene calls Play and Begin on row 0, polls IsPlaying and calls
// Release when the movie ends or the scene leaves.

constexpr int32_t MOVIE_ROWS = 2;
constexpr int32_t MOVIE_COUNT = 9;
constexpr int32_t MOVIE_LIST_MAX = 16;
constexpr uint32_t MOVIE_WORK_SIZE = 16u << 20;

// The movie files, indexed 0 to 8, on "fsys+/sofdec".
extern const char kMovieFiles[MOVIE_COUNT][32];

class TMovieTask : public CGameTask {
public:
    struct Row {
        MlSfdPlayer* player;
        int32_t state;  // 0 empty, 1 preparing, 2 started and held, 3 playing
        int32_t go;
        int32_t pause;
        int32_t loop;
        int32_t list[MOVIE_LIST_MAX];
        int32_t listPosition;
        int32_t listCount;
        int32_t fileSeen;
        float elapsed;  // play time in movie frames
        XgPrimInputVertex quad[4];
    };

    static TMovieTask* Create(ApTask* parent);
    static TMovieTask* Get();

    static void Play(int32_t row, int32_t movie, int32_t loop, int32_t layout);
    static int32_t Entry(int32_t row, int32_t movie);
    static void Begin(int32_t row);
    static void SetPause(int32_t row, int32_t value);
    static void Release(int32_t row);
    static int32_t IsPlaying(int32_t row);
    static float GetFrame(int32_t row);
    static float GetFrameCount(int32_t row);
    // 0 gives 0, 1 -60, 2 -120, 3 -150, 4 -960 (silence); others change
    // nothing. Applies at the next start.
    static void SetVolumeLevel(int32_t level);
    static int32_t GetVolumeLevel();

    explicit TMovieTask(ApTask* parent);
    ~TMovieTask() override;

    void Main() override;
    void Draw() override;

    const Row& GetRow(int32_t row) const { return m_Rows[row]; }
    float GetOverflow() const { return m_Overflow; }
    float GetBar() const { return m_Bar; }

private:
    void UpdateRow(Row& row);
    void StartRow(Row& row);
    void DrawRow(Row& row);
    bool MakeShaderBlock();

    Row m_Rows[MOVIE_ROWS];
    XgPrimParams m_Shader;
    bool m_ShaderTried;
    float m_Overflow;
    float m_Bar;
};

// The cached "YUVCompose" program (loaded on first use; 0 when it failed)
// and its release.
int32_t GetYuvComposeShader();
void ReleaseYuvComposeShader();
