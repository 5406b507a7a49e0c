#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/ar_system.h"
#include "media/ko_adx_file.h"
#include "media/ko_adx_system.h"
#include "tests/framework/file_fixture.h"
#include "tools/sound_writers.h"

// Fixture of the sound-layer tests: the file fixture's private run folder and
// file server, a "bgm+" assign on "../fs/bgm/", and the game's sound library
// start (Ar base, ADX system with 16 open files, Ar server with 0 ports and
// 16 streams), stopped again in reverse order.
class SoundLayerTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        KoAdxFileInstall();
        ASSERT_EQ(KoFileServerAssign("bgm+", KOFS_DEVICE_HOST, "../fs/bgm/", KOFS_MODE_ADX), 1);
        const ArSystemConfig base = {0, 0};
        ASSERT_EQ(ArSystemInit(&base), 1);
        KoAdxConfig config{};
        config.maxOpenFile = 16;
        ASSERT_EQ(KoAdxSystemInit(&config, 1), 1);
        const ArServerConfig server = {0, 16};
        ASSERT_EQ(ArServerInit(&server), 0);
        TakePrinted();
    }

    void TearDown() override {
        ArServerFinish();
        KoAdxSystemFinish();
        ArSystemFinish();
        FileTest::TearDown();
    }

    // An archive of count ADX files under ../fs/bgm/: file i a tone of
    // frames samples at 200 + 100 i Hz (mono, 48 kHz).
    void WriteArchive(const std::string& name, int32_t count, uint32_t frames) {
        std::vector<std::vector<uint8_t>> files(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_TRUE(ToolWriteAdx(ToolMakeTone(200.0 + 100.0 * (i % 50), 0.5, frames, 1, 48000), 1, 48000,
                                     &files[static_cast<size_t>(i)]));
        }
        std::vector<uint8_t> archive;
        ASSERT_TRUE(ToolBuildAfs(files, &archive));
        WriteData("bgm/" + name, std::string(archive.begin(), archive.end()));
    }

    // One background service round of the game.
    static void ServiceRound() {
        KoFileServerUpdate();
        KoAdxExecServer();
        ArUpdate();
    }
};
