#include "tests/fuzz/fuzz_seeds.h"

#include <cstdio>
#include <cstring>

#include "framework/ko_chunk.h"
#include "tools/dds_writer.h"
#include "tools/koca_writer.h"
#include "tools/nl_chunk_writer.h"

namespace {

std::vector<uint8_t> Chunk(const char* tag4, const char* text) {
    return ToolMakeChunk(tag4, text, static_cast<uint32_t>(std::strlen(text)));
}

bool Archive(KoChunkArchiveWriter& writer, const char* name, std::vector<FuzzSeed>* seeds) {
    FuzzSeed seed{name, {}};
    if (!ToolBuildArchive(writer, &seed.bytes)) return false;
    seeds->push_back(std::move(seed));
    return true;
}

bool ChunkArchiveSeeds(std::vector<FuzzSeed>* seeds) {
    // Two lists with an empty entry, an empty list between them.
    KoChunkArchiveWriter lists;
    lists.AddChunk(Chunk("TEXA", "first chunk").data(), 0);
    lists.AddChunk(nullptr, 0);
    lists.AddChunk(Chunk("MDLA", "model").data(), 0);
    lists.AddChunk(Chunk("SNDA", "tone").data(), 2);
    if (!Archive(lists, "lists.koca", seeds)) return false;

    // User header data, alignment 16, seven entries in one list.
    KoChunkArchiveWriter aligned;
    const uint32_t header[2] = {0x12345678u, 2};
    aligned.SetHeaderData(header, sizeof header);
    aligned.SetAlignment(16);
    for (const char* tag : {"AAAA", "BBBB", "CCCC", "DDDD", "EEEE", "FFFF", "GGGG"}) {
        aligned.AddChunk(Chunk(tag, tag).data(), 0);
    }
    if (!Archive(aligned, "aligned.koca", seeds)) return false;

    // An archive holding another archive (as a chunk, without its end chunk).
    KoChunkArchiveWriter inner;
    inner.AddChunk(Chunk("LEAF", "inside").data(), 0);
    inner.AddChunk(nullptr, 1);
    std::vector<uint8_t> innerBytes;
    if (!ToolBuildArchive(inner, &innerBytes)) return false;
    KoChunkArchiveWriter outer;
    outer.AddChunk(Chunk("HEAD", "before").data(), 0);
    outer.AddChunk(innerBytes.data(), 0);
    outer.AddChunk(innerBytes.data(), 1);
    if (!Archive(outer, "nested.koca", seeds)) return false;

    // The smallest: one list with one empty entry.
    KoChunkArchiveWriter empty;
    empty.AddChunk(nullptr, 0);
    return Archive(empty, "empty.koca", seeds);
}

// An offset-list input: the list, then the block it belongs to.
bool OffsetListSeed(const char* name, size_t blockSize, std::initializer_list<uint32_t> positions,
                    std::vector<FuzzSeed>* seeds) {
    std::vector<uint8_t> block(blockSize, 0);
    KoOffsetListBuilder builder(block.data());
    uint32_t target = 0;
    for (uint32_t position : positions) {
        // Each pointer field holds an offset into the block.
        KoChunkStore32(block.data() + position, target);
        target = (target + 12) % static_cast<uint32_t>(blockSize);
        if (builder.Add(block.data() + position) != 1) return false;
    }
    FuzzSeed seed{name, {}};
    if (!ToolBuildOffsetList(builder, &seed.bytes)) return false;
    seed.bytes.insert(seed.bytes.end(), block.begin(), block.end());
    seeds->push_back(std::move(seed));
    return true;
}

bool OffsetListSeeds(std::vector<FuzzSeed>* seeds) {
    return OffsetListSeed("small.pol", 64, {0, 8, 20, 60}, seeds) &&
           OffsetListSeed("widths.pol", 70004, {8, 300, 70000}, seeds);
}

bool PropertyTreeSeeds(std::vector<FuzzSeed>* seeds) {
    const char* texts[][2] = {
        {"symbol.txt", "SYM ( A = 1, B = \"x\" ) { CHILD }\n"},
        {"values.txt", "LIST { 1 -2 +3 4.5 -0.25 \"text\" NAME }\n"},
        {"pad.txt",
         "PAD_ASSIGN {\n"
         "  ASSIGN_PORT_A {\n"
         "    KO_PAD_UP ( KIND = \"Axe\" ) { 1, \"<\", -100 },\n"
         "    KO_PAD_A ( KIND = \"Btn\" ) { 0 },\n"
         "  },\n"
         "},\n"},
        {"board.txt",
         "BOARD ( SYSTEM_ROOT = \"/\", DISPLAY_TAKEOVER = 0 ),\nINPUT { KEYS ( START = \"Return\" ), },\n"},
        {"nested.txt", "A { B { C { D ( X = 1.0 ) } } E }\n"},
    };
    for (const auto& text : texts) {
        seeds->push_back({text[0], std::vector<uint8_t>(text[1], text[1] + std::strlen(text[1]))});
    }
    return true;
}

// NL files: a model with pointers and morph targets, a motion, a camera
// motion whose camera points at its block, a light, and the empty file.
bool NlChunkSeeds(std::vector<FuzzSeed>* seeds) {
    auto payload = [](uint32_t first, uint32_t size) {
        std::vector<uint8_t> bytes(size, 0);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(first >> (8 * i));
        return bytes;
    };
    NlChunkWriter model;
    model.AddChunk("NLTL", payload(2, 12));
    model.AddChunk("NLOB", payload(1, 48));
    model.AddChunk("NLMT", payload(1, 16));
    if (!model.AddPointer(1, 4, 0, 4) || !model.AddPointer(1, 8, 1, 32) || !model.AddPointer(2, 4, 1, 0)) return false;
    seeds->push_back({"model.nl", model.Build()});

    NlChunkWriter motion;
    motion.AddChunk("NLMO", payload(0, 24));
    if (!motion.AddPointer(0, 12, 0, 16)) return false;
    seeds->push_back({"motion.nl", motion.Build()});

    NlChunkWriter camera;
    camera.AddChunk("NLCA", payload(255, 40));
    camera.AddChunk("NLMC", payload(0, 16));
    if (!camera.AddPointer(0, 4, 0, 8)) return false;
    seeds->push_back({"camera.nl", camera.Build()});

    NlChunkWriter light;
    light.AddChunk("NLML", payload(0, 16));
    light.AddChunk("NLLI", payload(2, 24));
    if (!light.AddPointer(1, 4, 1, 8)) return false;
    light.SetChunkCount(2);
    seeds->push_back({"light.nl", light.Build()});

    NlChunkWriter empty;
    seeds->push_back({"empty.nl", empty.Build()});
    return true;
}

}  // namespace

