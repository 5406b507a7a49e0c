/*
 * Checks what the debug print functions emit, at which level, and to which sink. SetUp routes
 * output to CollectPiece, which appends each piece of text to the shared g_Pieces, so a test
 * prints and then compares the pieces one by one or joined. Tests that print more than once clear
 * g_Pieces in between, because it only grows. TearDown calls KoDebugInit again, so no callback or
 * level leaks into later tests.
 */
#include "framework/ko_print.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ko_object.h"
#include "framework/ko_task.h"

namespace {

// Held at namespace level because the callback is a plain function that receives nothing but the
// text.
std::vector<std::string> g_Pieces;
void CollectPiece(const char* text) { g_Pieces.push_back(text); }

std::string Joined() {
    std::string all;
    for (const std::string& piece : g_Pieces) all += piece;
    return all;
}

// Output to the callback only, so each piece can be checked.
class PrintTest : public testing::Test {
protected:
    void SetUp() override {
        // Init has to come first: it resets the output to standard error and the callback to null,
        // which would undo the two calls below.
        KoDebugInit();
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        KoDebugSetCallback(CollectPiece);
        g_Pieces.clear();
    }
    void TearDown() override { KoDebugInit(); }
};

TEST_F(PrintTest, InitSetsDefaultsAndSettersReturnWhatTheyStore) {
    int user = 0;
    EXPECT_EQ(KoDebugSetLevel(0), 0);
    EXPECT_EQ(KoDebugSetOutput(0x11), 0x11u);
    EXPECT_EQ(KoDebugSetUserData(&user), &user);
    EXPECT_EQ(KoDebugGetUserData(), &user);
    EXPECT_EQ(KoDebugGetCallback(), &CollectPiece);

    KoDebugInit();
    EXPECT_EQ(KoDebugGetOutput(), KO_DEBUG_OUTPUT_STDERR);
    EXPECT_EQ(KoDebugGetLevel(), 2);
    EXPECT_EQ(KoDebugGetCallback(), nullptr);
    EXPECT_EQ(KoDebugGetUserData(), nullptr);
    EXPECT_EQ(KoDebugSetCallback(nullptr), nullptr);
    // The random value is compared with 0 straight after KoDebugInit, so the starting state is
    // fixed.
    EXPECT_EQ(KoDebugRandom(), 0u);
}

TEST_F(PrintTest, EachFamilyPrintsFromItsLevel) {
    struct Row {
        int32_t level;
        bool debug, warning, error, errorCode;
    };
    // Errors need level 1, warnings level 2 and debug prints level 3. Error codes need level 2,
    // one more than plain errors, so at level 1 KoPrintError prints and KoPrintErrorCode stays
    // silent.
    const Row rows[] = {
        {0, false, false, false, false},
        {1, false, false, true, false},
        {2, false, true, true, true},
        {3, true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        KoDebugSetLevel(row.level);
        // Clears the pieces before printing, so the result speaks for this one print and not for
        // an earlier one.
        auto printed = [](auto print) {
            g_Pieces.clear();
            print();
            return !g_Pieces.empty();
        };
        EXPECT_TRUE(printed([] { KoPrint("p"); }));
        EXPECT_EQ(printed([] { KoPrintDebug("d"); }), row.debug);
        EXPECT_EQ(printed([] { KoPrintWarning("w"); }), row.warning);
        EXPECT_EQ(printed([] { KoPrintError("e"); }), row.error);
        EXPECT_EQ(printed([] { KoPrintErrorCode(1, "c"); }), row.errorCode);
        // The object prints ignore the level.
        KoObject object;
        EXPECT_TRUE(printed([&] { KoObject::DebugPrint(&object, "o"); }));
        EXPECT_TRUE(printed([&] { KoObject::DebugPrintCode(&object, 1, "o"); }));
        EXPECT_TRUE(printed([&] { KoObject::DebugPrintTag(&object, "o"); }));
    }
}

TEST_F(PrintTest, PiecesOfEachFamily) {
    KoDebugSetLevel(3);
    KoPrint("plain %d", 1);
    // KoPrint adds nothing. The debug print adds a line feed, while warnings and errors add both a
    // number prefix and a line feed, each as its own callback call.
    EXPECT_EQ(g_Pieces, (std::vector<std::string>{"plain 1"}));

    g_Pieces.clear();
    KoPrintDebug("debug %s", "x");
    EXPECT_EQ(g_Pieces, (std::vector<std::string>{"debug x", "\n"}));

    g_Pieces.clear();
    KoPrintWarning("warn %d", 7);
    EXPECT_EQ(g_Pieces, (std::vector<std::string>{"00000000/", "warn 7", "\n"}));

    g_Pieces.clear();
    KoPrintError("error");
    EXPECT_EQ(g_Pieces, (std::vector<std::string>{"00000000/", "error", "\n"}));

    g_Pieces.clear();
    KoPrintErrorCode(3, "name=%s", "a.bin");
    EXPECT_EQ(g_Pieces, (std::vector<std::string>{"00000000/", "File Read: ", "name=a.bin", "\n"}));
}

TEST_F(PrintTest, ErrorCodeNames) {
    struct Row {
        int code;
        const char* piece;
    };
    // Codes 1 to 4 have names. Others, including 0 and negative ones, fall back to the number, so
    // 9 gives "Code 9: ".
    const Row rows[] = {
        {1, "Memory Allocation: "},
        {2, "File Open: "},
        {3, "File Read: "},
        {4, "File Write: "},
        {0, "Code 0: "},
        {5, "Code 5: "},
        {9, "Code 9: "},
        {-1, "Code -1: "},
    };
    for (const Row& row : rows) {
        g_Pieces.clear();
        KoPrintErrorCode(row.code, "t");
        // Fatal on a mismatch, because the next line indexes the vector.
        ASSERT_EQ(g_Pieces.size(), 4u);
        EXPECT_EQ(g_Pieces[1], row.piece);
    }
    EXPECT_STREQ(KoErrorCodeName(4), "File Write");
    EXPECT_EQ(KoErrorCodeName(9), nullptr);
}

TEST_F(PrintTest, ObjectPrintsCarryTheTag) {
    KoTaskSystem system;
    ApTask task(&system);
    // The object's tag goes between the number and the text: TASK for the task, BASE for the
    // system. DebugPrintTag below leaves out the number.
    KoObject::DebugPrint(&task, "value %d", 5);
    EXPECT_EQ(Joined(), "00000000(TASK)/value 5\n");
    EXPECT_EQ(g_Pieces.front(), "00000000(");
    EXPECT_EQ(g_Pieces.back(), "\n");

    g_Pieces.clear();
    KoObject::DebugPrintCode(&system, 2, "%s", "x");
    EXPECT_EQ(Joined(), "00000000(BASE)/File Open: x\n");

    g_Pieces.clear();
    KoObject::DebugPrintTag(&task, "t");
    EXPECT_EQ(Joined(), "(TASK)/t\n");
}

TEST_F(PrintTest, LongOutputIsCut) {
    const std::string longText(3000, 'a');
    KoPrint("%s", longText.c_str());
    ASSERT_EQ(g_Pieces.size(), 1u);
    // 3000 characters are cut to 1023. Prefix and line feed are separate pieces, so they survive
    // the cut.
    EXPECT_EQ(g_Pieces[0], std::string(1023, 'a'));

    g_Pieces.clear();
    KoPrintWarning("%s", longText.c_str());
    ASSERT_EQ(g_Pieces.size(), 3u);
    EXPECT_EQ(g_Pieces[1].size(), 1023u);

    g_Pieces.clear();
    KoObject object;
    KoObject::DebugPrint(&object, "%s", longText.c_str());
    ASSERT_EQ(g_Pieces.size(), 4u);
    // Object prints cut earlier, at 511. Index 2 is the text, after the number and the tag.
    EXPECT_EQ(g_Pieces[2].size(), 511u);
}

TEST_F(PrintTest, OutputBitsSelectTheSinks) {
    // No sink: nothing reaches the callback or standard error.
    KoDebugSetOutput(0);
    testing::internal::CaptureStderr();
    KoPrint("dropped");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(g_Pieces.empty());

    // Both sinks.
    KoDebugSetOutput(KO_DEBUG_OUTPUT_STDERR | KO_DEBUG_OUTPUT_CALLBACK);
    testing::internal::CaptureStderr();
    KoPrintWarning("both");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "00000000/both\n");
    EXPECT_EQ(Joined(), "00000000/both\n");

    // Callback bit without a callback is harmless.
    KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
    KoDebugSetCallback(nullptr);
    KoPrint("nobody");
}

TEST_F(PrintTest, PercentSignsReachStandardErrorUnchanged) {
    KoDebugSetOutput(KO_DEBUG_OUTPUT_STDERR);
    testing::internal::CaptureStderr();
    // Already formatted text must not pass through a format function again: a second pass would
    // read arguments that were never given, and %n would even write through one.
    KoPrint("%s", "100%d %s %%");
    KoPutDebugString("|50%n|");
    KoDebugPrintHook("%x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "100%d %s %%|50%n|%x");
}

}  // namespace
