// The "buffer.ini" reader without GL: keyword order and matching from the
// line's first character, sizes relative to the reference sizes, values
// carried from one definition to the next, refused lines, and the file
// the sample writer makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/render/render_buffer.h"
#include "tools/buffer_ini_writer.h"

namespace {

// Feeds short in-memory texts to Buffer::Parse and compares the returned definitions field by
// field. ParseText fixes both size pairs at 800 by 480, so a relative size can be worked out by
// hand; tests that need the unfinished flag or other pairs call Buffer::Parse directly. Inputs are
// literals or the text ToolBufferIni makes from ToolSampleBufferEntries, which ties the reader to
// the writer.
std::vector<BufferDefinition> ParseText(const std::string& text, int32_t* rejected = nullptr) {
    return Buffer::Parse(text.data(), text.size(), 800, 480, 800, 480, rejected);
}

// The second definition has no size lines, so its 400 by 240 can only come from the first: 0.5 of
// 800 and 0.5 of 480. With equal pairs in ParseText the result does not depend on which pair the
// percent mark selects.
TEST(RenderBufferParseTest, RelativeSizesCarryOverToTheNextDefinition) {
    const std::vector<BufferDefinition> defs =
        ParseText("#texture \"3\"\nsize_w \"%0.5\"\nsize_h \"%0.5\"\n#end\n#render_texture \"4\"\n#end\n");
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].kind, 1);
    EXPECT_EQ(defs[0].id, 3);
    EXPECT_EQ(defs[0].width, 400);
    EXPECT_EQ(defs[0].height, 240);
    EXPECT_EQ(defs[1].kind, 2);
    EXPECT_EQ(defs[1].id, 4);
    EXPECT_EQ(defs[1].width, 400);
    EXPECT_EQ(defs[1].height, 240);
}

