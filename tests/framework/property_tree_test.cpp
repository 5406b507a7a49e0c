/*
 * Exercises the property text parser, the node tree it builds and the writer that turns a tree
 * back into text. The fixture sends warnings to g_Printed, so a test can compare the exact
 * messages of a failed parse or require that nothing was printed. Parse hands over a tree the
 * caller owns, or null on failure, which is why results go into a TreePtr. Several tests write a
 * tree, parse that text and write it again, expecting the same text. Later tests edit trees
 * directly and check links, sharing and ownership.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/ko_print.h"
#include "framework/ko_property_tree.h"

namespace {

// Parse messages (Shift-JIS); "%s" stands for the quoted text.
const char kWrongData[] =
    "\x8c\xeb\x82\xc1\x82\xbd\x83"
    "f\x81[\x83^'%s'\x82\xaa\x8e"
    "g\x97p\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd";
// The literal is split after \x81 because a hex escape takes in as many hex digits as follow; a B
// right behind it would become part of the number. The other messages are split before letters
// such as B, c, d, e and f for the same reason.
const char kInvalidCharacter[] =
    "\x95s\x90\xb3\x82\xc8\x95\xb6\x8e\x9a'%s'\x82\xaa\x8a\xdc\x82\xdc\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81"
    "B";
const char kUnclosedBlock[] = "'}'\x82\xaa\x8fI\x92[\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1";
const char kTooManyBraces[] =
    "'}'\x82\xcc\x90\x94\x82\xaa\x91\xbd\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81"
    "B";
const char kTreeInvalid[] =
    "\x83"
    "c\x83\x8a\x81[\x82\xcc\x89\xf0\x8e\xdf\x92\x86\x82\xc9\x95s\x90\xb3\x82\xc8\x95\xb6\x8e\x9a'%s'\x82\xaa"
    "\x82\xa0\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81"
    "B";
const char kTreeFormat[] =
    "\x83"
    "c\x83\x8a\x81[\x82\xcc\x8f\x91\x8e\xae\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7";
const char kPropertyListTwice[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B\x83\x8a\x83X\x83g\x82\xaa\x91\xbd\x8f"
    "d\x92\xe8\x8b`\x82\xb3\x82\xea\x82\xc4"
    "\x82\xa2\x82\xdc\x82\xb7\x81"
    "B";
const char kSymbolInvalid[] =
    "\x83V\x83\x93\x83{\x83\x8b\x82\xcc\x89\xf0\x8e\xdf\x92\x86\x82\xc9\x95s\x90\xb3\x82\xc8\x95\xb6\x8e\x9a'%s'"
    "\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81"
    "B";
const char kSymbolFormat[] =
    "\x83V\x83\x93\x83{\x83\x8b\x82\xcc\x8f\x91\x8e\xae\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7\x81"
    "B";
const char kPropertyNotJoined[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B'%s'\x82\xaa'='\x82\xc5\x8c\x8b\x82\xce\x82\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb9"
    "\x82\xf1\x81"
    "B";
const char kPropertyData[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B'%s'\x82\xcc\x83"
    "f\x81[\x83^\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7\x81"
    "B";
const char kPropertyInvalid[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B\x82\xcc\x89\xf0\x8e\xdf\x92\x86\x82\xc9\x95s\x90\xb3\x82\xc8\x95\xb6\x8e\x9a"
    "'%s'\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81"
    "B";
const char kPropertyFormat[] =
    "\x83v\x83\x8d\x83p\x83"
    "e\x83"
    "B\x82\xcc\x8f\x91\x8e\xae\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7\x81"
    "B";
const char kTooDeep[] =
    "\x83"
    "c\x83\x8a\x81[\x82\xcc\x8a"
    "K\x91w\x82\xaa\x90[\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81"
    "B";

// The message with its "%s" replaced by text (plain replacement, no printf).
std::string Fill(const char* message, const std::string& text = "") {
    // Only the first "%s" is replaced, so a token that itself contains "%s" stays as it is. A
    // message without the placeholder comes back unchanged, and an empty text just removes the
    // placeholder.
    std::string result = message;
    size_t at = result.find("%s");
    if (at != std::string::npos) result.replace(at, 2, text);
    return result;
}

// One warning line as KoPrintWarning prints it: the number prefix, the
// message line from the parser and KoPrintWarning's own line feed.
std::string Warning(int line, const std::string& message) {
    return "00000000/(" + std::to_string(line) + "\x8d\x73\x96\xda):" + message + "\n\n";
}

std::string g_Printed;
// Appends every piece to one string, so prefix, message and line feed of successive warnings run
// together in print order.
void Capture(const char* text) { g_Printed += text; }

using TreePtr = std::unique_ptr<KoPropertyTree>;

// Saves the print output and level, captures warnings for the length of a test and offers short
// forms of Parse and Write.
class PropertyTree : public testing::Test {
protected:
    void SetUp() override {
        g_Printed.clear();
        m_Output = KoDebugGetOutput();
        m_Level = KoDebugGetLevel();
        // Parse errors are printed as warnings, and 2 is the lowest level at which warnings
        // appear.
        KoDebugSetLevel(2);
        KoDebugSetOutput(KO_DEBUG_OUTPUT_CALLBACK);
        m_Callback = KoDebugSetCallback(Capture);
        // Runs before each test, ahead of anything that classifies characters or parses.
        KoPropertyInitCharClass();
    }
    void TearDown() override {
        KoDebugSetCallback(m_Callback);
        KoDebugSetOutput(m_Output);
        KoDebugSetLevel(m_Level);
    }

    // Takes ownership of the returned tree. A null result gives an empty TreePtr, so callers test
    // it before use.
    static TreePtr Parse(const std::string& text) { return TreePtr(KoPropertyTree::Parse(text.c_str())); }
    // Copies the characters into a std::string, because the MlString holding them ends with this
    // function.
    static std::string Write(KoPropertyNode* node, bool oneLine = false) {
        MlString text = KoPropertyTree::Write(node, oneLine);
        return text.GetText();
    }

    uint32_t m_Output = 0;
    int32_t m_Level = 0;
    KoDebugCallback m_Callback = nullptr;
};

TEST_F(PropertyTree, CharacterClasses) {
    EXPECT_EQ(KoPropertyGetCharClass('a'), KO_PROPERTY_CLASS_NAME);
    EXPECT_EQ(KoPropertyGetCharClass('_'), KO_PROPERTY_CLASS_NAME);
    EXPECT_EQ(KoPropertyGetCharClass('7'), KO_PROPERTY_CLASS_DIGIT);
    // Classes are bits that can be combined: tab is space and control at once, whereas a blank is
    // space alone.
    EXPECT_EQ(KoPropertyGetCharClass('\t'), KO_PROPERTY_CLASS_SPACE | KO_PROPERTY_CLASS_CONTROL);
    EXPECT_EQ(KoPropertyGetCharClass(' '), KO_PROPERTY_CLASS_SPACE);
    EXPECT_EQ(KoPropertyGetCharClass(0), KO_PROPERTY_CLASS_CONTROL | KO_PROPERTY_CLASS_PUNCTUATION);
    EXPECT_EQ(KoPropertyGetCharClass(127), KO_PROPERTY_CLASS_CONTROL);
    EXPECT_EQ(KoPropertyGetCharClass('.'), KO_PROPERTY_CLASS_NUMBER_SIGN);
    EXPECT_EQ(KoPropertyGetCharClass('"'), KO_PROPERTY_CLASS_QUOTE);
    EXPECT_EQ(KoPropertyGetCharClass('='), KO_PROPERTY_CLASS_PUNCTUATION);
    // A slash has no class although it starts comments. Outside a comment it is therefore an
    // invalid character, as "A / B" shows in the error cases. Bytes from 0x83 up to the lead bytes
    // of Shift-JIS text are tested the same way with 0x83.
    EXPECT_EQ(KoPropertyGetCharClass('/'), 0);
    EXPECT_EQ(KoPropertyGetCharClass(0x83), 0);
}

TEST_F(PropertyTree, ParsesSymbolsPropertiesAndValues) {
    TreePtr tree = Parse(
        "// pad assignment\n"
        "PADS {\n"
        "    ASSIGN_PORT_A {\n"
        "        KO_PAD_UP(KIND = \"Axe\", LIMIT = -3.5) { 1, \"<\", -100 },\n"
        "        KO_PAD_A(KIND = \"Btn\") { 3 },\n"
        "    },\n"
        "    /* second port\n"
        "       unused */\n"
        "    ASSIGN_PORT_B,\n"
        "}\n");
    ASSERT_TRUE(tree);
    // Parsing reports problems only by printing, so an empty capture means that comments and
    // trailing commas were accepted without a warning.
    EXPECT_EQ(g_Printed, "");
    EXPECT_EQ(tree->GetKind(), KoPropertyNode::kRoot);
    EXPECT_STREQ(tree->GetText(), "ROOT");
    // The root is made by the parser and does not appear in the text; PADS is its only child.
    ASSERT_EQ(tree->GetChildCount(), 1);
    KoPropertyNode* pads = tree->GetChild(0);
    EXPECT_EQ(pads->GetKind(), KoPropertyNode::kSymbol);
    EXPECT_STREQ(pads->GetText(), "PADS");
    EXPECT_EQ(pads->GetParent(), tree.get());
    ASSERT_EQ(pads->GetChildCount(), 2);

    KoPropertyNode* port = pads->FindChild("ASSIGN_PORT_A", 0);
    ASSERT_TRUE(port);
    KoPropertyNode* up = port->GetChild(0);
    EXPECT_STREQ(up->GetText(), "KO_PAD_UP");
    EXPECT_EQ(up->GetPropertyCount(), 2);
    // The quotes delimit the string and are not part of its value.
    EXPECT_STREQ(up->GetProperty("KIND")->GetText(), "Axe");
    EXPECT_FLOAT_EQ(up->GetProperty("LIMIT")->GetReal(), -3.5f);
    ASSERT_EQ(up->GetChildCount(), 3);
    EXPECT_EQ(up->GetChild(0)->GetValue()->GetInt(), 1);
    // Quoted, so "<" is a value like the numbers beside it, and all three are children in the
    // order written.
    EXPECT_STREQ(up->GetChild(1)->GetText(), "<");
    EXPECT_EQ(up->GetChild(2)->GetValue()->GetInt(), -100);
    EXPECT_STREQ(up->GetNext()->GetProperty("KIND")->GetText(), "Btn");
    EXPECT_EQ(up->GetNext()->GetChild(0)->GetValue()->GetInt(), 3);

    KoPropertyNode* portB = pads->GetChild(1);
    EXPECT_STREQ(portB->GetText(), "ASSIGN_PORT_B");
    EXPECT_EQ(portB->GetChildCount(), 0);
    EXPECT_EQ(port->FindNext("ASSIGN_PORT_B"), portB);
    // FindNext starts behind the node itself, so a node does not find its own name.
    EXPECT_EQ(port->FindNext("ASSIGN_PORT_A"), nullptr);
}