std::vector<uint8_t> SeedDds(ToolDdsFormat format, int32_t size, int32_t mips) {
    ToolDdsDesc desc;
    desc.format = format;
    desc.width = desc.height = size;
    desc.mipCount = mips;
    return ToolWriteDds(desc, {ToolCheckerImage(size, 4, 0xFFFF0000, 0x800000FF)});
}

bool TextureContainerSeeds(std::vector<FuzzSeed>* seeds) {
    const auto argb = SeedDds(ToolDdsFormat::ARGB8888, 8, 1);
    const auto dxt1 = SeedDds(ToolDdsFormat::DXT1, 16, 5);
    const auto dxt5 = SeedDds(ToolDdsFormat::DXT5, 8, 2);
    ToolDdsDesc cube;
    cube.format = ToolDdsFormat::RGB565;
    cube.width = cube.height = 4;
    cube.cube = true;
    const auto cubeDds =
        ToolWriteDds(cube, std::vector<std::vector<uint32_t>>(6, std::vector<uint32_t>(16, 0xFF00FF00)));
    ToolDdsDesc volume;
    volume.format = ToolDdsFormat::L8;
    volume.width = volume.height = 4;
    volume.depth = 2;
    volume.volume = true;
    volume.mipCount = 2;
    const auto volumeDds =
        ToolWriteDds(volume, std::vector<std::vector<uint32_t>>(2, std::vector<uint32_t>(16, 0xFF808080)));
    seeds->push_back({"argb.dds", argb});
    seeds->push_back({"dxt1_mips.dds", dxt1});
    seeds->push_back({"cube.dds", cubeDds});
    seeds->push_back({"volume.dds", volumeDds});
    seeds->push_back({"gbix_pvrt.bin", ToolJoinChunks({ToolGbixChunk(5), ToolPvrtChunk(dxt5)})});
    seeds->push_back({"ddm3.bin", ToolJoinChunks({ToolTextureHeaderChunk("DDM ", 3), ToolDsfnChunk("tex"),
                                                  ToolDsckChunk(argb), ToolDsckChunk(dxt1), ToolPvrtChunk(cubeDds)})});
    seeds->push_back({"pvmh2.bin", ToolJoinChunks({ToolTextureHeaderChunk("PVMH", 2), ToolGbixChunk(1),
                                                   ToolPvrtChunk(volumeDds), ToolPvrtChunk(dxt5)})});
    seeds->push_back({"table.httb", ToolTextureTable({0, 5, 0x01020003})});
    for (const FuzzSeed& seed : *seeds) {
        if (seed.bytes.empty()) return false;
    }
    return true;
}

bool FuzzMakeSeeds(const std::string& target, std::vector<FuzzSeed>* seeds) {
    seeds->clear();
    bool made = false;
    if (target == "chunk_archive_fuzz") {
        made = ChunkArchiveSeeds(seeds);
    } else if (target == "offset_list_fuzz") {
        made = OffsetListSeeds(seeds);
    } else if (target == "property_tree_fuzz") {
        made = PropertyTreeSeeds(seeds);
    } else if (target == "nl_chunk_fuzz") {
        made = NlChunkSeeds(seeds);
    } else if (target == "texture_container_fuzz") {
        made = TextureContainerSeeds(seeds);
    } else {
        std::fprintf(stderr, "make_seeds: no seeds for target %s\n", target.c_str());
        return false;
    }
    if (!made) std::fprintf(stderr, "make_seeds: cannot make the seeds of %s\n", target.c_str());
    return made;
}
