#pragma once

#include <string>

namespace testkit {

// Private folders of one test under the build tree's test-tmp folder:
//   <base>/run     working directory of a program under test
//   <base>/fs      data tree ("../fs" seen from run)
//   <base>/nvram   software board state ("../nvram" seen from run)
//   <base>/root    root of system paths (marker files and the like)
// The folders are made fresh by the constructor and removed by the
// destructor unless the environment variable GAME_KEEP_TEST_DIRS is set.
class TempDirs {
public:
    TempDirs();
    ~TempDirs();
    TempDirs(const TempDirs&) = delete;
    TempDirs& operator=(const TempDirs&) = delete;

    const std::string& Base() const { return m_Base; }
    std::string Run() const { return m_Base + "/run"; }
    std::string Fs() const { return m_Base + "/fs"; }
    std::string Nvram() const { return m_Base + "/nvram"; }
    std::string Root() const { return m_Base + "/root"; }

private:
    std::string m_Base;
};

// Writes a whole file, making missing parent folders; returns success.
bool WriteFile(const std::string& path, const std::string& contents);
// Reads a whole file; returns false when it cannot be read.
bool ReadFile(const std::string& path, std::string* contents);
bool FileExists(const std::string& path);

}  // namespace testkit