TEST_F(PropertyTree, ValuesAreTypedAndLazy) {
    TreePtr tree = Parse("A { 1, 2.5, \"x\" }");
    ASSERT_TRUE(tree);
    KoPropertyNode* a = tree->GetChild(0);
    ASSERT_EQ(a->GetChildCount(), 3);
    KoPropertyValue* one = a->GetChild(0)->GetValue();
    KoPropertyValue* real = a->GetChild(1)->GetValue();
    KoPropertyValue* text = a->GetChild(2)->GetValue();
    EXPECT_EQ(a->GetChild(0)->GetKind(), KoPropertyNode::kValue);
    // The token decides the type during parsing, but the number is converted only on the first
    // read. Until then the LAZY bit is set and the number field holds 0.
    EXPECT_EQ(one->type, KO_PROPERTY_TYPE_INT | KO_PROPERTY_TYPE_LAZY);
    EXPECT_EQ(real->type, KO_PROPERTY_TYPE_REAL | KO_PROPERTY_TYPE_LAZY);
    EXPECT_EQ(text->type, KO_PROPERTY_TYPE_STRING | KO_PROPERTY_TYPE_LAZY);
    EXPECT_EQ(real->number.i, 0);  // not read yet

    // Reading as an integer truncates 2.5 to 2, but the value stays REAL: the read drops the LAZY
    // bit and stores 2.5, and only the returned number is converted.
    EXPECT_EQ(real->GetInt(), 2);
    EXPECT_EQ(real->type, KO_PROPERTY_TYPE_REAL);
    EXPECT_FLOAT_EQ(real->number.f, 2.5f);
    // Text that is no number reads as 0 and keeps its STRING type.
    EXPECT_FLOAT_EQ(text->GetReal(), 0.0f);
    EXPECT_EQ(text->type, KO_PROPERTY_TYPE_STRING);
    EXPECT_EQ(one->GetInt(), 1);
    EXPECT_FLOAT_EQ(one->GetReal(), 1.0f);

    // Numbers are read as atoi and atof read them.
    tree = Parse("B { 1e5, 0x10, \"42abc\", -7.9, \"2.75\" }");
    ASSERT_TRUE(tree);
    KoPropertyNode* b = tree->GetChild(0);
    // Without a decimal point the token is an integer, so reading stops at the e and 1e5 gives 1.
    // In the same way 0x10 stops at the x and gives 0.
    EXPECT_EQ(b->GetChild(0)->GetValue()->GetInt(), 1);
    EXPECT_EQ(b->GetChild(1)->GetValue()->GetInt(), 0);
    EXPECT_EQ(b->GetChild(2)->GetValue()->GetInt(), 42);
    // Truncation is toward zero: -7.9 gives -7, not -8.
    EXPECT_EQ(b->GetChild(3)->GetValue()->GetInt(), -7);
    EXPECT_FLOAT_EQ(b->GetChild(4)->GetValue()->GetReal(), 2.75f);

    // Text made on demand from numbers.
    KoPropertyValue value;
    value.SetInt(-12);
    EXPECT_STREQ(value.GetText(), "-12");
    value.SetReal(0.5f);
    EXPECT_STREQ(value.GetText(), "0.500000");
    // Only strings get quotes. A number is returned bare, so it is still a number when the text is
    // parsed again.
    EXPECT_STREQ(value.GetQuotedText().GetText(), "0.500000");
    value.SetString("ab");
    EXPECT_STREQ(value.GetQuotedText().GetText(), "\"ab\"");
    EXPECT_EQ(value.GetInt(), 0);
    KoPropertyValue other;
    // 7 is set directly as the type here; both number reads then return 0.
    other.type = 7;
    EXPECT_EQ(other.GetInt(), 0);
    EXPECT_EQ(other.GetReal(), 0.0f);
}

