/*
 * Checks when a game started for a test draws its picture, and that pixels of an undrawn one are
 * refused. Both tests depend on two environment variables, so they set or clear them through
 * ScopedEnv, which puts the former values back at the end of each scope.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/cabinet_input.h"

namespace {

// Sets (or, with nullptr, clears) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_Name(name) {
        // The old value is copied because setenv may invalidate the pointer from getenv. m_Had
        // keeps a variable that was set but empty apart from one that was unset.
        if (const char* old = std::getenv(name)) m_Old = old, m_Had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_Had)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name, m_Old;
    bool m_Had = false;
};

TEST(PictureTest, AGameDrawsItsPictureOnlyWhenAskedOrWhenSnapshotsAreSaved) {
    using testkit::Picture;
    struct Case {
        Picture asked;
        const char* snapshotDir;
        const char* legSnapshot;
        const char* expected;
    } const cases[] = {
        {Picture::kUnread, nullptr, nullptr, "LP_NO_RAST=1"},
        {Picture::kDrawn, nullptr, nullptr, "LP_NO_RAST=0"},
        {Picture::kUnread, "/tmp/shots", nullptr, "LP_NO_RAST=0"},
        {Picture::kUnread, nullptr, "/tmp/leg.ppm", "LP_NO_RAST=0"},
        {Picture::kUnread, "", "", "LP_NO_RAST=1"},
    };
    // The last case sets both variables to empty strings, which must count the same as unset.
    for (const Case& c : cases) {
        ScopedEnv dir("CABINET_SNAPSHOT_DIR", c.snapshotDir);
        ScopedEnv leg("LEG_SNAPSHOT", c.legSnapshot);
        EXPECT_EQ(testkit::PictureEnv(c.asked), std::vector<std::string>{c.expected})
            << "dir " << (c.snapshotDir ? c.snapshotDir : "(unset)") << ", leg "
            << (c.legSnapshot ? c.legSnapshot : "(unset)");
    }
}

// A test that reads the pixels of a game started without its picture
// would read an empty window: the read fails the test, naming the cause.
TEST(PictureTest, ThePixelsOfAGameWithoutItsPictureAreNotRead) {
    // A snapshot variable left set in the caller's environment would ask for drawn pictures, so
    // both are cleared here.
    ScopedEnv dir("CABINET_SNAPSHOT_DIR", nullptr);
    ScopedEnv leg("LEG_SNAPSHOT", nullptr);
    testkit::CabinetInput input;
    input.ExpectPicture(testkit::Picture::kUnread);
    std::vector<uint32_t> rgb;
    // Starts as true so that the final check proves Snapshot itself returned false.
    bool read = true;
    EXPECT_NONFATAL_FAILURE(read = input.Snapshot(&rgb), "Picture::kDrawn");
    EXPECT_FALSE(read);
}

}  // namespace
