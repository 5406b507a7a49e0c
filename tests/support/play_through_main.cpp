// play_through: plays one story route of a running game as a person would
// (see StoryPlayer), from the attract to the ranking after the name entry,
// and prints what it took. The game runs already on $DISPLAY with its trace
// lines on, its standard error going to the log named here
// (scripts/play-through sets all of that up).
//
//   play_through --log FILE --pid PID [--route N] [--name ABC] [--minutes M]
//                [--shots FOLDER] [--survey FRAMES]
//
// With --shots, the window is saved as FOLDER/NNN-event.ppm at each step.
// With --survey, the route's scene survey instead (StoryPlayer::SurveyRoute,
// the game set to clear each scene after twice FRAMES of its fight): every
// story scene FRAMES frames out of cover and FRAMES hiding, and a table of
// how often the picture showed the target, one row per scene.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cpu_mode.h"

#include "tests/support/story_player.h"

namespace {

bool SavePpm(const std::string& path, const std::vector<uint32_t>& rgb, int width, int height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = rgb[static_cast<size_t>(y) * width + x];
            row[x * 3] = p >> 16 & 0xff, row[x * 3 + 1] = p >> 8 & 0xff, row[x * 3 + 2] = p & 0xff;
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    PlatformSetFlushToZero();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string log, name = "AAA", shots;
    int route = 0;
    long pid = -1;
    double minutes = 60.0;
    long survey = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--log") log = value;
        else if (key == "--pid") pid = std::atol(value);
        else if (key == "--route") route = std::atoi(value);
        else if (key == "--name") name = value;
        else if (key == "--minutes") minutes = std::atof(value);
        else if (key == "--shots") shots = value;
        else if (key == "--survey") survey = std::atol(value);
        else {
            std::fprintf(stderr, "play_through: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (log.empty() || pid <= 0 || route < 0 || route > 5 || name.size() != 3) {
        std::fprintf(stderr, "usage: play_through --log FILE --pid PID [--route 0-5] [--name ABC] [--minutes M] "
                             "[--shots FOLDER] [--survey FRAMES]\n");
        return 2;
    }
    testkit::CabinetInput input;
    if (!input.Open("", -1, [pid] { return kill(static_cast<pid_t>(pid), 0) == 0; })) {
        std::fprintf(stderr, "play_through: no game window on the display\n");
        return 1;
    }
    testkit::StoryPlayer player(&input, log, [pid] { return kill(static_cast<pid_t>(pid), 0) == 0; });
    int shot = 0;
    if (!shots.empty()) {
        player.SetWatcher([&](const std::string& event) {
            std::vector<uint32_t> rgb;
            if (!input.Snapshot(&rgb)) return;
            char file[64];
            std::snprintf(file, sizeof file, "/%03d-", shot++);
            std::string tag = event;
            for (char& c : tag)
                if (c == ' ') c = '-';
            SavePpm(shots + file + tag + ".ppm", rgb, input.Width(), input.Height());
        });
    }
    testkit::StoryRunReport report;
    if (survey > 0) {
        testkit::SurveyCounter counter;
        const bool ok = player.SurveyRoute(route, survey, minutes, &counter, &report);
        std::printf("%s", report.Summary().c_str());
        std::printf("%s", testkit::SurveyCounter::Table(counter.StoryRows()).c_str());
        if (!ok) std::printf("last trace lines:\n%s", player.LastLines().c_str());
        return ok ? 0 : 1;
    }
    const bool ok = player.PlayRoute(route, name, minutes, &report);
    std::printf("%s", report.Summary().c_str());
    if (!ok) std::printf("last trace lines:\n%s", player.LastLines().c_str());
    return ok ? 0 : 1;
}