TEST_F(PropertyTree, HugeNumbersSaturate) {
    TreePtr tree =
        Parse("N { 99999999999999999999999, -99999999999999999999999, 1e999999, 3.5e39, -1.0e400, 1.0e30, \"9e99\" }");
    ASSERT_TRUE(tree);
    KoPropertyNode* n = tree->GetChild(0);
    // Integers beyond 32 bits stop at the nearest limit instead of wrapping round.
    EXPECT_EQ(n->GetChild(0)->GetValue()->GetInt(), INT32_MAX);
    EXPECT_EQ(n->GetChild(1)->GetValue()->GetInt(), INT32_MIN);
    // No decimal point, so this is an integer token: reading ends at the e and the huge exponent
    // has no effect.
    EXPECT_EQ(n->GetChild(2)->GetValue()->GetInt(), 1);
    // 3.5e39 is above the largest float, about 3.4e38, and becomes infinity. Converting infinity
    // to an integer is undefined in C++, so GetInt has to clamp it to INT32_MAX.
    EXPECT_TRUE(std::isinf(n->GetChild(3)->GetValue()->GetReal()));
    EXPECT_EQ(n->GetChild(3)->GetValue()->GetInt(), INT32_MAX);
    EXPECT_EQ(n->GetChild(4)->GetValue()->GetReal(), -INFINITY);
    EXPECT_EQ(n->GetChild(4)->GetValue()->GetInt(), INT32_MIN);
    // 1.0e30 fits a float but not an integer, so the clamp applies to finite numbers too.
    EXPECT_EQ(n->GetChild(5)->GetValue()->GetInt(), INT32_MAX);
    EXPECT_TRUE(std::isinf(n->GetChild(6)->GetValue()->GetReal()));
    KoPropertyValue nan;
    nan.SetReal(NAN);
    // NaN lies on neither side of the range, so it has no limit to clamp to and reads as 0.
    EXPECT_EQ(nan.GetInt(), 0);
}

TEST_F(PropertyTree, CommasAndEmptyValues) {
    TreePtr tree = Parse("A { 1,, 2 }");
    ASSERT_TRUE(tree);
    // A comma with nothing before it still makes an entry. "1,, 2" therefore has three children,
    // and the writer keeps the middle one as a bare comma.
    EXPECT_EQ(Write(tree.get()), "A {\n\t1,\n\t,\n\t2,\n},\n");
    KoPropertyNode* a = tree->GetChild(0);
    ASSERT_EQ(a->GetChildCount(), 3);
    KoPropertyNode* middle = a->GetChild(1);
    EXPECT_EQ(middle->GetKind(), KoPropertyNode::kValue);
    // Checked before the GetInt below, because reading the number changes what the value holds.
    EXPECT_STREQ(middle->GetText(), "");
    EXPECT_EQ(middle->GetValue()->GetInt(), 0);
    // Once read it is an integer 0 and written as such.
    EXPECT_EQ(Write(tree.get()), "A {\n\t1,\n\t0,\n\t2,\n},\n");

    // Property pairs separated by commas or by nothing; a repeated name
    // replaces the earlier value.
    TreePtr spaced = Parse("S(K = 1 L = 2),");
    // A comma before the closing parenthesis adds no property, and the brace after the list ends
    // the parse without an error.
    TreePtr commas = Parse("S(K = 1, L = 2,)}");
    // K comes last with 1, yet stays first in the list: a repeated name overwrites the value in
    // place, so the count remains 2.
    TreePtr repeated = Parse("S(K = 9, L = 2, K = 1) {}");
    ASSERT_TRUE(spaced && commas && repeated);
    for (KoPropertyTree* t : {spaced.get(), commas.get(), repeated.get()}) {
        KoPropertyNode* s = t->GetChild(0);
        ASSERT_EQ(s->GetPropertyCount(), 2);
        EXPECT_STREQ(s->GetPropertyName(0), "K");
        EXPECT_STREQ(s->GetPropertyName(1), "L");
        EXPECT_EQ(s->GetProperty("K")->GetInt(), 1);
        EXPECT_EQ(s->GetProperty("L")->GetInt(), 2);
    }
    // The comma after a symbol's block is eaten; a name followed by a closing
    // brace at the top level ends the parse with one symbol.
    TreePtr block = Parse("A { B } , C,");
    ASSERT_TRUE(block);
    // A and C. Had the comma behind the block not been eaten, an empty value would stand between
    // them.
    EXPECT_EQ(block->GetChildCount(), 2);
    // B counts as a child without a comma, since the closing brace ends it as well.
    EXPECT_EQ(block->GetChild(0)->GetChildCount(), 1);
    TreePtr closing = Parse("A } whatever @@@");
    ASSERT_TRUE(closing);
    // Text behind the brace is not read; "@@@" would otherwise be reported as invalid characters.
    EXPECT_EQ(closing->GetChildCount(), 1);
    EXPECT_EQ(g_Printed, "");
}

