/*
 * Gives a test its own directory tree on disk, made on construction and removed on destruction,
 * plus small file helpers that report failure by their return value instead of throwing filesystem
 * errors.
 */
#include "tests/support/temp_dirs.h"
#include "tests/support/build_paths.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>


namespace fs = std::filesystem;

namespace testkit {

namespace {

std::string CurrentTestName() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
    for (char& c : name) {
        // Parameterized test names contain slashes, which would otherwise nest directories.
        if (c == '/') c = '_';
    }
    return name;
}

}  // namespace

TempDirs::TempDirs() {
    static std::atomic<int> counter{0};
    // The process id separates parallel test processes, the counter several trees within one test.
    m_Base = std::string(TestTmpRoot()) + "/" + CurrentTestName() + "-" + std::to_string(getpid()) + "-" +
             std::to_string(counter++);
    std::error_code ec;
    // Process ids are reused, so a kept tree may already have this name; its old files must not
    // leak in.
    fs::remove_all(m_Base, ec);
    for (const char* sub : {"/run", "/fs", "/nvram", "/root"}) {
        fs::create_directories(m_Base + sub, ec);
    }
}

TempDirs::~TempDirs() {
    // Being set is enough, even to an empty value.
    if (std::getenv("GAME_KEEP_TEST_DIRS")) return;
    std::error_code ec;
    fs::remove_all(m_Base, ec);
}

bool WriteFile(const std::string& path, const std::string& contents) {
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    // An error here is not checked, as opening the file then fails and returns false.
    if (!parent.empty()) fs::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return static_cast<bool>(out);
}

bool ReadFile(const std::string& path, std::string* contents) {
    std::ifstream in(path, std::ios::binary);
    // On failure the caller's string stays untouched.
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *contents = buffer.str();
    return true;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace testkit