TEST(RenderBufferParseTest, LinesByTheirFirstCharacters) {
    struct Case {
        const char* name;
        std::string text;
        int kind, id, width, height;
        const char* vertex;
        const char* fragment;
        int rejected;
    };
    // A size of 256 in a row means that no size line took effect. Ignored lines and refused lines
    // differ: an indented or unused keyword leaves the count at 0, while a known keyword without a
    // complete quoted value adds one and keeps the old size.
    const Case cases[] = {
        {"end with letters counts", "#framebuffer \"2\"\n#endfoo\n", 3, 2, 256, 256, "", "", 0},
        {"indented size ignored", "#texture \"1\"\n  size_w \"9\"\nsize_h \"7\"\n#end\n", 1, 1, 256, 7, "", "", 0},
        {"fx then pixel", "#shader \"5\"\nfx \"a\"\npixel \"b\"\n#end\n", 4, 5, 256, 256, "a", "b", 0},
        {"flagment names the fragment", "#shader \"6\"\nvertex \"v\"\nflagment \"f\"\n#end\n", 4, 6, 256, 256, "v", "f",
         0},
        {"first factor", "#texture \"1\"\nsize_w \"&0.25\"\nsize_h \"&1.5\"\n#end\n", 1, 1, 200, 720, "", "", 0},
        {"plain integers", "#texture \"1\"\nsize_w \"128\"\nsize_h \"64\"\n#end\n", 1, 1, 128, 64, "", "", 0},
        {"ignored keywords", "#texture \"1\"\nname \"x\"\ncolor_format \"y\"\ndepth_format \"z\"\n#end\n", 1, 1, 256,
         256, "", "", 0},
        {"no quotes refused", "#texture \"1\"\nsize_w 128\nsize_h \"64\n#end\n", 1, 1, 256, 256, "", "", 2},
        {"CR line ends", "#texture \"8\"\r\nsize_w \"32\"\r\n#end\r\n", 1, 8, 32, 256, "", "", 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a parse which never writes the count fails even in the rows that
        // expect 0.
        int32_t rejected = -1;
        const std::vector<BufferDefinition> defs = ParseText(c.text, &rejected);
        ASSERT_EQ(defs.size(), 1u) << c.name;
        EXPECT_EQ(defs[0].kind, c.kind) << c.name;
        EXPECT_EQ(defs[0].id, c.id) << c.name;
        EXPECT_EQ(defs[0].width, c.width) << c.name;
        EXPECT_EQ(defs[0].height, c.height) << c.name;
        EXPECT_EQ(defs[0].vertex, c.vertex) << c.name;
        EXPECT_EQ(defs[0].fragment, c.fragment) << c.name;
        EXPECT_EQ(rejected, c.rejected) << c.name;
    }
}

TEST(RenderBufferParseTest, NothingBeforeAKindAndLongLinesAreCut) {
    EXPECT_TRUE(ParseText("#end\nsize_w \"3\"\n#end\n").empty());
    // A 1023-character prefix is one line; the rest is read as the next.
    const std::string longLine = "#texture \"1\"" + std::string(1011, ' ') + "#end\n";
    // The 12 characters of the first part and 1011 spaces make 1023, which puts #end at the start
    // of the next piece. In an uncut line it would not be at the first character, and no
    // definition would be closed.
    EXPECT_EQ(ParseText(longLine).size(), 1u);
    std::string quoted;
    EXPECT_TRUE(Buffer::GetQuoted("a \"b c\" \"d\"", &quoted));
    EXPECT_EQ(quoted, "b c");
    EXPECT_FALSE(Buffer::GetQuoted("a \"b", &quoted));
}

// A text that ends inside a definition (a file cut short) is told as
// unfinished; the whole definitions before it still count.
TEST(RenderBufferParseTest, AnEndInsideADefinitionIsUnfinished) {
    struct Case {
        const char* name;
        std::string text;
        size_t definitions;
        bool unfinished;
    };
    // The sample rows depend on the layout of this text: the cut in half expects two whole
    // definitions and a begun third, so a change to the sample entries can shift that count.
    const std::string sample = ToolBufferIni(ToolSampleBufferEntries());
    const Case cases[] = {
        {"ends with #end", "#texture \"1\"\n#end\n", 1, false},
        {"comment after the last #end", "#texture \"1\"\n#end\n; spare\n", 1, false},
        {"empty", "", 0, false},
        {"no #end", "#texture \"1\"\nsize_w \"3\"\n", 0, true},
        {"second without #end", "#texture \"1\"\n#end\n#shader \"2\"\nvertex \"a\"\n", 1, true},
        {"cut inside a quoted value", "#texture \"1\"\n#end\n#texture \"2\"\nsize_w \"12", 1, true},
        {"sample cut after its first #end", sample.substr(0, sample.find("#end") + 5), 1, false},
        {"sample cut in half", sample.substr(0, sample.size() / 2), 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a parse that leaves the flag untouched
        // fails in every row.
        bool unfinished = !c.unfinished;
        const std::vector<BufferDefinition> defs =
            Buffer::Parse(c.text.data(), c.text.size(), 800, 480, 800, 480, nullptr, &unfinished);
        EXPECT_EQ(defs.size(), c.definitions);
        EXPECT_EQ(unfinished, c.unfinished);
    }
}

TEST(RenderBufferParseTest, TheSampleFileReadsBackAsWritten) {
    const std::vector<ToolBufferEntry> entries = ToolSampleBufferEntries();
    const std::string text = ToolBufferIni(entries);
    // Unlike ParseText, this call passes two different pairs, so a size can show which pair it
    // came from.
    const std::vector<BufferDefinition> defs = Buffer::Parse(text.data(), text.size(), 640, 480, 1280, 768);
    ASSERT_EQ(defs.size(), entries.size());
    EXPECT_EQ(defs[0].width, 1280);
    EXPECT_EQ(defs[1].height, 768);
    EXPECT_EQ(defs[2].width, 640);
    EXPECT_EQ(defs[3].kind, 4);
    EXPECT_EQ(defs[3].vertex, "buffer_copy.vert");
    EXPECT_EQ(defs[3].fragment, "buffer_copy.frag");
}

}  // namespace