TEST_F(PropertyTree, EmptyAndCommentOnlyTexts) {
    for (const char* text : {"", "  \n\t ", "// only\n", "/* a\n b */", "/* never closed", "// no line feed"}) {
        TreePtr tree = Parse(text);
        // Text without entries is not an error: it gives a root without children. A block comment
        // that is never closed simply runs to the end of the text.
        ASSERT_TRUE(tree) << text;
        EXPECT_EQ(tree->GetChildCount(), 0);
        EXPECT_EQ(Write(tree.get()), "");
    }
    // Null is the one input here that gives no tree, and it does so without printing.
    EXPECT_EQ(KoPropertyTree::Parse(nullptr), nullptr);
    EXPECT_EQ(g_Printed, "");
}

// A text that must fail, with the whole output expected for it, prefixes and line feeds included.
struct ErrorCase {
    const char* text;
    std::string printed;
};

TEST_F(PropertyTree, ParseErrorsNameTheLineAndToken) {
    const std::vector<ErrorCase> cases = {
        {"A {", Warning(1, kUnclosedBlock)},
        {"A {\n B { 1 }\n", Warning(3, kUnclosedBlock)},
        {"}", Warning(1, kTooManyBraces)},
        {"A, }", Warning(1, kTooManyBraces)},
        {"=", Warning(1, Fill(kTreeInvalid, "="))},
        {"(", Warning(1, Fill(kTreeInvalid, "("))},
        {"@", Warning(1, Fill(kInvalidCharacter, "@")) + Warning(1, kTreeFormat)},
        {"A / B", Warning(1, Fill(kInvalidCharacter, "/")) + Warning(1, kSymbolFormat)},
        {"A(K = 1)(L = 2)", Warning(1, kPropertyListTwice)},
        {"A", Warning(1, Fill(kSymbolInvalid, ""))},
        {"A =", Warning(1, Fill(kSymbolInvalid, "="))},
        {"A 1", Warning(1, Fill(kSymbolInvalid, "1"))},
        {"A @", Warning(1, Fill(kInvalidCharacter, "@")) + Warning(1, kSymbolFormat)},
        {"A(K 1)", Warning(1, Fill(kPropertyNotJoined, "K"))},
        {"A(K)", Warning(1, Fill(kPropertyNotJoined, "K"))},
        {"A(K = word)", Warning(1, Fill(kPropertyData, "K"))},
        {"A(K = )", Warning(1, Fill(kPropertyData, "K"))},
        {"A(K = \"a\nb\")", Warning(1, Fill(kWrongData, "a")) + Warning(1, Fill(kPropertyData, "K"))},
        {"A(=)", Warning(1, Fill(kPropertyInvalid, "="))},
        {"A(K = 1,,)", Warning(1, Fill(kPropertyInvalid, ","))},
        {"A(K = 1", Warning(1, Fill(kPropertyInvalid, ""))},
        {"A(@)", Warning(1, Fill(kInvalidCharacter, "@")) + Warning(1, kPropertyFormat)},
        {"A {\n  \"ab\ncd\" }", Warning(2, Fill(kWrongData, "ab")) + Warning(2, kTreeFormat)},
        {"A { \"a\tb\" }", Warning(1, Fill(kWrongData, "a")) + Warning(1, kTreeFormat)},
        {"A { \"open", Warning(1, Fill(kWrongData, "open")) + Warning(1, kTreeFormat)},
        {"A {\n1,\n=\n}", Warning(3, Fill(kTreeInvalid, "="))},
        {"/*\n\n*/ =", Warning(3, Fill(kTreeInvalid, "="))},
        {"// one\n// two\n\n)", Warning(4, Fill(kTreeInvalid, ")"))},
        // Shift-JIS bytes in the text: carried into the message as they are.
        {"\x83\x5c", Warning(1, Fill(kInvalidCharacter, "\x83")) + Warning(1, kTreeFormat)},
        {"A { \"\x83\x5c\x82\xa0\n\" }", Warning(1, Fill(kWrongData, "\x83\x5c\x82\xa0")) + Warning(1, kTreeFormat)},
        // Conversion characters from the file are printed, never interpreted.
        {"A(%s%n = 1)", Warning(1, Fill(kInvalidCharacter, "%")) + Warning(1, kPropertyFormat)},
        {"A { \"%s%n%s%n%d\n\" }", Warning(1, Fill(kWrongData, "%s%n%s%n%d")) + Warning(1, kTreeFormat)},
    };
    for (const ErrorCase& c : cases) {
        g_Printed.clear();
        // The raw pointer needs no owner because null is expected.
        EXPECT_EQ(KoPropertyTree::Parse(c.text), nullptr) << c.text;
        EXPECT_EQ(g_Printed, c.printed) << c.text;
        // Kept for the caller instead: the first message alone, no prefix or
        // line feed, and nothing printed.
        g_Printed.clear();
        // Filled beforehand, so the test notices if Parse appends to old text or leaves it in
        // place.
        MlString error("left from before");
        EXPECT_EQ(KoPropertyTree::Parse(c.text, &error), nullptr) << c.text;
        EXPECT_EQ(g_Printed, "") << c.text;
        const size_t prefix = std::string("00000000/").size();
        // Cuts out what lies between the 9 characters of "00000000/" and the first line feed. With
        // two warnings this keeps the first; quoted tokens end before a line feed, so the search
        // cannot stop inside one.
        EXPECT_EQ(error.GetText(), c.printed.substr(prefix, c.printed.find('\n') - prefix)) << c.text;
    }
    // A text that parses leaves no message.
    MlString error("left from before");
    TreePtr tree(KoPropertyTree::Parse("A { 1 }", &error));
    EXPECT_TRUE(tree);
    // Success clears the string, so a caller may also tell failure by a text that is not empty.
    EXPECT_STREQ(error.GetText(), "");
}

