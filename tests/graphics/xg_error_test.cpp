// The two error tables, their buckets and reporters.
#include "graphics/xg_error.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Drives the system and data error tables through their public calls: the bucket chains, the
// lookup of messages by code, and the stored handler, hook, levels and flag. All of this is state
// shared across the process, so the fixture empties the report list and initialises both tables
// before a test runs. Reports reach the test through a plain function that appends level and code
// to the shared list.
std::vector<std::pair<int32_t, int32_t>> g_Reports;
void Handler(int32_t level, int32_t code) { g_Reports.emplace_back(level, code); }
void Hook(const char*) {}

// Follows the next links to the null end, so the result keeps the order of the chain and a null
// bucket gives an empty list.
std::vector<int32_t> BucketCodes(const XgErrorEntry* entry) {
    std::vector<int32_t> codes;
    for (; entry != nullptr; entry = entry->next) codes.push_back(entry->code);
    return codes;
}

class XgErrorTest : public testing::Test {
protected:
    void SetUp() override {
        g_Reports.clear();
        xgInitSystemErrorTable();
        xgInitErrorTable();
    }
    // Initialising the data table also drops the handler and the print hook, so neither outlives
    // the test that set it.
    void TearDown() override { xgInitErrorTable(); }
};

TEST_F(XgErrorTest, BucketsListTheirCodesFromTheLastToTheFirst) {
    // 119 & 31 is 23, and the codes that share those low five bits are 23, 55, 87 and 119.
    EXPECT_EQ(BucketCodes(xgGetSystemErrorBucket(119 & 31)), (std::vector<int32_t>{119, 87, 55, 23}));
    EXPECT_EQ(BucketCodes(xgGetSystemErrorBucket(0)), (std::vector<int32_t>{96, 64, 32}));
    EXPECT_EQ(BucketCodes(xgGetErrorCodeBucket(5)), (std::vector<int32_t>{69, 37, 5}));
    // Bucket numbers run from 0 to 31; one past the end or below zero gives null.
    EXPECT_EQ(xgGetSystemErrorBucket(32), nullptr);
    EXPECT_EQ(xgGetErrorCodeBucket(-1), nullptr);

    // Every code is found once, through its own bucket; the end marks are not entries.
    size_t systemEntries = 0;
    size_t dataEntries = 0;
    for (int bucket = 0; bucket < XG_ERROR_BUCKET_COUNT; ++bucket) {
        for (int32_t code : BucketCodes(xgGetSystemErrorBucket(bucket))) {
            EXPECT_EQ(code & 31, bucket);
            ++systemEntries;
        }
        dataEntries += BucketCodes(xgGetErrorCodeBucket(bucket)).size();
    }
    EXPECT_EQ(systemEntries, size_t(XG_SYSTEM_ERROR_COUNT));
    EXPECT_EQ(dataEntries, size_t(XG_DATA_ERROR_COUNT));
}

TEST_F(XgErrorTest, MessagesAreFoundByCode) {
    const struct {
        bool system;
        int32_t code;
        // Null means the code must not be found. -32 has zero low bits, so masking alone would
        // lead it to bucket 0.
        const char* message;
    } cases[] = {
        {true, 1, "Graphics System Heap is not ready."},
        {true, 62, "Bad model chunk data."},
        {true, 92, "Use volume declarations was too much.(max 8)"},
        {true, 119, "Not implemented function."},
        {true, 120, nullptr},
        {true, 0, nullptr},
        {false, 1, "Bad compiler setting."},
        {false, 18, "Stack overflowed.Bad texture id."},
        {false, 29, "POF0 is not found."},
        {false, 69, "Dralvin Buffer is not enough."},
        {false, 70, nullptr},
        {false, -32, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const char* found = c.system ? xgGetSystemErrorMessage(c.code) : xgGetErrorCodeMessage(c.code);
        if (c.message == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found, c.message);
        }
    }
    // Cleared buckets find nothing until the next initialisation.
    xgClearSystemErrorBuckets();
    xgClearErrorBuckets();
    EXPECT_EQ(xgGetSystemErrorMessage(62), nullptr);
    EXPECT_EQ(xgGetErrorCodeMessage(29), nullptr);
    // Only the system table comes back here; the data buckets stay empty until TearDown.
    xgInitSystemErrorTable();
    EXPECT_STREQ(xgGetSystemErrorMessage(62), "Bad model chunk data.");
}

TEST_F(XgErrorTest, ReportersAndStoredState) {
    xgReportErrorCode(3, 55);  // no handler: nothing happens
    xgSetErrorHandler(Handler);
    EXPECT_EQ(xgGetErrorHandler(), &Handler);
    xgReportErrorCode(3, 55);
    xgReportErrorCode(-7, 1000);
    xgReportError(4, 1);  // the system table's reporter reaches no one
    EXPECT_EQ(g_Reports, (std::vector<std::pair<int32_t, int32_t>>{{3, 55}, {-7, 1000}}));

    EXPECT_EQ(xgGetErrorLevel(), 3);
    EXPECT_EQ(xgGetErrorCodeLevel(), 3);
    xgSetErrorLevel(1);
    xgSetErrorCodeLevel(2);
    EXPECT_EQ(xgGetErrorLevel(), 1);
    EXPECT_EQ(xgGetErrorCodeLevel(), 2);

    xgSetPrintHook(Hook);
    EXPECT_EQ(xgGetPrintHook(), &Hook);
    // The data table's initialisation drops the handler and the hook.
    xgInitErrorTable();
    EXPECT_EQ(xgGetErrorHandler(), nullptr);
    EXPECT_EQ(xgGetPrintHook(), nullptr);
    // The level set to 2 above is back at its initial 3.
    EXPECT_EQ(xgGetErrorCodeLevel(), 3);

    EXPECT_EQ(xgGetLibraryFlag(), 1);
    xgSetLibraryFlag(5);
    EXPECT_EQ(xgGetLibraryFlag(), 5);
    // Puts back the value the test found, for the tests after it.
    xgSetLibraryFlag(1);
}

}  // namespace
