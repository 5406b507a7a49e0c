#include "game/screens/name_filter.h"

#include <gtest/gtest.h>

#include "game/app_launch.h"
#include "game/machine/board_io.h"

namespace {

// The region comes from the board record while the board is in use.
class NameFilterTest : public testing::Test {
protected:
    void TearDown() override {
        BoardIoGetState()->boardRecord.region = 0;
        AppSetSystemUsed(0);
    }
    static void SetRegion(uint8_t region) {
        AppSetSystemUsed(1);
        BoardIoGetState()->boardRecord.region = region;
    }
};

TEST_F(NameFilterTest, RegionChoosesTheList) {
    struct Case {
        uint8_t region;
        const char* name;
        int allowed;
    };
    const Case cases[] = {
        {0, "KON", 1}, {1, "KON", 0}, {2, "KON", 0},  // only list A holds KON
        {0, "ASS", 0}, {1, "ASS", 0}, {2, "NAZ", 0}, {0, "P D", 0},
        {1, "F N", 0}, {0, "KOM", 1}, {1, "ACE", 1}, {2, "BOB", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "region " << int(c.region) << " name '" << c.name << "'");
        SetRegion(c.region);
        EXPECT_EQ(NameFilterCheck(c.name), c.allowed);
    }
}

TEST_F(NameFilterTest, PairsAndPunctuation) {
    struct Case {
        const char* name;
        int allowed;
    };
    const Case cases[] = {
        {"XXX", 0},  {"X X", 0},                                      // listed in both lists
        {"AXX", 0},  {"XXA", 0}, {"FNA", 0}, {"APD", 0},              // pair at the start or the end
        {"X.X", 0},  {"F_N", 0}, {"P!D", 0}, {"P?D", 0}, {"F N", 0},  // pair split by punctuation
        {"XAX", 1},  {"FAN", 1}, {"PID", 1}, {"   ", 1},              // a letter between, or all blanks
        {"NF ", 1},  {"DP.", 1}, {"xxx", 1},                          // pairs only in their order, capitals only
        {"X\0X", 1},                                                  // a NUL is no punctuation mark
    };
    for (uint8_t region : {uint8_t{0}, uint8_t{1}}) {
        SetRegion(region);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "region " << int(region) << " name '" << std::string(c.name, 3) << "'");
            EXPECT_EQ(NameFilterCheck(c.name), c.allowed);
        }
    }
}

TEST_F(NameFilterTest, ListsAndPairsApart) {
    EXPECT_EQ(NameFilterListA("KON"), 0);
    EXPECT_EQ(NameFilterListB("KON"), 1);
    EXPECT_EQ(NameFilterListB("CON"), 0);
    EXPECT_EQ(NameFilterListA("AXX"), 1);
    EXPECT_EQ(NameFilterPairs("AXX"), 0);
    EXPECT_EQ(NameFilterPairs("ASS"), 1);
}

// Without the board the region reads 1: list A.
TEST_F(NameFilterTest, NoBoardUsesListA) {
    AppSetSystemUsed(0);
    EXPECT_EQ(NameFilterCheck("KON"), 0);
}

}  // namespace