TEST_F(PropertyTree, LongTokenInAMessageIsCutNotOverrun) {
    // The line feed breaks the string after 5000 characters, which makes the parser quote the
    // whole long token in its message.
    std::string text = "A { \"" + std::string(5000, 'x') + "\n\" }";
    EXPECT_EQ(Parse(text), nullptr);
    EXPECT_GT(g_Printed.size(), 100u);
    // Two warnings are printed, each at most 9 characters of prefix, 1023 of text and 1 line feed.
    // That is 1033 each and 2066 together, just under the bound.
    EXPECT_LT(g_Printed.size(), 2100u);  // each print is cut at its buffer
}

TEST_F(PropertyTree, DeepNestingIsRefused) {
    std::string ok;
    // 200 nested blocks must still parse. The names need no commas, since the brace behind each
    // one opens its block.
    for (int i = 0; i < 200; ++i) ok += "a{";
    ok += std::string(200, '}');
    TreePtr tree = Parse(ok);
    ASSERT_TRUE(tree);
    KoPropertyNode* node = tree.get();
    int depth = 0;
    // Follows the first child down, one step for each level.
    while (node->GetFirstChild()) {
        node = node->GetFirstChild();
        ++depth;
    }
    EXPECT_EQ(depth, 200);

    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "a{";
    g_Printed.clear();
    EXPECT_EQ(Parse(deep), nullptr);
    // The blocks are never closed either, yet only the depth warning is expected. The parser has
    // to give up at its limit, long before it reaches the end of the text.
    EXPECT_EQ(g_Printed, Warning(1, kTooDeep));
}

TEST_F(PropertyTree, ArbitraryBytesNeverCrash) {
    // A fixed pseudo-random sequence of texts built from the grammar's bytes.
    const char alphabet[] = "AZaz_09+-.\"{}(),= \t\n/*@\x83\x5c\x81";
    // A fixed seed gives the same texts on every run, so a failing round can be repeated.
    uint32_t state = 12345;
    auto next = [&] {
        // Unsigned arithmetic wraps by definition, which this generator relies on.
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after very few steps, so they are dropped before
        // the remainder is taken.
        return state >> 8;
    };
    uint32_t saved = KoDebugSetOutput(0);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        size_t length = next() % 64;
        // Less one, so the terminating zero is never picked; it would end the text early for the
        // parser.
        for (size_t i = 0; i < length; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
        TreePtr tree = Parse(text);
        // Most random texts may be refused; the test is about not crashing, and only accepted
        // texts go on.
        if (!tree) continue;
        ++parsed;
        std::string written = Write(tree.get());
        TreePtr again = Parse(written);
        ASSERT_TRUE(again) << text;
        // Compares written text with written text. The input itself cannot serve, because spacing,
        // comments and replaced properties are not kept.
        EXPECT_EQ(Write(again.get()), written);
    }
    KoDebugSetOutput(saved);
    // Guards against a parser that refuses everything, in which case the checks in the loop would
    // never run.
    EXPECT_GT(parsed, 0);
}

TEST_F(PropertyTree, WriteRoundTrip) {
    TreePtr tree = Parse("A(K = 1) { 1, 2 }");
    ASSERT_TRUE(tree);
    const std::string written = Write(tree.get());
    // Property lines are indented by the length of the name plus 2, the closing parenthesis by the
    // length alone. For "A" that is 3 and 1, for "BOARD" in a later test 7 and 5. Children get a
    // tab, and each entry ends with a comma.
    EXPECT_EQ(written,
              "A(\n"
              "   K = 1,\n"
              " ) {\n"
              "\t1,\n"
              "\t2,\n"
              "},\n");

    // Mixes the forms one block can hold: properties of three types, an empty value, a symbol
    // without a block, loose values beside symbols and nested blocks.
    const char* source =
        "ROOT_A(NAME = \"first\", SCALE = 1.25, COUNT = -3) {\n"
        "  CHILD { 1, 2.5, \"three\", , -4 },\n"
        "  LEAF,\n"
        "  \"loose\", 7,\n"
        "  DEEP { MORE { EVEN_MORE(X = 0) } },\n"
        "},\n"
        "SECOND,\n";
    TreePtr first = Parse(source);
    ASSERT_TRUE(first);
    std::string text = Write(first.get());
    TreePtr second = Parse(text);
    ASSERT_TRUE(second);
    EXPECT_EQ(Write(second.get()), text);
    // The checks from here on use the second tree, so they cover writing and reading back
    // together.
    KoPropertyNode* root = second->GetChild(0);
    EXPECT_STREQ(root->GetProperty("NAME")->GetText(), "first");
    EXPECT_FLOAT_EQ(root->GetProperty("SCALE")->GetReal(), 1.25f);
    EXPECT_EQ(root->GetProperty("COUNT")->GetInt(), -3);
    KoPropertyNode* child = root->FindChild("CHILD", 0);
    // The empty entry between the commas counts as the fourth child.
    ASSERT_EQ(child->GetChildCount(), 5);
    EXPECT_STREQ(child->GetChild(2)->GetText(), "three");
    // The LAZY bit depends on whether the value has been read, so it is masked out and only the
    // type compared.
    EXPECT_EQ(child->GetChild(2)->GetValue()->type & ~KO_PROPERTY_TYPE_LAZY, KO_PROPERTY_TYPE_STRING);
    EXPECT_EQ(child->GetChild(4)->GetValue()->GetInt(), -4);
    EXPECT_EQ(root->GetChild(2)->GetKind(), KoPropertyNode::kValue);
    EXPECT_STREQ(root->GetChild(2)->GetText(), "loose");
    EXPECT_EQ(root->FindChild("DEEP", 0)->GetChild(0)->GetChild(0)->GetProperty("X")->GetInt(), 0);
    EXPECT_STREQ(second->GetChild(1)->GetText(), "SECOND");
    // A null node writes as empty text.
    EXPECT_EQ(KoPropertyTree::Write(nullptr, false).IsEmpty(), true);
}

TEST_F(PropertyTree, WriteComments) {
    KoPropertyTree tree;
    KoPropertyNode* symbol = tree.AddChild();
    symbol->SetKind(KoPropertyNode::kSymbol);
    symbol->GetValue()->SetString("AB");
    // The line feed inside the comment produces two comment lines.
    symbol->SetComment("about\nAB");
    KoPropertyValue one;
    one.SetInt(1);
    KoPropertyValue name;
    name.SetString("x");
    symbol->SetProperty("K", one);
    symbol->SetProperty("NAME", name);
    symbol->SetPropertyComment("K", "first\nsecond");
    KoPropertyNode* inner = symbol->AddChild();
    inner->SetKind(KoPropertyNode::kValue);
    inner->GetValue()->SetString("v");
    // A line feed at the end starts one more line, which is written as an empty "// ".
    inner->SetComment("ends\n");

    EXPECT_EQ(Write(&tree, false),
              "// about\n"
              "// AB\n"
              "AB(\n"
              "    // first\n"
              "    // second\n"
              "    K = 1,\n"
              "    NAME = \"x\",\n"
              "  ) {\n"
              "\t// ends\n"
              "\t// \n"
              "\t\"v\",\n"
              "},\n");
    // The one-line form affects property comments only: they follow the value instead of standing
    // above it. Further lines are aligned under the first, 11 columns in for K: 4 of indent, 6 for
    // "K = 1," and 1 blank. Symbol and value comments look the same in both forms.
    EXPECT_EQ(Write(&tree, true),
              "// about\n"
              "// AB\n"
              "AB(\n"
              "    K = 1, // first\n"
              "           // second\n"
              "    NAME = \"x\",\n"
              "  ) {\n"
              "\t// ends\n"
              "\t// \n"
              "\t\"v\",\n"
              "},\n");
    // The comments are skipped when read back.
    TreePtr back = Parse(Write(&tree, true));
    ASSERT_TRUE(back);
    EXPECT_EQ(Write(back.get()), "AB(\n    K = 1,\n    NAME = \"x\",\n  ) {\n\t\"v\",\n},\n");

    MlString indent("\t");
    // The indent is put before each line except the first, so the caller has to place the first
    // one itself.
    EXPECT_STREQ(KoPropertyMakeComment(MlString("a\nb"), indent).GetText(), "// a\n\t// b");
    EXPECT_STREQ(KoPropertyMakeComment(MlString(), indent).GetText(), "// ");
}

TEST_F(PropertyTree, BuildAndWriteATree) {
    KoPropertyTree tree;
    KoPropertyNode* settings = tree.AddChild();
    // A new child starts as kNew with an integer value. Kind and value are set separately, so code
    // that builds a tree has to do both.
    EXPECT_EQ(settings->GetKind(), KoPropertyNode::kNew);
    EXPECT_EQ(settings->GetValue()->type, KO_PROPERTY_TYPE_INT);
    settings->SetKind(KoPropertyNode::kSymbol);
    settings->GetValue()->SetString("BOARD");
    KoPropertyValue dip;
    dip.SetInt(0x60);
    settings->SetProperty("DIPSW", dip);
    KoPropertyValue root;
    root.SetString("/tmp/x");
    // Names can be given as plain text or as an MlString.
    settings->SetProperty(MlString("ROOT"), root);
    for (int i = 0; i < 2; ++i) {
        KoPropertyNode* v = settings->AddChild();
        v->SetKind(KoPropertyNode::kValue);
        v->GetValue()->SetReal(0.5f * static_cast<float>(i));
    }
    std::string text = Write(&tree);
    // 0x60 is written in decimal as 96; the notation it was given in is not kept.
    EXPECT_EQ(text,
              "BOARD(\n"
              "       DIPSW = 96,\n"
              "       ROOT = \"/tmp/x\",\n"
              "     ) {\n"
              "\t0.000000,\n"
              "\t0.500000,\n"
              "},\n");
    TreePtr back = Parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetChild(0)->GetProperty("DIPSW")->GetInt(), 0x60);
    EXPECT_STREQ(back->GetChild(0)->GetProperty("ROOT")->GetText(), "/tmp/x");
    EXPECT_FLOAT_EQ(back->GetChild(0)->GetChild(1)->GetValue()->GetReal(), 0.5f);
}

// A tree with children named by their text: "A" { x0 x1 x2 ... }.
TreePtr Numbered(int count) {
    std::string text = "A {";
    // Every name gets a comma, the last one too, so a count of 2 gives "A { x0, x1, }".
    for (int i = 0; i < count; ++i) text += " x" + std::to_string(i) + ",";
    text += " }";
    return TreePtr(KoPropertyTree::Parse(text.c_str()));
}

// Joins the children's texts with blanks and, on the way, checks that forward, backward and parent
// links agree. Tests call it after each edit, so a list repaired in one direction only is noticed.
std::string Names(KoPropertyNode* node) {
    std::string names;
    for (KoPropertyNode* c = node->GetFirstChild(); c; c = c->GetNext()) {
        if (!names.empty()) names += " ";
        names += c->GetText();
    }
    // The links must agree in both directions.
    std::string backwards;
    for (KoPropertyNode* c = node->GetLastChild(); c; c = c->GetPrevious()) {
        EXPECT_EQ(c->GetParent(), node);
        // Each text is put in front, which turns the backward walk into forward order for the
        // comparison.
        backwards = std::string(c->GetText()) + (backwards.empty() ? "" : " ") + backwards;
    }
    EXPECT_EQ(backwards, names);
    return names;
}

TEST_F(PropertyTree, ChildNavigation) {
    TreePtr tree = Parse("A { x, y, x, z, x }");
    KoPropertyNode* a = tree->GetChild(0);
    EXPECT_EQ(a->GetChildCount(), 5);
    // Indexes outside 0 to 4 give null; GetChild does not clamp.
    EXPECT_EQ(a->GetChild(-1), nullptr);
    EXPECT_EQ(a->GetChild(5), nullptr);
    EXPECT_STREQ(a->GetChild(3)->GetText(), "z");
    EXPECT_EQ(a->CountChildren("x"), 3);
    EXPECT_EQ(a->CountChildren(nullptr), 0);
    // The index counts only children of that name. The x's stand at 0, 2 and 4, so number 2 is
    // child 4.
    EXPECT_EQ(a->FindChild("x", 2), a->GetChild(4));
    EXPECT_EQ(a->FindChild("x", 3), nullptr);
    EXPECT_EQ(a->FindChild("x", -1), nullptr);
    EXPECT_EQ(a->FindChild(nullptr, 0), nullptr);
    EXPECT_EQ(a->GetChild(0)->FindNext("x"), a->GetChild(2));
    EXPECT_EQ(a->GetChild(4)->FindNext("x"), nullptr);
}

TEST_F(PropertyTree, AddInsertAndDeleteChildren) {
    TreePtr tree = Numbered(3);
    KoPropertyNode* a = tree->GetChild(0);
    auto name = [](KoPropertyNode* n, const char* text) { n->GetValue()->SetString(text); };
    // Insert positions are clamped: -1 means the front and 99 the end. After "front" is added,
    // position 2 is the place before x1.
    name(a->InsertChild(-1), "front");
    name(a->InsertChild(2), "mid");
    name(a->InsertChild(99), "end");
    name(a->AddChild(), "last");
    EXPECT_EQ(Names(a), "front x0 mid x1 x2 end last");
    // Setting a value leaves the kind at kNew.
    EXPECT_EQ(a->GetChild(2)->GetKind(), KoPropertyNode::kNew);

    a->DeleteChild(-1);  // acts as 0
    EXPECT_EQ(Names(a), "x0 mid x1 x2 end last");
    // Past the end nothing is deleted, whereas a negative index acts as 0 and removes the first
    // child.
    a->DeleteChild(99);
    EXPECT_EQ(Names(a), "x0 mid x1 x2 end last");
    // Six children are left, so 5 is the last one; this covers moving the parent's pointer to its
    // last child.
    a->DeleteChild(5);
    EXPECT_EQ(Names(a), "x0 mid x1 x2 end");
    a->DeleteChild(1);
    EXPECT_EQ(Names(a), "x0 x1 x2 end");
    a->DeleteChildNamed("x1", 0);
    a->DeleteChildNamed("nothing", 0);
    EXPECT_EQ(Names(a), "x0 x2 end");

    KoPropertyTree empty;
    name(empty.InsertChild(5), "only");
    EXPECT_EQ(Names(&empty), "only");
    // Deleting a child directly also unlinks it, so both ends of the parent's list must be null
    // afterwards. Otherwise the parent would free the node a second time.
    delete empty.GetChild(0);
    EXPECT_EQ(empty.GetFirstChild(), nullptr);
    EXPECT_EQ(empty.GetLastChild(), nullptr);
    KoPropertyDeleteNode(nullptr);
}

TEST_F(PropertyTree, CopyDetachAndMove) {
    TreePtr tree = Parse("A(K = \"shared\") { B(P = 1) { 1, 2 }, C }");
    KoPropertyNode* a = tree->GetChild(0);
    // Puts the copy of A under a new root, so the result writes like the whole source tree.
    KoPropertyTree* copy = KoPropertyTree::CreateWithCopy(a);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Write(copy), Write(tree.get()));
    // Strings are shared, nodes are not.
    EXPECT_TRUE(copy->GetChild(0)->GetProperty("K")->text.SharesWith(a->GetProperty("K")->text));
    EXPECT_NE(copy->GetChild(0)->GetChild(0), a->GetChild(0));
    delete copy;
    // The copy shared this string, so deleting it must give up its reference and leave the
    // original as the only holder.
    EXPECT_EQ(a->GetProperty("K")->text.GetRefCount(), 1);

    // Here the new tree object itself becomes A, with B and C directly below it and no extra root
    // above.
    KoPropertyTree* same = KoPropertyTree::CreateCopy(a);
    EXPECT_EQ(same->GetKind(), KoPropertyNode::kSymbol);
    EXPECT_STREQ(same->GetText(), "A");
    EXPECT_EQ(Names(same), "B C");
    EXPECT_EQ(same->GetProperty("K")->GetText(), std::string("shared"));
    delete same;

    // CopyFrom onto itself or onto a descendant of the source stays finite.
    KoPropertyNode* b = a->GetChild(0);
    b->CopyFrom(b);
    // Children are appended, so the two values are doubled to 4. Properties are matched by name,
    // so P stays single.
    EXPECT_EQ(b->GetChildCount(), 4);
    EXPECT_EQ(b->GetPropertyCount(), 1);
    KoPropertyNode* c = a->GetChild(1);
    // The target lies inside its own source. Copying must not follow the children it is just
    // adding, or it would never end; c gets one B and one C.
    c->CopyFrom(a);
    EXPECT_EQ(Names(c), "B C");
    EXPECT_STREQ(c->GetText(), "A");
    EXPECT_EQ(c->GetComment().IsEmpty(), true);

    // Detach: a document of its own, unlinked from the old parent.
    TreePtr tree2 = Numbered(3);
    KoPropertyNode* a2 = tree2->GetChild(0);
    KoPropertyNode* x1 = a2->GetChild(1);
    // The node is moved, not copied: x1 keeps its address and hangs under a new root that the
    // caller owns.
    TreePtr detached(x1->Detach());
    EXPECT_EQ(Names(a2), "x0 x2");
    EXPECT_EQ(detached->GetChild(0), x1);
    EXPECT_EQ(x1->GetParent(), detached.get());

    // MoveChildren: to a position, then the source is deleted.
    TreePtr target = Numbered(3);
    KoPropertyNode* t = target->GetChild(0);
    // Kept as a raw pointer because MoveChildren deletes the source; a TreePtr would free it
    // again.
    KoPropertyTree* source = KoPropertyTree::Parse("m0, m1,");
    t->MoveChildren(source, 1);
    // Position 1 is in front of the old x1, and the moved children keep their order.
    EXPECT_EQ(Names(t), "x0 m0 m1 x1 x2");
    t->MoveChildren(KoPropertyTree::Parse("e,"), 99);
    t->MoveChildren(KoPropertyTree::Parse("f,"), 0);
    EXPECT_EQ(Names(t), "f x0 m0 m1 x1 x2 e");
    // A sibling as the source: moved and deleted (unlinked from its parent).
    KoPropertyNode* holder = target->AddChild();
    holder->AddChild()->GetValue()->SetString("h");
    t->MoveChildren(holder, 0);
    EXPECT_EQ(Names(t), "h f x0 m0 m1 x1 x2 e");
    // The holder was a second child of the target and is gone once its children have moved.
    EXPECT_EQ(target->GetChildCount(), 1);
    // Refused: the node itself or one of its ancestors as the source.
    t->MoveChildren(t, 0);
    // Moving an ancestor's children would put t below itself and then delete the tree around it. A
    // refused call changes nothing and does not delete the source.
    t->MoveChildren(target.get(), 0);
    t->MoveChildren(nullptr, 0);
    EXPECT_EQ(Names(t), "h f x0 m0 m1 x1 x2 e");
    EXPECT_EQ(target->GetChildCount(), 1);
}

TEST_F(PropertyTree, Properties) {
    TreePtr tree = Parse("S(A = 1, B = \"two\", C = 3.5),");
    ASSERT_TRUE(tree);
    KoPropertyNode* s = tree->GetChild(0);
    EXPECT_EQ(s->GetPropertyCount(), 3);
    EXPECT_EQ(s->HasProperty("B"), 1);
    EXPECT_EQ(s->HasProperty("Z"), 0);
    EXPECT_EQ(s->HasProperty(nullptr), 0);

    // A missing name gives a shared empty string value instead of null, so callers can read it
    // without a check. A null name and an index past the end return the same object, as the
    // pointer comparisons show.
    KoPropertyValue* missing = s->GetProperty("Z");
    EXPECT_EQ(missing->type, KO_PROPERTY_TYPE_STRING);
    EXPECT_STREQ(missing->GetText(), "");
    EXPECT_EQ(missing->GetInt(), 0);
    EXPECT_EQ(s->GetProperty(nullptr), missing);
    KoPropertyValue fallback;
    EXPECT_EQ(s->FindProperty("Z", &fallback), &fallback);
    // FindProperty returns the fallback it was given, even when that is null, so here the caller
    // has to check.
    EXPECT_EQ(s->FindProperty("Z", nullptr), nullptr);
    EXPECT_EQ(s->FindProperty("A", &fallback)->GetInt(), 1);

    // A negative index acts as 0 for values and names. Past the end a value falls back to the
    // shared empty one, while a name is null.
    EXPECT_EQ(s->GetPropertyAt(-1)->GetInt(), 1);
    EXPECT_STREQ(s->GetPropertyAt(1)->GetText(), "two");
    EXPECT_EQ(s->GetPropertyAt(3), missing);
    EXPECT_EQ(s->GetPropertyAt(3, &fallback), &fallback);
    EXPECT_STREQ(s->GetPropertyName(-4), "A");
    EXPECT_STREQ(s->GetPropertyName(2), "C");
    EXPECT_EQ(s->GetPropertyName(3), nullptr);

    KoPropertyValue value;
    value.SetInt(9);
    s->SetProperty("B", value);
    // B was replaced in place; a new name such as D below goes to the end.
    EXPECT_EQ(s->GetPropertyCount(), 3);
    EXPECT_EQ(s->GetProperty("B")->GetInt(), 9);
    s->SetProperty(MlString("D"), value);
    EXPECT_STREQ(s->GetPropertyName(3), "D");
    MlString shared("text");
    value.SetString(shared);
    s->SetProperty("A", value);
    // Storing a value shares the string's buffer rather than copying its characters.
    EXPECT_TRUE(s->GetProperty("A")->text.SharesWith(shared));
    // The cast selects the plain text overload, as a bare nullptr does not say which one is meant.
    // A null name is ignored and the count stays at 4.
    s->SetProperty(static_cast<const char*>(nullptr), value);
    EXPECT_EQ(s->GetPropertyCount(), 4);

    s->RemoveProperty("B");
    s->RemoveProperty("nothing");
    EXPECT_EQ(s->GetPropertyCount(), 3);
    // Removal closes the gap: C moves from index 2 to 1 and D to 2, which the indexes below rely
    // on.
    EXPECT_STREQ(s->GetPropertyName(1), "C");

    // Null means there is no such property; an empty text means the property has no comment.
    EXPECT_EQ(s->GetPropertyComment("Z"), nullptr);
    EXPECT_STREQ(s->GetPropertyComment("C"), "");
    s->SetPropertyComment("C", "note");
    EXPECT_STREQ(s->GetPropertyComment("C"), "note");
    EXPECT_STREQ(s->GetPropertyCommentAt(1), "note");
    s->SetPropertyComment("C", "");
    EXPECT_STREQ(s->GetPropertyComment("C"), "");
    s->SetPropertyCommentAt(2, MlString("at two"));
    EXPECT_STREQ(s->GetPropertyComment("D"), "at two");
    // Unlike values and names, comments do not clamp a negative index: setting does nothing and
    // reading gives null.
    s->SetPropertyCommentAt(-1, "ignored");
    EXPECT_STREQ(s->GetPropertyCommentAt(0), "");
    EXPECT_EQ(s->GetPropertyCommentAt(-1), nullptr);
    EXPECT_EQ(s->GetPropertyCommentAt(3), nullptr);
}

}  // namespace
