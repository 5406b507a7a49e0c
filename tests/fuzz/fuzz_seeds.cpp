/*
 * Makes the starting inputs of the fuzz targets. FuzzMakeSeeds empties the caller's list, picks
 * one builder by the target's name and lets it append named byte strings, mostly composed with the
 * tool writers: well-formed files first of all, then damaged or extreme ones. When the builder
 * succeeds, KeptSeeds adds the files stored on disk for that target. A false from either step
 * fails the whole call and may leave part of the list filled. Each builder has to lay its bytes
 * out exactly as its target reads them, so the two must be changed together.
 */
#include "tests/fuzz/fuzz_seeds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/ko_chunk.h"
#include "tools/bank_writer.h"
#include "tools/chunk_file_writer.h"
#include "tools/install_volume_writer.h"
#include "tests/fuzz/os_fixture_input.h"
#include "tools/gamepad_def_writer.h"
#include "tools/os_fixture_writer.h"
#include "tools/coll_mesh_writer.h"
#include "tools/area_blob_writer.h"
#include "tools/csd_writer.h"
#include "tools/zp_hit_shape_writer.h"
#include "tools/layout_writer.h"
#include "tools/scne_writer.h"
#include "tools/buffer_ini_writer.h"
#include "tools/dds_writer.h"
#include "tools/effect_module_writer.h"
#include "tools/effect_place_writer.h"
#include "tools/effect_transform_writer.h"
#include "tools/effect_writer.h"
#include "tools/koca_writer.h"
#include "tools/movie_writer.h"
#include "tools/mxe_writer.h"
#include "game/stage/entity_factory.h"
#include "tools/link_packet_writer.h"
#include "tools/shared_record_writer.h"
#include "tools/nl_camera_light_writer.h"
#include "tools/sample_banks.h"
#include "tools/sample_hud_banks.h"
#include "tools/nl_chunk_writer.h"
#include "tools/sound_writers.h"
#include "tools/xgld_model_writer.h"
#include "tools/xgld_morph_writer.h"
#include "tools/xgld_sample_model.h"
#include "tools/tga_writer.h"
#include "tools/ranking_block_writer.h"
#include "game/app_launch.h"
#include "platform/joystick.h"
#include "game/machine/backup_mgr.h"
#include "game/net/net_packet.h"
#include "graphics/xgld_light.h"

namespace {

// Makes a chunk whose payload is the text without its terminating zero, because the length comes
// from strlen. "model" gives a payload of 5 bytes. A text with a zero byte inside would be cut
// there.
std::vector<uint8_t> Chunk(const char* tag4, const char* text) {
    return ToolMakeChunk(tag4, text, static_cast<uint32_t>(std::strlen(text)));
}

// Builds the archive straight into the new seed and appends it only on success, so a failed build
// leaves the list as it was. The caller passes the false on, which ends the target's seed making.
bool Archive(KoChunkArchiveWriter& writer, const char* name, std::vector<FuzzSeed>* seeds) {
    FuzzSeed seed{name, {}};
    if (!ToolBuildArchive(writer, &seed.bytes)) return false;
    seeds->push_back(std::move(seed));
    return true;
}

bool ChunkArchiveSeeds(std::vector<FuzzSeed>* seeds) {
    // Two lists with an empty entry, an empty list between them.
    KoChunkArchiveWriter lists;
    // The chunk is a temporary vector that dies at the end of this statement, while the archive is
    // built later. This works only because AddChunk is done with the bytes when it returns; a
    // writer that kept the pointer would read freed memory.
    lists.AddChunk(Chunk("TEXA", "first chunk").data(), 0);
    lists.AddChunk(nullptr, 0);
    lists.AddChunk(Chunk("MDLA", "model").data(), 0);
    // The second argument is the list number. Jumping from list 0 to list 2 is what leaves list 1
    // without entries.
    lists.AddChunk(Chunk("SNDA", "tone").data(), 2);
    if (!Archive(lists, "lists.koca", seeds)) return false;

    // User header data, alignment 16, seven entries in one list.
    KoChunkArchiveWriter aligned;
    // Eight bytes of user data that the archive must carry in front of its chunks. They change
    // where the first chunk lies, which is worth testing together with an alignment other than the
    // default.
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
    // AddChunk receives a pointer and no length, so the extent of the inner archive can come only
    // from the size in its own leading chunk. The same bytes go into both lists, which gives two
    // equal nested archives.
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
    // Builds the block, then the list of the places in it that hold pointers. Each position must
    // leave room for four bytes: 60 is the last that fits a block of 64, and 70000 the last for
    // one of 70004. Nothing here checks that.
    std::vector<uint8_t> block(blockSize, 0);
    KoOffsetListBuilder builder(block.data());
    uint32_t target = 0;
    for (uint32_t position : positions) {
        // Each pointer field holds an offset into the block.
        KoChunkStore32(block.data() + position, target);
        // The stored offsets go up by 12 and wrap at the block's end, so each target lies inside
        // the block. For "small.pol" the positions 0, 8, 20 and 60 get the offsets 0, 12, 24 and
        // 36.
        target = (target + 12) % static_cast<uint32_t>(blockSize);
        // The builder is given the address inside the block, not the offset, so it must have been
        // made with the same block's start. Any answer but 1 gives the seed up.
        if (builder.Add(block.data() + position) != 1) return false;
    }
    FuzzSeed seed{name, {}};
    if (!ToolBuildOffsetList(builder, &seed.bytes)) return false;
    // The list goes first and the block directly behind it, with no length between them, so the
    // reader has to find the list's end from the list itself.
    seed.bytes.insert(seed.bytes.end(), block.begin(), block.end());
    seeds->push_back(std::move(seed));
    return true;
}

bool OffsetListSeeds(std::vector<FuzzSeed>* seeds) {
    // The second set has gaps of 8, 292 and 69700 between its positions. One fits in 8 bits, one
    // needs 16 and one needs more than 16, so differences of several widths occur in one list.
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
    // The bytes stop at strlen, so the texts carry no terminating zero. The target has to respect
    // the length it is given and cannot lean on a zero at the end.
    for (const auto& text : texts) {
        seeds->push_back({text[0], std::vector<uint8_t>(text[1], text[1] + std::strlen(text[1]))});
    }
    return true;
}

// NL files: a model with pointers and morph targets, a motion, a camera
// motion whose camera points at its block, a light, and the empty file.
bool NlChunkSeeds(std::vector<FuzzSeed>* seeds) {
    // A payload of zeros with `first` in its leading four bytes, low byte first: 255 becomes FF 00
    // 00 00. The size must be at least 4, because those bytes are written without a check.
    auto payload = [](uint32_t first, uint32_t size) {
        std::vector<uint8_t> bytes(size, 0);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(first >> (8 * i));
        return bytes;
    };
    // Pointers name chunks by the order in which they were added, here 0 for NLTL, 1 for NLOB and
    // 2 for NLMT. Adding a chunk in front of these would silently move all three pointers to other
    // chunks.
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
    // Source and target lie in the same chunk: the word at 4 of the 40-byte payload is made to
    // point at its byte 8.
    if (!camera.AddPointer(0, 4, 0, 8)) return false;
    seeds->push_back({"camera.nl", camera.Build()});

    NlChunkWriter light;
    light.AddChunk("NLML", payload(0, 16));
    light.AddChunk("NLLI", payload(2, 24));
    if (!light.AddPointer(1, 4, 1, 8)) return false;
    // The chunk count is stated here and equals the two chunks added above; the other files of
    // this function leave it to the writer. It has to follow if a chunk is added.
    light.SetChunkCount(2);
    seeds->push_back({"light.nl", light.Build()});

    NlChunkWriter empty;
    seeds->push_back({"empty.nl", empty.Build()});
    return true;
}

// A datagram script record: {op, u16 length, bytes}.
void LinkOp(std::vector<uint8_t>* script, uint8_t op, const std::vector<uint8_t>& bytes = {}) {
    // Appends one record. The length is written low byte first in 16 bits, so 1200 bytes are
    // announced as B0 04. Bytes must stay below 65536, or the length would wrap while all of them
    // are still appended and the reader would take the rest for records.
    script->push_back(op);
    script->push_back(static_cast<uint8_t>(bytes.size()));
    script->push_back(static_cast<uint8_t>(bytes.size() >> 8));
    script->insert(script->end(), bytes.begin(), bytes.end());
}

bool LinkDatagramSeeds(std::vector<FuzzSeed>* seeds) {
    // Every type once, each at its size, numbered in order.
    std::vector<uint8_t> everyType;
    // One sequence object numbers all the datagrams of this script, so the order of the Next calls
    // is the order of the numbers. A fresh object for each packet would lose that.
    ToolLinkSequence sequence;
    for (int32_t type = 0; type < NET_PACKET_TYPE_COUNT; ++type) {
        // Op 0 is the record that carries a datagram. The other ops used in these scripts, 1 to 5,
        // are written without bytes, so their length is 0.
        LinkOp(&everyType, 0, sequence.Next(ToolLinkPacket(type)));
        LinkOp(&everyType, 1);
    }
    seeds->push_back({"every_type.bin", everyType});

    // A whole negotiation into lock-step, as the other cabinet plays it.
    std::vector<uint8_t> negotiation;
    // The whole exchange shares one numbering, from the mode reply to the packet that leaves
    // lock-step. Packets taken out of the middle leave no gap, because numbers are given as the
    // script is written.
    ToolLinkSequence peer(100);
    LinkOp(&negotiation, 2);
    LinkOp(&negotiation, 1);
    LinkOp(&negotiation, 0, peer.Next(ToolLinkIntPacket(NET_PACKET_MODE_REPLY, 1)));
    // Replies 0 to 100 follow each other, each after an op 1, so the exchange goes through 101
    // rounds before the assignment comes.
    for (int i = 0; i < 101; ++i) {
        LinkOp(&negotiation, 1);
        LinkOp(&negotiation, 0, peer.Next(ToolLinkPongPacket(i, 1)));
    }
    // The same seven bytes are sent three times, each after an op 1, so a receiver also meets an
    // assignment that it already has.
    const uint8_t assign[7] = {2, 2, 2, 2, 3, 1, 0};
    for (int i = 0; i < 3; ++i) {
        LinkOp(&negotiation, 1);
        LinkOp(&negotiation, 0, peer.Next(ToolLinkAssignPacket(assign)));
    }
    LinkOp(&negotiation, 3);
    LinkOp(&negotiation, 0, peer.Next(ToolLinkPacket(NET_PACKET_IN_SYNCH_WAIT)));
    LinkOp(&negotiation, 1);
    SNetInput input{};
    input.frameStep = 1.5f;
    const uint8_t extra[16] = {1, 2, 3};
    // Frames 1 to 3 each bring the input, the extra bytes and the frame number in that order, and
    // then one op 1. Only the first three extra bytes are set; the other thirteen are zero.
    for (int frame = 1; frame < 4; ++frame) {
        LinkOp(&negotiation, 0, peer.Next(ToolLinkInputPacket(frame, input)));
        LinkOp(&negotiation, 0, peer.Next(ToolLinkExtraPacket(frame, extra)));
        LinkOp(&negotiation, 0, peer.Next(ToolLinkIntPacket(NET_PACKET_FRAME, frame)));
        LinkOp(&negotiation, 1);
    }
    LinkOp(&negotiation, 0, peer.Next(ToolLinkPacket(NET_PACKET_LEFT_SYNCH)));
    LinkOp(&negotiation, 4);
    LinkOp(&negotiation, 5);
    seeds->push_back({"negotiation.bin", negotiation});

    // Short, long and mis-sized reads, a gap and a restart.
    std::vector<uint8_t> faults;
    const std::vector<uint8_t> frame5 = ToolLinkDatagram(0, ToolLinkIntPacket(NET_PACKET_FRAME, 7));
    // Keeps the first nine bytes of a complete datagram, so what arrives ends before the datagram
    // does.
    LinkOp(&faults, 0, std::vector<uint8_t>(frame5.begin(), frame5.begin() + 9));
    std::vector<uint8_t> longer = ToolLinkDatagram(1, ToolLinkPacket(NET_PACKET_KEEP_ALIVE));
    // The datagram is stretched to 40 bytes with zeros while its header stays as it was written,
    // so more arrives than the header accounts for.
    longer.resize(40);
    LinkOp(&faults, 0, longer);
    // Here the header is wrong instead: the size 40 is written into it while the bytes stay those
    // of a keep-alive packet. It is the opposite case of the datagram above.
    LinkOp(&faults, 0, ToolLinkDatagram(5, ToolLinkPacket(NET_PACKET_KEEP_ALIVE), 40));
    LinkOp(&faults, 0, ToolLinkDatagram(9, ToolLinkPacket(NET_PACKET_KEEP_ALIVE)));
    LinkOp(&faults, 0, ToolLinkDatagram(77, ToolLinkPacket(NET_PACKET_DISCONNECT)));
    // 1200 equal bytes with no real header, so every field that a reader takes from them has the
    // pattern 0x5A.
    LinkOp(&faults, 0, std::vector<uint8_t>(1200, 0x5A));
    seeds->push_back({"faults.bin", faults});
    return true;
}

std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Joins datagrams without any separator, so a reader can find where one ends only from its header.
// The second file repeats the first good datagram and follows it with one whose header states a
// size of 4000, far more than the bytes that are left.
bool LinkStreamSeeds(std::vector<FuzzSeed>* seeds) {
    ToolLinkSequence sequence;
    std::vector<std::vector<uint8_t>> datagrams;
    for (int32_t type : {15, 1, 19, 6, 12}) datagrams.push_back(sequence.Next(ToolLinkPacket(type)));
    seeds->push_back({"stream.bin", Concat(datagrams)});
    seeds->push_back({"bad_size.bin", Concat({datagrams[0], ToolLinkDatagram(5, ToolLinkPacket(15), 4000)})});
    return true;
}

// Makes the text form of the datagrams. The second file sets a damaged scrap between two good
// texts, so the reader has to refuse it and still find its place for the datagram behind it.
bool LinkSerialSeeds(std::vector<FuzzSeed>* seeds) {
    ToolLinkSequence sequence;
    std::vector<std::vector<uint8_t>> datagrams;
    for (int32_t type : {15, 5, 1, 6}) datagrams.push_back(sequence.Next(ToolLinkPacket(type)));
    const std::string batch = ToolLinkSerialText(datagrams);
    seeds->push_back({"batch.txt", std::vector<uint8_t>(batch.begin(), batch.end())});
    const std::string lines = ToolLinkSerialText({datagrams[0]}) + "0b/zz/\n/" + ToolLinkSerialText({datagrams[1]});
    seeds->push_back({"mixed.txt", std::vector<uint8_t>(lines.begin(), lines.end())});
    return true;
}

// Fills a channel that is active from the start to frame 30 and has its last key there too. The
// caller's key bytes must therefore end at time 30, and `count` must match them: it is not worked
// out from the bytes or compared with them.
NlChannelSpec Channel(uint32_t kind, uint32_t mode, uint32_t count, std::vector<uint8_t> keys) {
    NlChannelSpec channel;
    channel.kind = kind;
    channel.mode = mode;
    channel.activeLast = 30.0f;
    channel.keyLast = 30.0f;
    channel.keyCount = count;
    channel.keys = std::move(keys);
    return channel;
}

// Cameras of every code with motions over every channel group, and lights
// of every kind with motions over their fields.
bool CameraLightSeeds(std::vector<FuzzSeed>* seeds) {
    constexpr uint32_t kLinearClamp = 0x20002, kConstantRepeat = 0x40004, kHermite = 0x20020;
    // Each key starts with its time, 0 or 30, followed by its values. A float key is two words, a
    // vector or Hermite key four, so floats2 is 16 bytes while vec2 and hermite2 are 32.
    const std::vector<uint8_t> floats2 = NlWords().F(0).F(1).F(30).F(2).Bytes();
    const std::vector<uint8_t> vec2 = NlWords().F(0).F(1).F(2).F(3).F(30).F(4).F(5).F(6).Bytes();
    const std::vector<uint8_t> ints2 = NlWords().F(0).I(100).F(30).I(8000).Bytes();
    // These are the keys of ints2 packed into halves, the time low and the value high. 0x00640000
    // is time 0 with value 100, and 0x1F40001E is time 30 with value 8000.
    const std::vector<uint8_t> shorts2 = NlWords().U(0x00640000).U(0x1F40001E).Bytes();
    const std::vector<uint8_t> hermite2 = NlWords().F(0).F(1).F(0).F(1).F(30).F(2).F(1).F(0).Bytes();
    // Every camera below gets this whole list, whatever its code. Some kinds overlap: 0x200 is one
    // of the bits of 0x700, so two channels drive the same value and the later one meets what the
    // earlier one left.
    const std::vector<NlChannelSpec> cameraChannels = {
        Channel(0x700, kLinearClamp, 2, vec2),
        Channel(0x200, kHermite, 2, hermite2),
        Channel(0x3800 | 0x8, kLinearClamp, 2, NlWords().F(0).I(1).I(2).I(3).F(30).I(4).I(5).I(6).Bytes()),
        Channel(0x1C0000, kConstantRepeat, 2, vec2),
        Channel(0x10000008, kLinearClamp, 2, ints2),
        Channel(0x200010, kLinearClamp, 2, shorts2),
        Channel(0x1C00000, kLinearClamp, 2, vec2),
        Channel(0x4000000, kLinearClamp, 2, floats2),
        Channel(0x20000000, kLinearClamp, 2, floats2),
        Channel(0x40000000, kHermite, 2, hermite2),
        Channel(0x80000000, kConstantRepeat, 2, floats2),
    };
    const struct {
        uint32_t code;
        std::vector<uint8_t> tail;
    } cameras[] = {
        {255, NlWords().F(0).F(0).F(0).I(0x800).Bytes()},
        {383, NlWords().F(0).F(0).F(0).F(0).F(1).F(0).Bytes()},
        {639, NlWords().F(0).F(0).F(0).F(0).F(10).F(5).Bytes()},
        {3135, NlWords().I(1).I(0x400).I(-0x800).I(0x100).Bytes()},
    };
    for (const auto& camera : cameras) {
        // The first eight words are common to all the cameras, and the tail supplies the words
        // that depend on the code. Codes 255 and 3135 come to 12 words, 383 and 639 to 14.
        std::vector<uint8_t> params = NlWords().U(0).I(8191).F(1.333f).F(1).F(1000).F(0).F(2).F(10).Bytes();
        params.insert(params.end(), camera.tail.begin(), camera.tail.end());
        NlChunkWriter writer;
        // A negative chunk number means that the camera was refused. Returning false then turns a
        // parameter block of the wrong form into a failed seed run instead of a file without its
        // camera.
        if (NlAddCamera(&writer, camera.code, params) < 0) return false;
        NlAddMotion(&writer, "NLMC", kLinearClamp, 0.0f, 30.0f, cameraChannels);
        seeds->push_back({"camera" + std::to_string(camera.code) + ".nl", writer.Build()});
    }

    // Angles whose opposite is no 32-bit number: a rotation camera and a
    // roll camera at INT32_MIN, unanimated.
    for (uint32_t code : {3135u, 255u}) {
        std::vector<uint8_t> params = NlWords().U(0).I(8191).F(1.333f).F(1).F(1000).F(0).F(2).F(10).Bytes();
        const std::vector<uint8_t> tail = code == 3135u ? NlWords().I(1).I(INT32_MIN).I(INT32_MIN).I(INT32_MIN).Bytes()
                                                        : NlWords().F(0).F(0).F(0).I(INT32_MIN).Bytes();
        params.insert(params.end(), tail.begin(), tail.end());
        NlChunkWriter writer;
        if (NlAddCamera(&writer, code, params) < 0) return false;
        // With an empty channel list there are no keys to replace the extreme angles, so they
        // reach the camera code as they are stored.
        NlAddMotion(&writer, "NLMC", kLinearClamp, 0.0f, 30.0f, {});
        seeds->push_back({"camera" + std::to_string(code) + "_int32_min.nl", writer.Build()});
    }
    // A camera chunk whose payload offset names an odd address inside it.
    {
        const std::vector<uint8_t> params =
            NlWords().U(0).I(8191).F(1.333f).F(1).F(1000).F(0).F(2).F(10).F(0).F(0).F(0).I(0x800).Bytes();
        NlChunkWriter writer;
        const int chunk = NlAddCamera(&writer, 255, params);
        if (chunk < 0) return false;
        // The file is finished first and then changed by hand. The offset word 8 bytes into the
        // chunk is read, raised by one and written back, so 16 would become 17 and every field
        // behind it would lie at an odd address.
        std::vector<uint8_t> bytes = writer.Build();
        uint8_t* offset = bytes.data() + writer.ChunkOffset(chunk) + 8;
        KoChunkStore32(offset, KoChunkLoad32(offset) + 1);
        seeds->push_back({"camera_misaligned.nl", bytes});
    }

    const std::vector<NlChannelSpec> lightChannels = {
        Channel(0xE00000, kLinearClamp, 2, vec2),
        Channel(0x400000, kHermite, 2, hermite2),
        Channel(0x2000000, kLinearClamp, 2, floats2),
        Channel(0x700, kLinearClamp, 2, vec2),
        Channel(0x4000000, kLinearClamp, 2, floats2),
        Channel(0x8000000, kConstantRepeat, 2, floats2),
        Channel(0x1C0000, kLinearClamp, 2, vec2),
        Channel(0x10000008, kLinearClamp, 2, ints2),
        Channel(0x20000010, kLinearClamp, 2, shorts2),
        Channel(0x3800 | 0x10, kLinearClamp, 2,
                NlWords().U(0x00020001).U(0x00000003).U(0x0005001E).U(0x00000006).Bytes()),
        Channel(0x40000000, kLinearClamp, 2, floats2),
        Channel(0x80000000, kHermite, 2, hermite2),
    };
    for (uint32_t kind : {1u, 2u, 4u, 8u, 16u, 32u, 0x10000u}) {
        // The size comes from the engine's own table for the light kind, so the block always has
        // the length that the reader expects for it.
        std::vector<uint8_t> params(xggldLightDataSize(kind), 0);
        const std::vector<uint8_t> head = NlWords().U(kind).F(1).F(0.5f).F(0.25f).F(1).F(1).F(0).F(5).F(0).Bytes();
        // Nine words, 36 bytes, are copied over the zeros without a check, so each kind in the
        // list must have at least that many bytes. The kind appears twice, in this first word and
        // in the NlAddLight call, and the two must agree.
        std::memcpy(params.data(), head.data(), head.size());
        NlChunkWriter writer;
        if (NlAddLight(&writer, kind, params) < 0) return false;
        NlAddMotion(&writer, "NLML", kLinearClamp | 0x4, 0.0f, 30.0f, lightChannels);
        seeds->push_back({"light" + std::to_string(kind) + ".nl", writer.Build()});
    }
    return true;
}

// Small movies of the movie writer: with and without sound and frame count,
// and one cut short.
bool MovieSeeds(std::vector<FuzzSeed>* seeds, bool headerBlocks) {
    struct Kind {
        const char* name;
        bool audio, count;
        int32_t frames;
    };
    for (const Kind& k :
         {Kind{"av.sfd", true, true, 6}, Kind{"video.sfd", false, true, 4}, Kind{"nocount.sfd", true, false, 3}}) {
        ToolMovieOptions o;
        o.width = 48;
        o.height = 32;
        o.frames = k.frames;
        o.audio = k.audio;
        o.audioRate = 32000;
        o.audioChannels = 1;
        o.frameCount = k.count;
        std::vector<uint8_t> movie;
        if (!ToolWriteMovie(o, &movie)) return false;
        // Resizing works both ways: a longer movie is cut, a shorter one is filled up with zeros.
        // Both leave an input of one fixed length.
        if (headerBlocks) movie.resize(20480, 0);  // the analysis block
        seeds->push_back({k.name, movie});
        // Of the three kinds only "av.sfd" has both sound and a frame count, so the halved file is
        // made once and not for each movie.
        if (!headerBlocks && k.audio && k.count) {
            seeds->push_back({"cut.sfd", std::vector<uint8_t>(movie.begin(), movie.begin() + movie.size() / 2)});
        }
    }
    return true;
}

}  // namespace

// Model data: the sample figure and a small one with every material and
// list form the writer makes, each with its motion in the same file.
bool ModelDataSeeds(std::vector<FuzzSeed>* seeds) {
    auto both = [](const XggldModelWriter& model, const XggldMotionWriter& motion) {
        NlChunkWriter writer;
        model.Build().AddTo(&writer, "NLOB");
        motion.Build().AddTo(&writer, "NLMO");
        return writer.Build();
    };
    seeds->push_back({"figure.nl", both(XggldMakeBoxFigure(), XggldMakeBoxFigureMotion())});
    seeds->push_back({"figure6.nl", both(XggldMakeBoxFigure(6), XggldMakeBoxFigureMotion(6))});

    XggldModelWriter model;
    XggldColorRecord color{};
    // AddColor and AddBlend return the record's number, and materials refer to records by it. The
    // records must therefore be added before the materials that use them.
    const int c = model.AddColor(color);
    const int b = model.AddBlend(XggldBlendRecord{});
    XggldModelWriter::FixedStage fixed;
    fixed.hasCombine = fixed.hasBorder = fixed.hasFilter = fixed.hasLod = true;
    model.AddFixedMaterial(0x10, 0, c, c, b, {fixed});
    XggldModelWriter::ShaderStage shader;
    shader.hasFilter = shader.hasLod = true;
    model.AddShaderMaterial(0, 0, c, b, 2, {shader}, true, 7);
    // Three vertices of 16 bytes each. Within one, the first element starts at byte 0, the single
    // byte of the second is at 12 and the two of the third are at 13 and 14, so 15 bytes are used
    // and one is padding.
    std::vector<uint8_t> data(3 * 16, 0);
    model.AddVertexList(0x7, 3, {{0x1, 3, 0x1406, 16, {0}}, {0x2, 1, 0x1401, 16, {12}}, {0x4, 2, 0x1401, 16, {13}}},
                        data, {0, 1});
    model.AddIndexList(5, {{0, 1, 2}, {2, 1}});
    const float t[3] = {0, 1, 0};
    // Each node names its parent by number: -1 for the root, then 0, then 1, which makes a
    // straight line of three. A parent has to be added before its child for these numbers to hold.
    model.AddNode(XggldModelWriter::MakeNode(0, -1, t, nullptr, nullptr, 0));
    model.AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_CHAIN1_ROOT, 0, t, nullptr, nullptr, 1));
    model.AddNode(XggldModelWriter::MakeNode(XGGLD_NODE_CHAIN_END, 1, t, nullptr, nullptr));
    // Links are made once from the finished node list, so a node added after this call would not
    // be part of them.
    model.LinkNodes();
    model.AddMeshSet(0x201, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)}, {1, 2});
    model.AddMeshSet(0x104, {XggldModelWriter::MakeMesh(2, 1, 1, 0, 0)});
    XggldMotionWriter motion;
    motion.SetRange(0, 10);
    // As four-component vectors the two rotation keys are at right angles: their dot product is 0.
    // That is the border case when an interpolation has to choose the shorter way round.
    motion.AddChannel<XggldKeyQ>(XGGLD_CH_QUATERNION, XGGLD_PLAY_REPEAT | XGGLD_INTERP_SLERP, 1, 0, 10, 0, 10,
                                 {{0, 0, 0, 0, 1}, {10, 0, 1, 0, 0}});
    motion.AddChannel<XggldKeyF3>(XGGLD_CH_TRANSLATE, XGGLD_PLAY_CLAMP | XGGLD_INTERP_LINEAR, 2, 0, 10, 0, 10,
                                  {{0, 1, 1, 0}, {10, 2, 0, 0}});
    seeds->push_back({"forms.nl", both(model, motion)});
    return true;
}

// Model objects: the sample figure with a texture list and morph targets,
// without either, with a count no list can have, and a file without model.
bool ModelObjectSeeds(std::vector<FuzzSeed>* seeds) {
    seeds->push_back({"figure.nl", XggldWriteModelFileEx(XggldMakeBoxFigure(), 4, true)});
    seeds->push_back({"bare.nl", XggldWriteModelFile(XggldMakeBoxFigure(5))});
    // 0x7FFFFFFF is the largest signed 32-bit count. With any entry larger than one byte the
    // list's size no longer fits 31 bits, so a reader must compare the count with the chunk before
    // it multiplies.
    seeds->push_back({"count.nl", XggldWriteModelFileEx(XggldMakeBoxFigure(), 0x7FFFFFFF, false)});
    NlChunkWriter writer;
    NlAddTextureListChunk(&writer, 3);
    NlAddMorphTargetChunk(&writer);
    seeds->push_back({"nomodel.nl", writer.Build()});
    return true;
}

namespace {

// Makes a short tone at 48000 samples a second; `frames` is its length, so 96 frames last 2 ms.
// The short lengths keep the seeds small.
std::vector<uint8_t> SmallAdx(uint32_t frames, int32_t channels) {
    std::vector<uint8_t> adx;
    ToolWriteAdx(ToolMakeTone(700.0, 0.5, frames, channels, 48000), channels, 48000, &adx);
    return adx;
}

// A stream whose header's sample count (big-endian at 12) is 0.
std::vector<uint8_t> SilentAdx() {
    std::vector<uint8_t> adx = SmallAdx(32, 1);
    // Only the header's count is cleared, and the encoded sound stays in place. For 32 samples the
    // four bytes were 00 00 00 20, so in effect just the last one changes, but the header now
    // denies the data behind it.
    for (int i = 12; i < 16; ++i) adx[i] = 0;
    return adx;
}

// Archives of two, one and no files.
bool AfsSeeds(std::vector<FuzzSeed>* seeds) {
    // The second set's file is ten bytes of value 1 and no sound at all. That is enough here,
    // because only the archive's directory is looked at.
    const std::vector<std::vector<uint8_t>> sets[] = {
        {SmallAdx(64, 1), SmallAdx(3000, 2)}, {std::vector<uint8_t>(10, 1)}, {}};
    const char* names[] = {"two.afs", "one.afs", "empty.afs"};
    for (int i = 0; i < 3; ++i) {
        FuzzSeed seed{names[i], {}};
        if (!ToolBuildAfs(sets[i], &seed.bytes)) return false;
        // The directory alone is what the check reads; keep seeds small.
        seed.bytes.resize(std::min<size_t>(seed.bytes.size(), 4096));
        seeds->push_back(std::move(seed));
    }
    return true;
}

// Sheets of two mono cues, one stereo cue, and none.
bool CueSheetSeeds(std::vector<FuzzSeed>* seeds) {
    // Cue numbers have to fit 16 bits, because the cue sheet target takes them from two bytes of
    // each entry, low byte first: 10118 is 0x2786 and is read from 86 27. `sets` and `names` are
    // paired by index.
    const std::vector<ToolCue> sets[] = {
        {{10118, SmallAdx(96, 1)}, {10119, SmallAdx(33, 1)}}, {{7, SmallAdx(64, 2)}}, {}, {{5, SilentAdx()}}};
    // The last: a cue whose header counts no samples.
    const char* names[] = {"coins.hsnd", "stereo.hsnd", "empty.hsnd", "silent.hsnd"};
    // The 4 is the length of both arrays written out by hand, so a new sheet needs an entry in
    // each and a larger bound here.
    for (int i = 0; i < 4; ++i) {
        FuzzSeed seed{names[i], {}};
        if (!ToolBuildCueSheet(sets[i], &seed.bytes)) return false;
        seeds->push_back(std::move(seed));
    }
    return true;
}

bool TimelineSeeds(std::vector<FuzzSeed>* seeds) {
    // Three events at rising times, 0, 2 and 3.5, each with another second value. The last file is
    // a timeline without events.
    seeds->push_back({"events.tl", ToolBuildTimeline({{0.0f, 0, 10118}, {2.0f, 1, 100001}, {3.5f, 9, 1}})});
    seeds->push_back({"counted.tl", ToolBuildTimeline({{1.0f, 0, 30000}}, 5)});
    seeds->push_back({"empty.tl", ToolBuildTimeline({})});
    return true;
}

bool SePackageSeeds(std::vector<FuzzSeed>* seeds) {
    seeds->push_back({"two.aspk", ToolBuildSePackage("two", {{0, 1, 2, {{0x21, 10, 1}, {1, 3, 2}}, {}},
                                                             {1, 3, 4, {{2, 200, 3}}, {5, 6}}})});
    seeds->push_back({"one.aspk", ToolBuildSePackage("one", {{3, 0, 0, {}, {7}}})});
    return true;
}

}  // namespace

// Makes a square texture from one checkered image, whatever the number of mip levels. 16 pixels
// with 5 levels is the full chain 16, 8, 4, 2, 1, while 8 pixels with 2 levels stops at 4.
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
    // A cube needs one image for each of its six faces, and each has 16 pixels because the sides
    // are 4 long.
    const auto cubeDds =
        ToolWriteDds(cube, std::vector<std::vector<uint32_t>>(6, std::vector<uint32_t>(16, 0xFF00FF00)));
    ToolDdsDesc volume;
    volume.format = ToolDdsFormat::L8;
    volume.width = volume.height = 4;
    volume.depth = 2;
    volume.volume = true;
    volume.mipCount = 2;
    // The volume takes one image for each depth slice, so two images of 4 x 4 pixels go with the
    // depth of 2.
    const auto volumeDds =
        ToolWriteDds(volume, std::vector<std::vector<uint32_t>>(2, std::vector<uint32_t>(16, 0xFF808080)));
    seeds->push_back({"argb.dds", argb});
    seeds->push_back({"dxt1_mips.dds", dxt1});
    seeds->push_back({"cube.dds", cubeDds});
    seeds->push_back({"volume.dds", volumeDds});
    seeds->push_back({"gbix_pvrt.bin", ToolJoinChunks({ToolGbixChunk(5), ToolPvrtChunk(dxt5)})});
    // The number in the header chunk has to match the images that follow: 3 here for two DSCK
    // chunks and one PVRT chunk. The PVMH file below says 2 and has two PVRT chunks; the GBIX
    // chunk in front is not counted.
    seeds->push_back({"ddm3.bin", ToolJoinChunks({ToolTextureHeaderChunk("DDM ", 3), ToolDsfnChunk("tex"),
                                                  ToolDsckChunk(argb), ToolDsckChunk(dxt1), ToolPvrtChunk(cubeDds)})});
    seeds->push_back({"pvmh2.bin", ToolJoinChunks({ToolTextureHeaderChunk("PVMH", 2), ToolGbixChunk(1),
                                                   ToolPvrtChunk(volumeDds), ToolPvrtChunk(dxt5)})});
    seeds->push_back({"table.httb", ToolTextureTable({0, 5, 0x01020003})});
    // The writers above have no other way here to report failure than an empty result, so this
    // loop turns one into false. It looks at the whole list and relies on FuzzMakeSeeds having
    // cleared it.
    for (const FuzzSeed& seed : *seeds) {
        if (seed.bytes.empty()) return false;
    }
    return true;
}

// Bank files: data holders over two lists, models with texture tables, an
// unknown tag and an empty entry.
static bool BankLoadSeeds(std::vector<FuzzSeed>* seeds) {
    auto bytesOf = [](const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); };
    ToolBankWriter data;
    data.Add(0, "HCCL", bytesOf("collision"));
    data.Add(0, "ABDA", bytesOf("effect bank"));
    data.Add(1, "SKDB", bytesOf("skeleton"));
    data.AddEmpty(1);
    data.Add(1, "ZZZZ", bytesOf("unknown"));
    ToolBankWriter models;
    models.Add(0, "HMDL", bytesOf("model a"));
    models.Add(0, "HMDL", bytesOf("model b"));
    // An empty texture table is put between the models and the motion, so a table that names
    // nothing is met as well as the one with two entries in "table.bnk".
    models.AddChunk(0, ToolBankTextureTable({}));
    models.Add(0, "HMOT", bytesOf("motion"));
    ToolBankWriter table;
    table.AddChunk(0, ToolBankTextureTable({0, 1}));
    ToolBankWriter nl;
    nl.Add(0, "HMDL", XggldWriteModelFile(XggldMakeBoxFigure()));
    nl.Add(0, "HMOT", XggldWriteMotionFile(XggldMakeBoxFigureMotion()));
    nl.AddChunk(0, ToolBankTextureTable({}));
    ToolBankWriter hud487, hud211;  // the HUD banks: 2D scenes, lists and plain images
    if (!ToolSampleHudBank(487, &hud487, false) || !ToolSampleHudBank(211, &hud211, false)) return false;
    // The writers are listed by pointer so that none is copied. The first element spells out its
    // type because the braced list needs one element to deduce it from; the others then follow in
    // plain braces.
    for (auto& [name, writer] : {std::pair<const char*, ToolBankWriter*>{"data.bnk", &data},
                                 {"models.bnk", &models},
                                 {"table.bnk", &table},
                                 {"nl.bnk", &nl},
                                 {"hud487.bnk", &hud487},
                                 {"hud211.bnk", &hud211}}) {
        std::vector<uint8_t> bytes;
        if (!writer->Build(&bytes)) return false;
        seeds->push_back({name, bytes});
    }
    return true;
}

// Morph and material data: a model with a short-position list and colours,
// two targets (absolute and delta), a morph motion and a material motion
// over every target kind, all in one file.
bool MorphMaterialSeeds(std::vector<FuzzSeed>* seeds) {
    XggldModelWriter model;
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    const int32_t rot[3] = {0, 0, 0};
    model.AddNode(XggldModelWriter::MakeNode(0x8, -1, zero, rot, one));
    model.LinkNodes();
    XggldModelWriter::FixedStage fixed;
    // Starts from a default stage and sets only this flag. The same stage is used twice, so the
    // first material has two stages while the shader material below has one.
    fixed.stage.flags = XGGLD_FS_NO_OFFSET;
    model.AddFixedMaterial(0x10, 0, model.AddColor(XggldColorRecord{}), model.AddColor(XggldColorRecord{}), -1,
                           {fixed, fixed});
    XggldModelWriter::ShaderStage shader;
    model.AddShaderMaterial(0, 0, model.AddColor(XggldColorRecord{}), -1, 0, {shader}, true, 7);
    // Sixteen bytes of positions for two vertices, four 16-bit numbers each, followed by eight
    // bytes of colour, four for each vertex. The two parts lie one behind the other, not
    // interleaved, which is why the colour element starts at 16.
    std::vector<uint8_t> list(16 + 8);
    // Taken as homogeneous coordinates, with the fourth number as divisor, these are the points
    // (1, 2, 3) and (-1, 0, 1). The numbers divide evenly, so the expected result is easy to check
    // by eye.
    const int16_t positions[8] = {10, 20, 30, 10, -5, 0, 5, 5};
    std::memcpy(list.data(), positions, 16);
    // The colours rise by 40 and the cast wraps the last one: 40 * 7 is 280, which is stored as
    // 24.
    for (int i = 0; i < 8; ++i) list[16 + i] = static_cast<uint8_t>(40 * i);
    model.AddVertexList(XGGLD_VF_POSITION | XGGLD_VF_COLOR, 2,
                        {{XGGLD_VF_POSITION, 4, 0x1402, 0, {0}}, {XGGLD_VF_COLOR, 4, 0x1401, 0, {16}}}, list);
    model.AddIndexList(5, {{0, 1, 0}});
    model.AddMeshSet(0x101, {XggldModelWriter::MakeMesh(0, 0, 0, 0, 0)});

    XggldMorphTargetWriter targets(1);
    const std::vector<float> moved = {1, 2, 3, 4, 5, 6};
    // Two vertices of three floats make 24 bytes. The vertex count 2 has to equal that of the
    // model's own list, since a target replaces or moves the vertices of that list.
    std::vector<uint8_t> absolute(24);
    std::memcpy(absolute.data(), moved.data(), 24);
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION, 2, {{XGGLD_VF_POSITION, 3, 0x1406, 0, {0}}}, absolute);
    // The second target reuses the positions and adds eight bytes of value 200, which become the
    // colours from byte 24 on. Its position element carries the top bit that the first target's
    // lacks, which is what makes it a delta instead of an absolute position.
    std::vector<uint8_t> delta = absolute;
    delta.resize(32, 200);
    targets.SetList(targets.AddTarget(), 0, XGGLD_VF_POSITION | XGGLD_VF_COLOR, 2,
                    {{XGGLD_VF_POSITION | 0x80000000u, 3, 0x1406, 0, {0}}, {XGGLD_VF_COLOR, 4, 0x1401, 0, {24}}},
                    delta);

    XggldMotionWriter morph;
    morph.SetFlags(XGGLD_MOTION_MORPH | XGGLD_PLAY_REPEAT);
    morph.SetRange(0, 10);
    // The two morph channels address the targets 0 and 1 added above, the first with linear keys
    // and the second with Hermite keys, so both forms run in the same motion.
    morph.AddChannel(0x1000000, XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP, 0, 0, 10, 0, 10,
                     std::vector<XggldKeyF1>{{0, 0}, {10, 1}});
    morph.AddChannel(0x1000000, XGGLD_INTERP_HERMITE | XGGLD_PLAY_CLAMP, 1, 0, 10, 0, 10,
                     std::vector<XggldKeyFH>{{0, 0, 0, 0}, {10, 1, 0, 0}});

    XggldMotionWriter material;
    material.SetFlags(16 | XGGLD_PLAY_REPEAT);
    material.SetRange(0, 10);
    const uint32_t linear = XGGLD_INTERP_LINEAR | XGGLD_PLAY_CLAMP;
    // One float channel for each of these kinds, all with the same two keys from 0 to 1. Kinds
    // whose keys hold several values, or whole numbers, need another key type and follow
    // separately.
    for (uint32_t t : {0x200u, 0x1000u, 0x10000u, 0x20000u, 0x400000u, 0x800000u}) {
        material.AddChannel(t, linear, XggldMaterialChannelTarget(0, 1), 0, 10, 0, 10,
                            std::vector<XggldKeyF1>{{0, 0}, {10, 1}});
    }
    material.AddChannel(0xE00, linear, XggldMaterialChannelTarget(0, 0), 0, 10, 0, 10,
                        std::vector<XggldKeyF3>{{0, 1, 0, 0}, {10, 0, 1, 0}});
    material.AddChannel(0x1800000, linear, XggldMaterialChannelTarget(1, 0), 0, 10, 0, 10,
                        std::vector<XggldKeyF2>{{0, 0, 0}, {10, 1, 1}});
    // A channel with a single key: there is no second one to interpolate towards, so a reader that
    // looks for the next key must stop at the last. The event channel below has one key too, at
    // frame 2 and thus after the start.
    material.AddChannel(0x200000, XGGLD_INTERP_CONSTANT | XGGLD_PLAY_CLAMP, XggldMaterialChannelTarget(1, 0), 0, 10, 0,
                        10, std::vector<XggldKeyI1>{{0, 1}});
    material.AddChannel(0x2000000, XGGLD_INTERP_EVENT | XGGLD_PLAY_CLAMP, XggldMaterialChannelTarget(1, 0), 0, 10, 0,
                        10, std::vector<XggldKeyI1>{{2, 5}});

    // All four parts go into one file so that the morph and material motions find the model they
    // belong to. The three files after it hold one part each, without a model.
    NlChunkWriter writer;
    model.Build().AddTo(&writer, "NLOB");
    targets.Build().AddTo(&writer, "NLMT");
    morph.Build().AddTo(&writer, "NLMM");
    material.Build().AddTo(&writer, "NLMA");
    seeds->push_back({"morph_material.nl", writer.Build()});
    seeds->push_back({"targets.nl", XggldWriteMorphTargetFile(targets)});
    seeds->push_back({"morph_motion.nl", XggldWriteMorphMotionFile(morph)});
    seeds->push_back({"material_motion.nl", XggldWriteMaterialMotionFile(material)});
    return true;
}

// A scene holder seed: the reader's choice byte, then a resource block.
FuzzSeed HolderSeed(const char* name, uint8_t choice, const char* tag4, const std::vector<uint8_t>& payload) {
    FuzzSeed seed{name, {choice}};
    const std::vector<uint8_t> block = ToolMakeChunk(tag4, payload.data(), uint32_t(payload.size()));
    seed.bytes.insert(seed.bytes.end(), block.begin(), block.end());
    return seed;
}

// Makes a file of zeroed 20-byte chunks with the given tags. Each chunk after the first points
// from its last word, at 16, to the start of the first one's payload; chunk 0 has nothing before
// it and gets no pointer.
std::vector<uint8_t> NlOf(const std::vector<const char*>& tags) {
    NlChunkWriter writer;
    std::vector<uint8_t> payload(20, 0);
    for (const char* tag : tags) {
        const int chunk = writer.AddChunk(tag, payload);
        if (chunk > 0) writer.AddPointer(chunk, 16, 0, 0);
    }
    return writer.Build();
}

bool SceneHolderSeeds(std::vector<FuzzSeed>* seeds) {
    seeds->push_back(HolderSeed("model_choice.bin", 0, "NLIF", NlOf({"NLTL", "NLOB", "NLMO"})));
    seeds->push_back(HolderSeed("motion.bin", 0, "NLIF", NlOf({"NLMO"})));
    seeds->push_back(HolderSeed("shape.bin", 0, "NLIF", NlOf({"NLMM", "NLMA"})));
    seeds->push_back(HolderSeed("camera.bin", 0, "NLIF", NlOf({"NLCA", "NLMC"})));
    seeds->push_back(HolderSeed("light.bin", 0, "NLIF", NlOf({"NLLI", "NLML"})));
    {
        // A point light with a colour motion that the holder checks.
        NlChunkWriter light;
        // The light kind is given twice, as the argument and as the first parameter word, and both
        // must be 2.
        NlAddLight(&light, 2, NlWords().U(2).F(1).F(1).F(1).F(1).I(0).F(0).F(1).F(0).F(2).F(10).Bytes());
        NlChannelSpec colour;
        colour.kind = 0xE00000;
        colour.mode = 0x20002;
        // The channel's range, the last key's time and the motion's range all end at 10. They are
        // separate fields, so changing the length of the motion means changing each of them.
        colour.activeLast = colour.keyLast = 10.0f;
        colour.keyCount = 2;
        colour.keys = NlWords().F(0).F(0).F(0).F(0).F(10).F(1).F(1).F(1).Bytes();
        NlAddMotion(&light, "NLML", 0x20004, 0.0f, 10.0f, {colour});
        seeds->push_back(HolderSeed("light_motion.bin", 0, "NLIF", light.Build()));
    }
    {
        // Cameras with an eye motion that the holder checks and a camera
        // node plays: one sound, one with a channel count past its chunk,
        // one whose eye is not a number.
        for (int form : {0, 1, 2}) {
            const bool corrupt = form == 1;
            NlChunkWriter camera;
            // Fourteen words, the length that camera code 639 has in CameraLightSeeds too. Only
            // the sixth depends on the form: it is NaN for form 2 and 0 otherwise.
            NlWords params;
            params.U(0)
                .I(0x2000)
                .F(1.5f)
                .F(2.0f)
                .F(900.0f)
                .F(form == 2 ? NAN : 0.0f)
                .F(0)
                .F(100)
                .F(0)
                .F(0)
                .F(0)
                .F(0)
                .F(1)
                .F(0);
            NlAddCamera(&camera, 639, params.Bytes());
            NlChannelSpec eye;
            eye.kind = 0x700;
            eye.mode = 0x20002;
            eye.activeLast = eye.keyLast = 10.0f;
            eye.keyCount = 2;
            eye.keys = NlWords().F(0).F(0).F(0).F(100).F(10).F(50).F(0).F(100).Bytes();
            const int motion = NlAddMotion(&camera, "NLMC", 0x20002, 0.0f, 10.0f, {eye});
            std::vector<uint8_t> file = camera.Build();
            // Changed after Build, because the writer fills in the true count. The word 12 bytes
            // into the motion's payload goes from one channel to 65536, far more than the chunk
            // can hold.
            if (corrupt) NlStore32(&file, camera.PayloadOffset(motion) + 12, 0x10000);
            // Indexed by form, so the order of the names must follow the loop: 0 is sound, 1 has
            // the false channel count and 2 has the NaN eye.
            const char* names[] = {"camera_motion.bin", "camera_channels_past_chunk.bin", "camera_nan_eye.bin"};
            seeds->push_back(HolderSeed(names[form], 0, "NLIF", file));
        }
    }
    seeds->push_back(HolderSeed("box.bin", 0, "NLIF", XggldWriteModelFile(XggldMakeBoxFigure(), 2)));
    const auto flat = ToolFlatDds(ToolDdsFormat::ARGB8888, 8, 8, 1, 0xFF336699u);
    const auto dxt1 = ToolFlatDds(ToolDdsFormat::DXT1, 32, 32, 6, 0xFF0000FFu);
    seeds->push_back(HolderSeed("ddm2.bin", 1, "DDM ", ToolWriteDdm({flat, dxt1})));
    seeds->push_back(HolderSeed("flat.dds", 2, "DDS ", flat));
    seeds->push_back(HolderSeed("dxt1.dds", 2, "DDS ", dxt1));
    // A seed of one byte would be a choice with no block behind it, so fewer than two bytes counts
    // as a failure of the writer.
    for (const FuzzSeed& seed : *seeds) {
        if (seed.bytes.size() < 2) return false;
    }
    return true;
}

// NL texture lists of DDS files: entries of every flag, an empty list, a
// list before a model, and the model files' count-only form (refused).
bool TextureFileListSeeds(std::vector<FuzzSeed>* seeds) {
    NlTextureFileSpec red;
    red.file = "red.dds";
    red.filter = 5;
    red.magnification = 1;
    // Copied from `red`, so it keeps that entry's filter and magnification and then replaces the
    // file name, the flags and the size words.
    NlTextureFileSpec kept = red;
    kept.flags = 0x200 | 0x400 | 0x800;
    kept.file = "sub/mips.dds";
    kept.words[0] = 64;
    kept.words[1] = 32;
    // Built from the defaults and not from `red`: this entry refers to a texture by number and
    // names no file, so the reader must not go looking for one.
    NlTextureFileSpec existing;
    existing.flags = 0x100;
    existing.texture = 7;
    NlChunkWriter three;
    NlAddTextureListChunk(&three, {red, existing, kept});
    seeds->push_back({"three.nl", three.Build()});
    NlChunkWriter empty;
    NlAddTextureListChunk(&empty, std::vector<NlTextureFileSpec>{});
    seeds->push_back({"empty.nl", empty.Build()});
    NlChunkWriter model;
    NlAddTextureListChunk(&model, {red, red});
    XggldMakeBoxFigure().Build().AddTo(&model, "NLOB");
    seeds->push_back({"model.nl", model.Build()});
    seeds->push_back({"count_only.nl", XggldWriteModelFile(XggldMakeBoxFigure(), 3)});
    return true;
}

// 2D scene blocks: a flat quad row with keyed tracks, a part tree with
// patterns and hide keys, and a texture list.
// The layout-description target's bank is made by ToolAddLayoutScenes:
// items 0-11 scenes, 12 the list, 13 the image.
static bool LayoutDescSeeds(std::vector<FuzzSeed>* seeds) {
    // Puts the record's kind in front as one byte: 0 for a layout, 1 for a set and 2 for a list of
    // steps. The target must branch on the same numbers. The vector is taken by value, so the
    // caller's record is unchanged.
    auto with = [](uint8_t kind, std::vector<uint8_t> record) {
        record.insert(record.begin(), kind);
        return record;
    };
    // The item numbers have to fit the bank described above: 3 is one of the scenes, 12 is the
    // list and 13 the image. Numbers outside it would only exercise the refusal.
    ToolLayoutDesc layout;
    layout.sceneItem = 3;
    layout.texListItem = 12;
    layout.imageItem = 13;
    layout.bank = 90;
    layout.nextAnimation = 1;
    seeds->push_back({"layout.rec", with(0, ToolLayoutRecord(layout))});
    ToolLayoutSetDesc set;
    set.bank = 90;
    set.first = 2;
    set.last = 9;
    set.texListItem = 12;
    set.imageItem = 13;
    set.priorities = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    set.extraItems = {11};
    set.partAnimItems = {2, 3};
    seeds->push_back({"set.rec", with(1, ToolLayoutSetRecord(set))});
    seeds->push_back({"steps.rec", with(2, ToolLayoutSteps({{-1, 0, 3}, {4, 1, -1}, {11, 0, 2}, {0, 1, 5}}))});
    return true;
}

static bool ScneStreamSeeds(std::vector<FuzzSeed>* seeds) {
    ToolScneScene row = ToolFlatQuadScene(4, 16, 8, 0.0f, 0.0f, 20.0f, 30, 50.0f);
    // Curve 5 takes colour keys. It fades from opaque white to half alpha over ten frames and
    // loops, so times past frame 10 have to be folded back into the span.
    row.animations[0].tracks[0].curves[5].keys = {ToolScneColorKey(0, 0xFFFFFFFFu), ToolScneColorKey(10, 0x80FFFFFFu)};
    row.animations[0].tracks[0].curves[5].loop = true;
    ToolScneScene tree = ToolFlatQuadScene(3, 8, 8, 10.0f, 10.0f, 5.0f, 0, 0.0f);
    // Making part 1 the first child of part 0, and ending part 0's sibling chain with -1, turns
    // the flat row into a tree. Leaving the old sibling link in place would make part 1 reachable
    // in two ways.
    tree.layers[0].parts[0].firstChild = 1;
    tree.layers[0].parts[0].nextSibling = -1;
    tree.layers[0].parts[1].flags = 31;
    tree.layers[0].cells[0].patterns = {{0, 0}, {0, 1}};
    ToolScneTrack track;
    track.partId = 1;
    // The pattern keys use the values 0 and 1, which are the two patterns given to the cell above.
    // Curve 7 selects patterns and curve 6 hides, so both take whole-number keys.
    track.curves[7].keys = {ToolScneIntKey(0, 0, 1), ToolScneIntKey(20, 1, 3)};
    track.curves[6].keys = {ToolScneIntKey(0, 0, 2), ToolScneIntKey(10, 1, 2)};
    tree.animations[0].tracks.push_back(track);
    ToolScneTexture texture;
    texture.name = "atlas";
    texture.cells = {ToolScneUvCell{0, {0, 0, 0.5f, 0.5f}}, ToolScneUvCell{1, {0.5f, 0.5f, 1, 1}}};
    // Keys 2^31 and more frames apart, on every curve kind (float, colour,
    // hide, pattern), and looping curves whose span overflows 32 bits.
    ToolScneScene far = ToolFlatQuadScene(2, 8, 8, 0.0f, 0.0f, 5.0f, 30, 50.0f);
    far.layers[0].cells[0].patterns = {{0, 0}, {0, 1}};
    ToolScneTrack& wide = far.animations[0].tracks[0];
    // The distance between these keys is 4294967295 frames, twice what a signed 32-bit difference
    // can hold. Code that subtracts the times as int32_t would get -1.
    wide.curves[0].keys = {ToolScneFloatKey(INT32_MIN, 0.0f), ToolScneFloatKey(INT32_MAX, 1.0f)};
    wide.curves[1].keys = {ToolScneFloatKey(INT32_MIN, 0.0f, 3, 1.0f, 1.0f), ToolScneFloatKey(INT32_MAX, 1.0f, 3)};
    wide.curves[5].keys = {ToolScneColorKey(INT32_MIN, 0u), ToolScneColorKey(INT32_MAX, 0xFFFFFFFFu)};
    wide.curves[6].keys = {ToolScneIntKey(INT32_MIN, 0), ToolScneIntKey(INT32_MAX, 1)};
    wide.curves[7].keys = {ToolScneIntKey(INT32_MIN, 0), ToolScneIntKey(INT32_MAX, 1)};
    for (int curve : {2, 3, 4}) {
        // From INT32_MIN to 10 is 2147483658 frames, just above the largest signed 32-bit number.
        // A looping curve divides by this span, so a wrapped one would give a negative length.
        wide.curves[curve].keys = {ToolScneFloatKey(INT32_MIN, 0.0f), ToolScneFloatKey(10, 1.0f)};
        wide.curves[curve].loop = true;
    }
    seeds->push_back({"far_keys.scne", ToolWriteScne(far)});
    seeds->push_back({"row.scne", ToolWriteScne(row)});
    seeds->push_back({"tree.scne", ToolWriteScne(tree)});
    seeds->push_back({"atlas.texc", ToolWriteTexc({texture})});
    return true;
}

// Render-buffer files: the sample file and one of every keyword form.
static bool BufferIniSeeds(std::vector<FuzzSeed>* seeds) {
    const std::string sample = ToolBufferIni(ToolSampleBufferEntries());
    seeds->push_back({"sample.ini", std::vector<uint8_t>(sample.begin(), sample.end())});
    // Next to well-formed lines this has a block closed by "#endx" instead of "#end", sizes that
    // begin with "&" and "%", and a line whose value has no quotes. Odd spellings of keywords are
    // part of the input and should stay.
    const std::string forms =
        "#texture \"3\"\n  size_w \"9\"\nsize_w \"&0.25\"\nsize_h \"%2\"\ncolor_format \"RGBA\"\n#endx\n"
        "#framebuffer \"4\"\ndepth_format \"D24\"\n#end\n#shader \"5\"\nfx \"a\"\nflagment \"b\"\n"
        "vertex no quotes\n#end\n";
    seeds->push_back({"forms.ini", std::vector<uint8_t>(forms.begin(), forms.end())});
    return true;
}

// Resource blocks around "DBLK" blocks of both kinds.
static bool SceneDblkSeeds(std::vector<FuzzSeed>* seeds) {
    const std::vector<uint8_t> scne = ToolWriteScne(ToolFlatQuadScene(3, 8, 8, 0.0f, 0.0f, 10.0f, 20, 5.0f));
    ToolScneTexture texture;
    texture.name = "atlas";
    texture.cells = {ToolScneUvCell{0, {0, 0, 0.5f, 0.5f}}};
    const std::vector<uint8_t> texc = ToolWriteTexc({texture});
    // The payload is a finished stream wrapped in one chunk whose size is that of the stream, so
    // no byte is left over between the two layers.
    seeds->push_back({"scene.blk", ToolMakeChunk(TOOL_DBLK_BANK_TAG, scne.data(), uint32_t(scne.size()))});
    seeds->push_back({"texc.blk", ToolMakeChunk(TOOL_DBLK_BANK_TAG, texc.data(), uint32_t(texc.size()))});
    // HUD scenes: a life bar (a scale curve), a banner of two animations.
    for (auto [name, item] : {std::pair{"hud_life.blk", 33}, std::pair{"hud_banner.blk", 23}}) {
        const std::vector<uint8_t> hud = ToolSampleHudScene(item);
        seeds->push_back({name, ToolMakeChunk(TOOL_DBLK_BANK_TAG, hud.data(), uint32_t(hud.size()))});
    }
    return true;
}

// Game state: own record, peer record, the two extra blocks, parameters.
// The computer's thinking: player 0's shared record, a life block, then
// level, think mode, scene index (16-bit), player, character types, states,
// frames and a seed.
static bool CpuThinkSeeds(std::vector<FuzzSeed>* seeds) {
    // Lays out shared record, life block and parameters in the order in which the target reads
    // them. All four calls pass 13 parameter bytes; the scene index is bytes 2 and 3, low byte
    // first, so the versus seed's FF FF is -1 as a signed number.
    auto seed = [&](const char* name, const ToolSharedRecord& own, const std::vector<uint8_t>& lives,
                    std::vector<uint8_t> parameters) {
        std::vector<uint8_t> bytes = ToolSharedRecordBytes(own);
        bytes.insert(bytes.end(), lives.begin(), lives.end());
        bytes.insert(bytes.end(), parameters.begin(), parameters.end());
        seeds->push_back({name, bytes});
    };
    ToolSharedRecord story;
    story.playKind = 0;
    story.area = 3;
    seed("story", story, ToolLifeBlock(120, 80, 0), {6, 0, 2, 0, 1, 0, 3, 2, 2, 63, 0, 0, 5});
    seed("special", story, ToolLifeBlock(20, 80, 0), {15, 2, 15, 0, 1, 0, 0, 20, 25, 40, 1, 18, 9});
    seed("event", story, ToolLifeBlock(100, 100, 0), {3, 1, 9, 0, 2, 4, 1, 2, 2, 20, 0, 0, 1});
    ToolSharedRecord versus;
    versus.playKind = 1;
    versus.area = 7;
    seed("versus", versus, ToolLifeBlock(200, 5, 0), {12, 0, 0xFF, 0xFF, 1, 7, 6, 50, 2, 63, 1, 48, 3});
    return true;
}

// A ranking block, then operations {kind, category, key} (9 bytes each).
static bool RankingBlockSeeds(std::vector<FuzzSeed>* seeds) {
    // Writes the kind and then two words, low byte first. Kind 5, category 4 and key 300000 become
    // 05, 04 00 00 00 and E0 93 04 00. The cast to unsigned before the shift keeps negative words
    // well defined.
    auto op = [](std::vector<uint8_t>& bytes, uint8_t kind, int32_t category, int32_t key) {
        bytes.push_back(kind);
        for (int32_t word : {category, key}) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i)));
        }
    };
    // Takes the block by value and appends the same eight operations, 72 bytes, to each. The seeds
    // thus differ only in the block, so a difference in behaviour comes from its contents.
    auto withOps = [&](std::vector<uint8_t> bytes) {
        op(bytes, 0, 3, 0);
        op(bytes, 1, 5, 2);
        op(bytes, 2, 0, 100000);
        op(bytes, 3, 2, 260000);
        op(bytes, 4, 1, 60000);
        op(bytes, 5, 4, 300000);
        op(bytes, 5, 6, 300000);
        op(bytes, 0, 10, 0);
        return bytes;
    };
    const ToolRankingBlock defaults = ToolDefaultRankingBlock();
    seeds->push_back({"default", withOps(ToolRankingBlockBytes(defaults))});
    ToolRankingBlock unsorted = defaults;
    // Multiplying by 7 modulo 10 runs through all ten digits once, so the keys are 0, 7000, 4000,
    // 1000, 8000, 5000, 2000, 9000, 6000 and 3000: distinct, and clearly out of order.
    for (int i = 0; i < 10; ++i) unsorted.total[i].key = (i * 7 % 10) * 1000;
    unsorted.category[2][0].key = -1;
    unsorted.category[5][1].category = 99;
    unsorted.tag = "RNKX";
    seeds->push_back({"unsorted", withOps(ToolRankingBlockBytes(unsorted))});
    // Entries the game cannot store among a player's, for the load's repair.
    ToolRankingBlock impossible = defaults;
    // Each of these changes breaks a different rule, and each sits in another entry where
    // possible. A repair that stops at the first bad entry would therefore leave the others in
    // place.
    impossible.total[0] = {7, 1000, "A.?", 0};
    impossible.total[1] = {99, 2000, "BEN", 256};
    impossible.total[4].name = "\n\xFF\x80";
    impossible.total[9].key = 600000;
    impossible.category[1][1].grade = -7;
    impossible.category[3][0].key = 1000000;
    impossible.category[4][2].category = 2;
    seeds->push_back({"impossible", withOps(ToolRankingBlockBytes(impossible))});
    return true;
}

static bool GameStateSeeds(std::vector<FuzzSeed>* seeds) {
    auto seed = [&](const char* name, const ToolSharedRecord& own, const ToolSharedRecord& peer,
                    const std::vector<uint8_t>& frame, const std::vector<uint8_t>& toSend,
                    std::vector<uint8_t> parameters) {
        // Own record, peer record, frame block, block to send and parameters follow each other
        // without lengths. The first four have fixed sizes, so only the parameters may vary:
        // "reset" passes none and "versus" just five, and the target must cope with that.
        std::vector<uint8_t> bytes = ToolSharedRecordBytes(own);
        const std::vector<uint8_t> other = ToolSharedRecordBytes(peer);
        bytes.insert(bytes.end(), other.begin(), other.end());
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        bytes.insert(bytes.end(), toSend.begin(), toSend.end());
        bytes.insert(bytes.end(), parameters.begin(), parameters.end());
        seeds->push_back({name, bytes});
    };
    const ToolSharedRecord reset;
    seed("reset", reset, reset, ToolLifeBlock(0, 0, 0), ToolLifeBlock(0, 0, 0), {});
    ToolSharedRecord story;
    story.playKind = 0;
    story.mode = 0;
    story.inGame = 1;
    story.character = 3;
    story.routeStep = 13;
    story.area = 3;
    story.opponent0 = 6;
    story.stageCounter = 4;
    story.roundEnd = 1;
    story.random = 45000;
    seed("story", story, reset, ToolLifeBlock(120, 80, 200), ToolLifeBlock(110, 80, 200),
         {1, 0, 12, 4, 1, 1, 9, 7, 1, 0, 0, 1, 2, 8, 246, 2});
    ToolSharedRecord versus;
    versus.playKind = 1;
    versus.mode = 1;
    versus.area = 9;  // a story area: no stage music
    versus.wins0 = 2;
    versus.roundEnd = 5;
    versus.stageCounter = 9;
    seed("versus", versus, story, ToolLifeBlock(0, 300, 0), ToolLifeBlock(5, 300, 0), {0, 21, 3, 0, 5});
    // Copied from the story record so that just the changed fields are out of the ordinary. The
    // life blocks use -32768 and 32767, the two ends of a signed 16-bit number.
    ToolSharedRecord outside = story;
    outside.character = 6;
    outside.routeStep = 30;
    outside.area = -1;
    outside.stageCounter = 11;
    outside.variant = 2;
    seed("outside", outside, outside, ToolLifeBlock(-1, -32768, 32767), ToolLifeBlock(-1, 0, 1),
         {1, 200, 31, 26, 27, 255, 128, 8, 2, 0, 5, 9, 14, 8, 128, 127});
    return true;
}

// Collision mesh blocks: one-sided and double-sided parts, a closed box,
// stacked triangles, odd relocation counts, a part without triangles and a
// small stage of many parts.
static bool CsdDataSeeds(std::vector<FuzzSeed>* seeds) {
    // The same table four times: as the writer makes it, with one value changed, one byte short
    // and cut to 452 bytes. The csd_data_fuzz target demands a load exactly from CSD_FILE_SIZE
    // bytes on, so the file that is one byte short tests that border.
    ToolCsdTable table;
    table.SetInt(173, 88, 30);
    seeds->push_back({"sample.csd", ToolCsdTable().Bytes()});
    seeds->push_back({"edited.csd", table.Bytes()});
    seeds->push_back({"short.csd", table.Truncated(table.Bytes().size() - 1)});
    seeds->push_back({"record.csd", table.Truncated(452)});
    return true;
}

// Boss records: each variant, one outside 0-2, a NaN damage and max life 0,
// with the levels, seeds and frame counts that follow.
static bool BossSetupSeeds(std::vector<FuzzSeed>* seeds) {
    const struct {
        const char* name;
        int32_t variant;
        uint32_t damage;
        int32_t life;
    } rows[] = {{"variant0", 0, 0x41200000u, 200}, {"variant1", 1, 0x41200000u, 200},
                {"variant2", 2, 0x41200000u, 200}, {"variant7", 7, 0x41200000u, 200},
                {"nan", 1, 0x7fc00000u, 0},        {"negative", -3, 0xff800000u, -5}};
    for (const auto& r : rows) {
        // The layout of the 100 bytes: the variant at 0, a zero word at 4, six damage words from 8
        // to 31, sixteen life words from 32 to 95 and four single bytes at the end.
        std::vector<uint8_t> in(100, 0);
        std::memcpy(in.data(), &r.variant, 4);
        // The damage is copied as raw bits, so values that a float literal cannot easily give pass
        // unchanged: 0x41200000 is 10.0, 0x7fc00000 a NaN and 0xff800000 minus infinity.
        for (int32_t i = 2; i < 8; ++i) std::memcpy(in.data() + 4 * i, &r.damage, 4);
        for (int32_t i = 0; i < 16; ++i) std::memcpy(in.data() + 32 + 4 * i, &r.life, 4);
        in[96] = 3;
        in[97] = 17;
        in[98] = 1;
        in[99] = 63;
        seeds->push_back({r.name, in});
    }
    return true;
}

// Two cars, the first one's hide record moved onto a word the loader or
// the next car reads: the car writes its hide and stand points there when
// it is made. The hide record must stay 16-byte aligned in the image (the
// loader's image is), so the write that lands on the word is chosen among
// `writes` (offsets in the hide record). False when none fits.
static bool MxeCarOverRecords(const char* name, bool overClassName, std::initializer_list<uint32_t> writes,
                              std::vector<FuzzSeed>* seeds) {
    // Each car adds three definitions in the order base, hide, car block, so the first car owns 0
    // to 2 and the second 3 to 5. The index arithmetic below depends on that order.
    ToolMxeWriter w;
    for (int car = 0; car < 2; ++car)
        w.AddEntity("CGimCar", {w.AddDefinition(ToolMxeBaseBlockBytes({})), w.AddDefinition(ToolMxeHideRecordBytes({})),
                                w.AddDefinition(ToolMxeCarBlockBytes({10, 1}))});
    ToolMxeLayout layout;
    // `layout` is filled in by this call and gives the places of the parts in these very bytes. It
    // must be taken from the same build that is then changed.
    std::vector<uint8_t> bytes = w.Bytes(&layout);
    // The first car's hide record is definition 1.
    const uint32_t pointer = layout.definitions + 16 + 12;
    // The root's definition list pointer, or the second record's class name.
    const uint32_t target = overClassName ? layout.records + 32 + 4 : layout.root + 4;
    for (uint32_t write : writes) {
        // The first comparison keeps the unsigned subtraction below from wrapping. The second
        // looks for a 16-byte aligned start: with a target at 0x94 and writes of 0, 8 and 20, the
        // starts 0x94 and 0x8C are passed over and 0x80 is taken.
        if (target < layout.base + write || (target - write) % 16 != 0) continue;
        // Pointers in the file count from the base, not from the start of the bytes, so the base
        // is subtracted again.
        KoChunkStore32(bytes.data() + pointer, target - write - layout.base);
        seeds->push_back({name, bytes});
        return true;
    }
    return false;
}

// Placement files: links of both kinds, shared and missing parameter
// blocks, every class name of the factory and an unknown one, in each
// relocation entry form.
static bool EntityLoaderSeeds(std::vector<FuzzSeed>* seeds) {
    ToolMxeWriter linked;
    // The returned numbers are handed to more than one entity, so "*StaticModel" and
    // "EntityMoveFloor" share the hide block. The last entity is given no blocks at all.
    const uint32_t base = linked.AddDefinition(ToolMxeBaseBlockBytes({}));
    const uint32_t hide = linked.AddDefinition(ToolMxeHideRecordBytes({}));
    linked.AddEntity("*StaticModel", {base, hide});
    linked.AddEntity("EntityMoveFloor", {hide});
    linked.AddEntity("CGimUnknown");
    // Four targets exist, so slot values 0 and 3 name the first and the last of them, and -1 names
    // none.
    for (uint32_t value : {1u, 2u, 3u, 4u}) linked.AddLinkTarget(value);
    linked.AddLinkSlot(-1);
    linked.AddLinkSlot(3);
    linked.AddLinkSlot(0);
    ToolMxeWriter every;
    const uint32_t block = every.AddDefinition(ToolMxeBaseBlockBytes({}));
    const SEntityClass* table = EntityGetClassTable();
    // The names come from the factory's own table, so a class added there appears in this seed
    // without a change here. All of them share one base block, also those that want more.
    for (int32_t i = 0; i < ENTITY_CLASS_COUNT; ++i) every.AddEntity(table[i].name, {block});
    seeds->push_back({"empty.mxe", ToolMxeWriter().Bytes()});
    seeds->push_back({"every_class.mxe", every.Bytes()});
    seeds->push_back({"static_models.mxe", ToolMxeStaticModels({"a", "bb", "ccc"})});
    for (int32_t form : {1, 2, 4}) {
        // A copy for each form, so that the three files hold the same entities and links and
        // differ only in how the relocation entries are written.
        ToolMxeWriter w = linked;
        w.SetEntryForm(form);
        seeds->push_back({"linked_form" + std::to_string(form) + ".mxe", w.Bytes()});
    }
    // Cover chains (base block and hide record): three in slot 1, four in
    // slot 2 with a gap and an inactive one, and records out of range.
    struct Cover {
        int32_t slot;
        uint32_t id;
        int32_t type, active;
    };
    // The last chain holds a slot above 3, types -1 and 26 and the id 0xFFFFFFFF, which is -1 as a
    // signed number. ProbeCover in the entity loader target aborts if such a value gets through to
    // the cover's getters.
    const std::vector<std::vector<Cover>> chains = {
        {{1, 1, 0, 1}, {1, 2, 19, 1}, {1, 3, 22, 1}},
        {{2, 1, 1, 1}, {2, 3, 5, 0}, {2, 4, 12, 1}, {2, 6, 25, 1}},
        {{4, 1, 26, 1}, {0, 2, -1, 1}, {1, 64, 3, 1}, {3, 0xFFFFFFFFu, 24, 1}},
    };
    for (size_t n = 0; n < chains.size(); ++n) {
        ToolMxeWriter w;
        float x = 0.0f;
        for (const Cover& c : chains[n]) {
            // These entities get exactly two blocks, a base block and a hide record. That count is
            // what makes the target take a record as a cover as well, so a third block would
            // remove them from that test.
            ToolMxeBaseBlock base;
            base.active = c.active;
            base.position[0] = x;
            ToolMxeHideRecord hide;
            hide.hidePoint[0] = x;
            hide.standPoint[0] = x;
            hide.standPoint[2] = -10.0f;
            hide.slot = c.slot;
            hide.hideId = c.id;
            hide.hideType = c.type;
            w.AddEntity("CGimHidePosition",
                        {w.AddDefinition(ToolMxeBaseBlockBytes(base)), w.AddDefinition(ToolMxeHideRecordBytes(hide))});
            // The covers stand 12 units apart along x, the first at 0, and each has its stand
            // point 10 units behind it. Neighbours thus lie in a definite direction and never on
            // the same spot.
            x += 12.0f;
        }
        seeds->push_back({"covers" + std::to_string(n) + ".mxe", w.Bytes()});
    }
    // Cranes with two blocks (drawn and not), one block and three; signboards
    // of forms 0-5 and -1, and one with two blocks.
    ToolMxeWriter cranes;
    const uint32_t craneBase = cranes.AddDefinition(ToolMxeBaseBlockBytes({}));
    for (int32_t drawSwitch : {1, 0})
        cranes.AddEntity("CGimCrane", {craneBase, cranes.AddDefinition(ToolMxeCraneSwitchBytes(drawSwitch))});
    // One block is too few and three are too many for this class; the first block is repeated so
    // that the extra ones still point at valid memory.
    cranes.AddEntity("CGimCrane", {craneBase});
    cranes.AddEntity("CGimCrane", {craneBase, craneBase, craneBase});
    seeds->push_back({"cranes.mxe", cranes.Bytes()});
    ToolMxeWriter signs;
    for (int32_t form : {0, 1, 2, 3, 4, 5, -1}) {
        ToolMxeBaseBlock base;
        base.position[0] = 30.0f * float(form);
        base.word176 = 20;
        ToolMxeHideRecord hide;
        hide.slot = form < 3 ? 1 : 2;
        // The ids stay distinct within a slot. Forms 0, 1, 2 and -1 go to slot 1 with the ids 2,
        // 3, 4 and 1, and forms 3, 4 and 5 to slot 2 with 5, 6 and 7.
        hide.hideId = static_cast<uint32_t>(form + 2);
        signs.AddEntity("CGimSignboard", {signs.AddDefinition(ToolMxeBaseBlockBytes(base)),
                                          signs.AddDefinition(ToolMxeHideRecordBytes(hide)),
                                          signs.AddDefinition(ToolMxeSignboardRecordBytes({form, 10}))});
    }
    signs.AddEntity("CGimSignboard",
                    {signs.AddDefinition(ToolMxeBaseBlockBytes({})), signs.AddDefinition(ToolMxeHideRecordBytes({}))});
    seeds->push_back({"signboards.mxe", signs.Bytes()});
    // The placed gimmicks with their own blocks: the block counts they take,
    // out-of-range variants and negative hit points, then every one of them
    // with one block too few and one too many.
    struct Placed {
        const char* name;
        std::vector<int32_t> own;
        bool hideable;
    };
    const std::vector<Placed> placed = {
        {"CGimRockWall", {100, 0}, true},
        {"CGimRockWall", {-5, 9}, true},
        {"CGimDrum", {10}, true},
        {"CGimDrum", {-1}, true},
        {"CGimVulve", {1}, false},
        {"CGimVulvePipe", {0}, false},
        {"CGimWoodenBox", {5, 100}, false},
        {"CGimCardBoard", {7}, false},
        {"CGimDummy", {10, 9, 1, 1, 0x41200000, 1, 0}, true},
        {"CGimHidePosition", {-20}, true},
        {"CGimWallWindow", {5, 9}, true},
        {"CGimWallWindow", {-3, 2}, true},
        {"CGimCar", {30, 0}, true},
        {"CGimCar", {-4, 1}, true},
        {"CGimPump", {100}, true},
        {"CGimPump", {0}, true},
        {"CGimEnemys", {1}, false},
        {"CGimEnemys", {-1}, false},
        {"CGimBoat", {100, 0}, false},
        {"CGimBoat", {5, 3}, false},
        {"CGimBoat", {5, 7}, false},
        {"CGimShipBomb", {10}, false},
        {"CGimShipBomb", {0}, false},
        {"CGimCase", {10}, false},
        {"CGimCase", {-1}, false},
        {"CGimIronBox", {100, 20}, false},
        {"CGimIronBox", {1, -400}, false},
        // The stage props: kinds, layouts and variants in and out of range.
        {"CGimBottle", {1, 5}, false},
        {"CGimBottle", {0, 6}, false},
        {"CGimDish", {1, 1}, false},
        {"CGimDish", {-2, -1}, false},
        {"CGimChair", {10, 2}, false},
        {"CGimChair", {10, 3}, false},
        {"CGimTable", {30, 5}, false},
        {"CGimTable", {30, 6}, false},
        {"CGimStatue", {90}, false},
        {"CGimStatue", {-1}, false},
        {"CGimLiftBoard", {50}, false},
        {"CGimOutdoorMachine", {20}, false},
        {"CGimOutdoorMachine", {0}, false},
        {"CGimHKBgWall", {1, 1}, false},
        {"CGimHKBgWall", {0, 2}, false},
        {"CGimFactoryRing", {10, 0}, false},
        {"CGimFactoryRing", {10, 12}, false},
        {"CGimFactoryBelt", {1, 7}, false},
        {"CGimFactoryBelt", {1, 9}, false},
        {"CGimFactoryBelt", {1, -1}, false},
        {"CGimSubwayBoard", {5}, false},
        {"CGimSubwayBoard", {0}, false},
        {"CGimTrain", {100, 0}, false},
        {"CGimTrain", {100, 1}, false},
        {"CGimTrain", {50, 5}, false},
        {"CGimTrain", {-1, 6}, false},
        {"CGimHongkongBomb", {0}, false},
        {"CGimFactoryArmTrapCtrl", {0}, false},
        {"CGimFactoryArmTrapCtrl", {3}, false},
        {"CGimFactoryArmTrapCtrl", {4}, false},
        {"CGimFactoryArmTrapCtrl", {-1}, false},
    };
    // Three files from the same table: the right number of blocks, one fewer and one more.
    // Definition numbers belong to the writer that gave them, so the blocks are added to each
    // writer separately.
    ToolMxeWriter right, fewer, more;
    for (const Placed& p : placed) {
        std::vector<uint8_t> own;
        for (int32_t word : p.own)
            for (int i = 0; i < 4; ++i) own.push_back(uint8_t(uint32_t(word) >> (8 * i)));
        // The order is base block, hide record if the class has one, own block. "CGimRockWall" has
        // three this way and gets two and four in the other files; "CGimVulve" has two and gets
        // one and three.
        std::vector<std::vector<uint8_t>> blocks = {ToolMxeBaseBlockBytes({})};
        if (p.hideable) blocks.push_back(ToolMxeHideRecordBytes({}));
        blocks.push_back(own);
        for (ToolMxeWriter* w : {&right, &fewer, &more}) {
            std::vector<uint32_t> ids;
            for (const auto& b : blocks) ids.push_back(w->AddDefinition(b));
            // Dropping the last number removes the gimmick's own block. The definition itself
            // stays in the file, but the entity no longer refers to it.
            if (w == &fewer) ids.pop_back();
            // The extra block is the base block again, a valid pointer, so a class can refuse the
            // entity only by counting.
            if (w == &more) ids.push_back(ids.front());
            w->AddEntity(p.name, ids);
        }
    }
    // The hostage and the bomber read one block (the base block): with one,
    // none and three.
    ToolMxeWriter missions;
    const uint32_t baseBlock = missions.AddDefinition(ToolMxeBaseBlockBytes({}));
    for (const char* name : {"CGimHostage", "CGimBomberMan"}) {
        missions.AddEntity(name, {baseBlock});
        missions.AddEntity(name, {});
        missions.AddEntity(name, {baseBlock, baseBlock, baseBlock});
    }
    // Differs from the default base block in this one word, so this entity's behaviour can be
    // compared with that of the "CGimCase" rows above.
    ToolMxeBaseBlock schedule0;
    schedule0.word188 = 1;  // the case dropper's first schedule
    missions.AddEntity("CGimCase", {missions.AddDefinition(ToolMxeBaseBlockBytes(schedule0)),
                                    missions.AddDefinition(ToolMxeHpBlockBytes({3}))});
    seeds->push_back({"missions.mxe", missions.Bytes()});
    // A car writing 0 (its position's x or z, the stand point's y or z) over
    // the definition list pointer, and 5.0 or 1.0 (the hide point's height,
    // the stand point's w) over the next car's class name pointer.
    if (!MxeCarOverRecords("car_over_definitions.mxe", false, {0, 8, 20, 24}, seeds) ||
        !MxeCarOverRecords("car_over_class_name.mxe", true, {4, 28}, seeds))
        return false;
    // Rotations no angle holds: huge, infinite and NaN degrees on a car, a
    // signboard and a crane.
    ToolMxeWriter turned;
    // Each pose holds the value, its negative and its half on the three axes, so both signs of
    // every size are converted. Infinity and NaN stay what they are when halved.
    for (float degrees : {1e30f, -1e30f, INFINITY, NAN, 2e7f}) {
        ToolMxeBaseBlock pose;
        pose.rotation[0] = degrees;
        pose.rotation[1] = -degrees;
        pose.rotation[2] = degrees / 2;
        turned.AddEntity("CGimCar", {turned.AddDefinition(ToolMxeBaseBlockBytes(pose)),
                                     turned.AddDefinition(ToolMxeHideRecordBytes({})),
                                     turned.AddDefinition(ToolMxeCarBlockBytes({10, 1}))});
        turned.AddEntity("CGimSignboard", {turned.AddDefinition(ToolMxeBaseBlockBytes(pose)),
                                           turned.AddDefinition(ToolMxeHideRecordBytes({})),
                                           turned.AddDefinition(ToolMxeSignboardRecordBytes({2, 10}))});
        turned.AddEntity("CGimCrane", {turned.AddDefinition(ToolMxeBaseBlockBytes(pose)),
                                       turned.AddDefinition(ToolMxeCraneSwitchBytes(1))});
    }
    seeds->push_back({"out_of_range_rotations.mxe", turned.Bytes()});
    seeds->push_back({"gimmicks.mxe", right.Bytes()});
    seeds->push_back({"gimmicks_fewer_blocks.mxe", fewer.Bytes()});
    seeds->push_back({"gimmicks_more_blocks.mxe", more.Bytes()});
    return true;
}

static bool AreaBlobSeeds(std::vector<FuzzSeed>* seeds) {
    seeds->push_back({"keys.area", ToolWriteAreaBlob(ToolNameEntryKeyAreas(false))});
    seeds->push_back({"keys_vga.area", ToolWriteAreaBlob(ToolNameEntryKeyAreas(true))});
    ToolAreaBlob overlap;
    // The first area covers 0 to 100 and the second 50 to 150 on both axes, so points in the
    // square from 50 to 100 lie in both and the reader has to choose one. The third area is left
    // at its defaults.
    overlap.areas.push_back(ToolAreaRect(1, 1, 0, 0, 100, 100));
    overlap.areas.push_back(ToolAreaRect(2, 2, 50, 50, 150, 150));
    overlap.areas.push_back(ToolArea{});
    seeds->push_back({"overlap.area", ToolWriteAreaBlob(overlap)});
    // The same areas are written again without the relocation list, so the two files differ in
    // nothing else.
    overlap.withRelocationList = false;
    seeds->push_back({"unlisted.area", ToolWriteAreaBlob(overlap)});
    return true;
}

static bool CollMeshSeeds(std::vector<FuzzSeed>* seeds) {
    ToolCollMesh odd = ToolCollMeshSquare(1.0f, 3);
    odd.listUnreadWord = true;
    ToolCollMesh oddThree = ToolCollMeshStacked({0.0f, 1.0f}, 2.0f);
    // Takes one part out of a generated mesh and adds an empty one behind it, so the reader meets
    // a part without triangles after parts that have some.
    oddThree.parts.push_back(ToolCollMeshDoubleSided(1.0f).parts[0]);
    oddThree.parts.push_back(ToolCollPart{});
    oddThree.listUnreadWord = true;
    seeds->push_back({"square.mcdb", ToolWriteCollMesh(ToolCollMeshSquare(2.0f, 1))});
    seeds->push_back({"box.mcdb", ToolWriteCollMesh(ToolCollMeshBox({-1, -1, -1}, {1, 2, 3}))});
    seeds->push_back({"stacked.mcdb", ToolWriteCollMesh(ToolCollMeshStacked({0.0f, 1.0f, 1.0f}, 1.0f))});
    seeds->push_back({"double.mcdb", ToolWriteCollMesh(ToolCollMeshDoubleSided(3.0f))});
    seeds->push_back({"odd1.mcdb", ToolWriteCollMesh(odd)});
    seeds->push_back({"odd3.mcdb", ToolWriteCollMesh(oddThree)});
    seeds->push_back({"stage.mcdb", ToolWriteCollMesh(ToolCollMeshStage(3, 2, 8.0f))});
    return true;
}

// The collision worlds' bank: three bytes (skeleton size, two code bytes),
// then a bank of a hit body's three shape lists and collision meshes.
static bool CollWorldSeeds(std::vector<FuzzSeed>* seeds) {
    // The shapes are built by copying: `arm` starts from `head` and `leg` from `arm`. A value set
    // on an earlier shape, such as the arm's offset, is therefore inherited unless it is replaced.
    ToolHitShape head;
    head.bone = 2;
    head.size8 = 1.0f;
    ToolHitShape arm = head;
    arm.bone = 5;
    arm.type = 1;
    arm.size12 = 2.0f;
    arm.offset[1] = 1.0f;
    ToolHitShape leg = arm;
    leg.bone = 7;
    leg.type = 2;
    leg.size12 = 0.5f;
    leg.size16 = 3.0f;
    // 0.7071068 is the square root of one half. The squares of the two entries add up to 1, which
    // keeps the rotation at unit length as long as the other two are zero.
    leg.rotation[0] = 0.7071068f;
    leg.rotation[3] = 0.7071068f;
    struct Case {
        const char* name;
        uint8_t bones;
        std::vector<ToolHitShape> gun;
    };
    // With 8 bones the shapes on the bones 2, 5 and 7 are all inside the skeleton. With 3 only the
    // head's bone is, so the same lists then name bones that do not exist.
    const Case cases[] = {{"body.bnk", 8, {head, arm, leg}}, {"small-skeleton.bnk", 3, {leg, head}}};
    for (const Case& c : cases) {
        ToolBankWriter bank;
        ToolAddHitShapeList(&bank, 0, c.gun);
        ToolAddHitShapeList(&bank, 0, {head, arm});
        ToolAddHitShapeList(&bank, 0, {leg});
        ToolAddCollMesh(&bank, 0, ToolCollMeshBox({-1, -1, -4}, {1, 1, -2}));
        ToolAddCollMesh(&bank, 0, ToolCollMeshStacked({0.0f, 1.0f}, 2.0f));
        ToolAddCollMesh(&bank, 0, ToolCollMeshSlope(2.0f, 4));
        std::vector<uint8_t> bytes;
        if (!bank.Build(&bytes)) return false;
        // The three control bytes come before the bank, so the bank starts at offset 3 of the
        // input; its bytes must be copied out before they are used as aligned data.
        FuzzSeed seed{c.name, {c.bones, 0x12, 0x83}};
        seed.bytes.insert(seed.bytes.end(), bytes.begin(), bytes.end());
        seeds->push_back(seed);
    }
    // A stage: floors, a slope, a small rolling stage and an area of two
    // overlapping parts.
    ToolBankWriter stage;
    ToolAddCollMesh(&stage, 0, ToolCollMeshSquare(3.0f, 1, 1.0f));
    ToolAddCollMesh(&stage, 0, ToolCollMeshSlope(2.0f, 2));
    ToolAddCollMesh(&stage, 0, ToolCollMeshStage(2, 2, 1.0f));
    // The two boxes share the unit cube from (0, 0, 0) to (1, 1, 1), so a point in it is inside
    // two parts of one area.
    ToolCollMesh area = ToolCollMeshBox({-1, 0, 0}, {1, 1, 1});
    area.parts.push_back(ToolCollMeshBox({0, 0, 0}, {2, 2, 2}).parts[0]);
    ToolAddCollMesh(&stage, 0, area);
    ToolAddCollMesh(&stage, 0, ToolCollMeshBox({-5, -5, 4}, {5, 5, 5}));
    std::vector<uint8_t> bytes;
    if (!stage.Build(&bytes)) return false;
    FuzzSeed seed{"stage.bnk", {4, 0x25, 0x40}};
    seed.bytes.insert(seed.bytes.end(), bytes.begin(), bytes.end());
    seeds->push_back(seed);
    return true;
}

static bool EventSceneSeeds(std::vector<FuzzSeed>* seeds) {
    // The sample event bank, one without its effect entries, and a bank
    // whose effect block is cut short.
    ToolBankWriter full;
    // The number must stay equal to kBank of the event scene target, which loads the input as that
    // bank and looks for the scene that uses it.
    if (!ToolSampleEventBank(238, &full, false)) return false;
    ToolBankWriter empty;
    // A bank that loads properly but has no effect entry. The scene must still be created, because
    // the target aborts if it gets none.
    empty.Add(0, "NONE", {0, 0, 0, 0});
    ToolAbda abda = ToolSimpleQuadEffect(8.0f, 8.0f, 0.0f, 30.0f);
    std::vector<uint8_t> cut = ToolWriteAbda(abda);
    // Half of a valid effect block, so its start looks right and its offsets lead past the end. It
    // is put in twice and followed by a whole ABRS block, so only the effect data is at fault.
    cut.resize(cut.size() / 2);
    ToolBankWriter shortBank;
    shortBank.Add(0, "ABDA", cut);
    shortBank.Add(0, "ABDA", cut);
    shortBank.AddEmpty(0);
    shortBank.Add(0, "ABRS", ToolWriteAbrs({}));
    for (auto& [name, writer] : {std::pair<const char*, ToolBankWriter*>{"event.bnk", &full},
                                 {"no_effect.bnk", &empty},
                                 {"short_effect.bnk", &shortBank}}) {
        std::vector<uint8_t> bytes;
        if (!writer->Build(&bytes)) return false;
        seeds->push_back({name, bytes});
    }
    return true;
}

// Effect blocks: length of the "ABDA" block, the block, then an "ABRS"
// block. A flat effect with modules, keys and successors; a hierarchy with
// attachments and links; and one effect with distance levels and culls.
static bool EffectDataSeeds(std::vector<FuzzSeed>* seeds) {
    // Writes the four-byte length, the ABDA block and the ABRS block, as the effect target takes
    // them apart. An empty block from either writer makes the result false, though the seed has
    // been appended by then.
    auto seed = [&](const char* name, const ToolAbda& abda, const std::vector<ToolAbrsItem>& items) {
        const std::vector<uint8_t> a = ToolWriteAbda(abda);
        const std::vector<uint8_t> r = ToolWriteAbrs(items);
        FuzzSeed s{name, std::vector<uint8_t>(4, 0)};
        KoChunkStore32(s.bytes.data(), uint32_t(a.size()));
        s.bytes.insert(s.bytes.end(), a.begin(), a.end());
        s.bytes.insert(s.bytes.end(), r.begin(), r.end());
        seeds->push_back(std::move(s));
        return !a.empty() && !r.empty();
    };
    const std::vector<uint8_t> payload(16, 0x33);
    // "TEST" is the one tag that the effect target registers a holder for, so these items load
    // there. The middle one is empty and leaves a hole in the list.
    const std::vector<ToolAbrsItem> items = {
        {ToolAbrsItemBlock("TEST", payload), 10}, {{}, 11}, {ToolAbrsItemBlock("TEST", payload, 0x40), 12}};

    ToolVqModule move;
    // Type 1 is the effect target's own ParamModule, which asks for 16 bytes of parameters; the
    // vector below gives it exactly those. It is active from 1 to 4, so it starts and ends within
    // the frames that the target plays.
    move.type = 1;
    move.start = 1.0f;
    move.end = 4.0f;
    move.flags = 1;
    move.params = std::vector<uint8_t>(16, 0);
    ToolVqModule missing;
    missing.type = 4242;
    ToolVqLeaf quad;
    quad.kind = 8;
    quad.halfWidth = quad.halfHeight = 2.0f;
    quad.interval = 1.0f;
    quad.minLife = 3.0f;
    quad.lists[0] = {0, 1};
    quad.lists[3] = {2};
    quad.moduleLists.push_back(ToolVqModuleList{0, 1, 0, -1, {move}});
    // A copy of the good leaf with another kind and a module of type 4242. It stands beside the
    // good leaf in one node, so a leaf that fails must not take its neighbour with it.
    ToolVqLeaf broken = quad;
    broken.kind = 0;
    broken.moduleLists = {ToolVqModuleList{0, 0, 0, -1, {missing}}};
    ToolVqNode first;
    first.leaves = {quad, broken};
    first.endTime = 3.0f;
    first.repeat = 2;
    first.successors = {{2, 0, 1}, {1, 1, 5}};
    ToolVqNode second;
    second.flags = 0x20;
    second.leaves = {quad};
    // The second node attaches to node 0, the one in front of it, and names a bone as well.
    second.attachKind = 2;
    second.attachTarget = 0;
    second.boneName = "root";
    ToolAbda flat;
    ToolVqEffect effect;
    effect.keys = {{0.0f, 1, 2}, {2.0f, 3, 4}};
    effect.nodes = {first, second};
    flat.effects = {effect};

    ToolVqNode tree;
    tree.flags = 1 | 0x100;
    ToolVqLeaf child = quad;
    child.flags = 0x200;
    child.linkTarget = 0;
    child.boneChildren = 1;
    // Both children are copies of the first leaf and link to number 0, that first leaf, so its
    // position in the list must not change.
    tree.leaves = {quad, child, child};
    ToolAbda hierarchy;
    ToolVqEffect treeEffect;
    treeEffect.nodes = {tree};
    treeEffect.startDelay = 1.0f;
    treeEffect.endTime = 5.0f;
    // An effect marked as absent stands next to a real one, so the bank counts two effects and
    // only the first can be played.
    ToolVqEffect none;
    none.present = false;
    hierarchy.effects = {treeEffect, none};

    ToolVqLeaf levels = quad;
    // Near and far distance are equal, so the range between them is empty and any division by
    // their difference would be a division by zero.
    levels.nearDistance = 10.0f;
    levels.farDistance = 10.0f;
    levels.flags = 0x4 | 0x10 | 0x20;
    levels.nearCull = 1.0f;
    levels.farCull = 100.0f;
    ToolVqNode culled;
    culled.flags = 1 | 0x8 | 0x40;
    culled.cullDistance = 4.0f;
    culled.leaves = {levels};
    ToolAbda distance;
    ToolVqEffect far;
    far.flags = 0x1 | 0x8;
    far.nodes = {culled};
    distance.effects = {far};

    // The game's particle, light and quad modules on one leaf.
    ToolMpbtParams particles;
    // Two to four particles a step against a limit of eight: the pool is full after two steps at
    // the earliest and four at the latest, so the run also covers emission into a full pool.
    particles.minPerStep = 2;
    particles.maxPerStep = 4;
    particles.maxLive = 8;
    particles.trailMode = 2;
    particles.align = 2;
    particles.boxVelocity[1] = 1.0f;
    ToolVqModule mpbt = ToolMpbtModule(particles, {{2.0f, {1, 0, 0, 1}}, {4.0f, {0, 0, 1, 0.5f}}}, 1);
    ToolVqModule msld;
    msld.type = 373;
    msld.params = ToolWriteMsldParams(ToolMsldParams());
    ToolMpbeParams quadParams;
    quadParams.scroll[0] = 0.5f;
    quadParams.scrollLast = -1;
    // Only the corners 0 and 3 are changed, and the others keep their defaults, so moving and
    // colour-changing corners share a quad with still ones.
    ToolMpbeCorner corners[4];
    corners[0].end[0] = 8.0f;
    corners[0].moveLast = 6;
    corners[3].colorLast = 4;
    ToolVqModule mpbe = ToolMpbeModule(quadParams, corners);
    ToolVqLeaf game = quad;
    game.moduleLists = {ToolVqModuleList{0, 0, 0, -1, {mpbt, msld, mpbe}}};
    ToolVqNode gameNode;
    gameNode.leaves = {game};
    ToolAbda modules;
    ToolVqEffect moduleEffect;
    moduleEffect.nodes = {gameNode};
    modules.effects = {moduleEffect};

    // Colour, scene, placement, emitter and game modules, three leaves an
    // emission.
    ToolEmitter emitter;
    emitter.cells = 1;
    emitter.columns = emitter.rows = 4;
    // The grid of 4 x 4 has the cells 0 to 15, and the range starts at 14 and ends at 1. The first
    // cell lies behind the last one, so a plain last minus first would be negative.
    emitter.firstCell = 14;
    emitter.lastCell = 1;
    emitter.cellLoop = 1;
    emitter.randomStart = 1;
    emitter.sizeCurve = 1;
    emitter.curveKeys.resize(3);
    emitter.colorKeys.resize(3);
    emitter.colorKeys[1].duration = 5.0f;
    emitter.colorLoop = 1;
    emitter.rotation = 3;
    emitter.facing = 2;
    emitter.shape = 3;
    // Three particles an emission fill the pool of six with two emissions, so a third one has to
    // do without free places or reuse them.
    emitter.perEmission = 3;
    emitter.pool = 6;
    emitter.preRoll = 3.0f;
    ToolPointTrail band;
    band.fadeStart = 2.0f;
    // A fade of no length: code that divides by it needs a case of its own.
    band.fadeLength = 0.0f;
    band.repeats = 3;
    band.twistGuard = 1;
    band.colorMode = 2;
    ToolPointTrail curved;
    curved.straight = 0;
    curved.textureMode = 1;
    curved.historyMinusOne = 2;
    ToolLensFlare flare;
    flare.angleRange = 30;
    flare.elements.resize(3);
    flare.elements[1].moveStart = 0.0f;
    flare.elements[1].speed = 0.1f;
    ToolColorKeys keys;
    // Gives every colour channel the same two keys, one set by hand and one left at its defaults.
    for (auto& k : keys.keys) k = {ToolColorKey{0.5f, 1, 3.0f, 2.0f, 0, 1, 0}, ToolColorKey{}};
    ToolColorRandomKeys randomKeys;
    randomKeys.randomKind = 3;
    for (auto& k : randomKeys.keys) k = {ToolColorRandomKey{}};
    ToolColorLookup lookup;
    lookup.keys = {{10.0f, {1, 1, 1, 1}}, {20.0f, {0, 0, 0, 1}}};
    // The angle lookup has the same keys as the distance lookup and differs only in the switch, so
    // the numbers 10 and 20 are read once as distances and once as degrees or the like.
    ToolColorLookup angle = lookup;
    angle.byAngle = true;
    ToolPathSpread path;
    path.closed = 1;
    // Resizing makes three points with default values; the second is then moved along x and the
    // third along z, so a closed path goes round a triangle and not along a line.
    path.points.resize(3);
    path.points[1].position[0] = 4.0f;
    path.points[1].facing = 2;
    path.points[2].position[2] = 4.0f;
    const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
    ToolModelMotion motion;
    motion.crossFade = 1;
    motion.carryRoot = 1;
    motion.entries.resize(2);
    motion.entries[0].endFrame = 3.0f;
    motion.entries[1].loops = 2;
    motion.entries[1].rotationMode = 4;
    ToolMotionSequence sequence;
    sequence.entries.resize(2);
    sequence.entries[0].speed = -1.0f;
    sequence.entries[1].syncKind = 1;
    sequence.entries[1].syncLoops = 1;
    ToolTwoPointTrail twoPoint;
    twoPoint.fadeStart = 3.0f;
    twoPoint.shapeA = 2;
    twoPoint.shapeAmountA = 1.0f;
    twoPoint.colorMode = 3;
    ToolVqLeaf placed = quad;
    // A minimum of three leaves for each emission, so every module in the list below runs on
    // several leaves of the same node at once.
    placed.minCount = 3.0f;
    placed.moduleLists = {ToolVqModuleList{0,
                                           0,
                                           0,
                                           -1,
                                           {ToolEmitterModule(emitter, false),
                                            ToolEmitterModule(emitter, true),
                                            ToolColorWaveModule({}),
                                            ToolColorRandomWaveModule({}),
                                            ToolColorKeysModule(keys),
                                            ToolColorRandomKeysModule(randomKeys),
                                            ToolColorLookupModule(lookup),
                                            ToolColorLookupModule(angle),
                                            ToolBackgroundColorModule(),
                                            ToolCameraRollModule(1),
                                            ToolCameraPlacementModule({}),
                                            ToolDetachModule(1.0f, 0),
                                            ToolFanSpreadModule({}),
                                            ToolLineSpreadModule(a, b),
                                            ToolTransformSelectModule({ToolTransform{}, ToolTransform{}}, 4),
                                            ToolPathSpreadModule(path),
                                            ToolPointLightModule(1, 2, 3),
                                            ToolScaleAccelModule(1, 0, 0, 0),
                                            ToolEventModule(5300, {7}),
                                            ToolEventModule(5400, {2, 10004, 10}),
                                            ToolEventModule(5500, {100}),
                                            ToolEventModule(810004, {5, 2, 0x41200000, 5, 0}),
                                            ToolEventModule(810003, {0, 0, 3, 77}),
                                            ToolMotionFrameModule(1.0f, 0.0f, 5.0f),
                                            ToolModelSelectModule(2, 2, 1.0f),
                                            ToolModelMotionModule(motion),
                                            ToolMotionSequenceModule(sequence),
                                            ToolTwoPointTrailModule(twoPoint)}}};
    ToolVqNode placedNode;
    placedNode.leaves = {placed};
    ToolAbda placements;
    ToolVqEffect placedEffect;
    placedEffect.nodes = {placedNode};
    placements.effects = {placedEffect};

    // The transform, source, keyed, texture, UV, camera-facing and strip
    // modules on one leaf.
    const float one[3] = {1.0f, 0.5f, 0.25f}, two[3] = {2.0f, 1.0f, 3.0f};
    // One key with equal lower and upper bounds, so its random value and duration are in effect
    // fixed. `stop` is a copy that does not continue, which ends the sequence.
    ToolKeyedKey key;
    key.lo[0] = key.hi[0] = 4.0f;
    key.durLo = key.durHi = 3.0f;
    ToolKeyedKey stop = key;
    stop.cont = 0;
    ToolCellRange cells;
    cells.first = 14;
    cells.last = 1;
    cells.loop = 1;
    ToolStrip strip;
    strip.strips = 2;
    strip.fadeIn = 2;
    strip.reshapeInterval = 3.0f;
    strip.controls = {{0.0f, 0, -1, {0, 0, 0}, {1, 1, 1}}, {1.0f, 2, -1, {0, 8, 0}}};
    // Makes a module from a type number and finished parameter bytes, with the defaults for the
    // rest. Where a writer takes the type too, as with 27, 44 and 25, both numbers must be the
    // same or the parameters will not fit the module.
    auto block = [](uint32_t type, std::vector<uint8_t> params) {
        ToolVqModule m;
        m.type = type;
        m.params = std::move(params);
        return m;
    };
    ToolVqLeaf moving = quad;
    moving.moduleLists = {ToolVqModuleList{
        0,
        0,
        0,
        -1,
        {ToolSourceModule(701, {0}, ToolParamBlock().F(1).I(0).I(2).F(0).F(40)),
         ToolKeyedSourceModule(708, {0}, {ToolWriteSourceKey(10, 2, 1), ToolWriteSourceKey(20, 2, 1)},
                               ToolParamBlock().I(0)),
         block(550, {}), block(1, ToolWriteFixedTransform(1, one, 0, 0)),
         block(27, ToolWriteRandomSineTransform(27, std::vector<float>(16, 2.0f).data(), 0, 1)),
         ToolKeyedModule(48, {key, stop}), ToolKeyedModule(11, {key}, 0, 3),
         block(44, ToolWriteRandomTransform(44, one, two, 3, 1)), block(301, ToolWriteUvScroll(0.25f, 0.0f, 0, 0)),
         block(254, ToolWriteCellRange(cells)), block(150, ToolWriteFaceCamera(0, 0.0f, 0)), ToolStripModule(strip)}}};
    // A random rotation accelerating past any angle: its steps saturate and
    // its angles wrap.
    const float fast[3] = {3e7f, -3e7f, 1e30f};
    ToolVqLeaf spinning = quad;
    spinning.moduleLists = {ToolVqModuleList{0, 0, 0, -1, {block(25, ToolWriteRandomTransform(25, fast, fast, 2, 0))}}};
    ToolVqNode movingNode;
    movingNode.leaves = {moving, spinning};
    ToolAbda transforms;
    ToolVqEffect transformEffect;
    transformEffect.nodes = {movingNode};
    transforms.effects = {transformEffect};

    // Inputs that once stalled a frame: a band whose fade length is a tiny
    // fraction of a frame, and a particle system asking for 2,130,706,432
    // particles a step.
    ToolTwoPointTrail quickFade = twoPoint;
    // The value is below the smallest normal float, about 1.18e-38. One frame divided by it gives
    // some 1.7e38 steps, so a loop that counts them would never come to an end.
    quickFade.fadeLength = 5.98e-39f;
    ToolMpbtParams flood = particles;
    // The minimum, 0x7F000000, is also far above the maximum of 1, so the two bounds are the wrong
    // way round. The limit of eight live particles is still the one copied from `particles`.
    flood.minPerStep = 2130706432;
    flood.maxPerStep = 1;
    // Wraps a list of modules in one leaf, node, effect and bank, so each of the following seeds
    // tests one module alone. The leaf is copied from `quad`, and its own module list is replaced.
    auto oneLeaf = [&](const std::vector<ToolVqModule>& list) {
        ToolVqLeaf leaf = quad;
        leaf.moduleLists = {ToolVqModuleList{0, 0, 0, -1, list}};
        ToolVqNode node;
        node.leaves = {leaf};
        ToolVqEffect effect;
        effect.nodes = {node};
        ToolAbda abda;
        abda.effects = {effect};
        return abda;
    };
    const ToolAbda fadeStall = oneLeaf({ToolTwoPointTrailModule(quickFade)});
    const ToolAbda floodStall = oneLeaf({ToolMpbtModule(flood, {{2.0f, {1, 0, 0, 1}}}, 0)});
    // A quad whose corner colours lie far outside a byte (and one not a
    // number) and one of whose colour spans does not fit 32 bits.
    ToolMpbeCorner wildCorners[4];
    wildCorners[0].startColor[0] = 4.2946e9f;
    wildCorners[1].endColor[2] = -3.0e12f;
    wildCorners[1].colorLast = 2;
    wildCorners[2].startColor[3] = std::nanf("");
    // From -1098907648 to 1077936128 is 2176843776 frames, above the signed 32-bit limit of
    // 2147483647, so the span has to be worked out in a wider type.
    wildCorners[3].colorFirst = -1098907648;  // a span past 32 bits
    wildCorners[3].colorLast = 1077936128;
    const ToolAbda wildColours = oneLeaf({ToolMpbeModule(ToolMpbeParams(), wildCorners)});
    // A cell range over a grid whose cell count does not fit 32 bits.
    ToolCellRange hugeGrid;
    // 65540 columns times 1754882389 rows is about 1.15e14 cells. The first and last cell are
    // small, so only the product is out of range.
    hugeGrid.columns = 65540;
    hugeGrid.rows = 1754882389;
    hugeGrid.last = 1;
    const ToolAbda cellOverflow = oneLeaf({block(254, ToolWriteCellRange(hugeGrid))});
    // A sine move whose phase is not a number.
    const float sineFirst[3] = {0.0f, 1.0f, 2.0f}, sineSecond[3] = {3.0f, 4.0f, 5.0f};
    const ToolAbda sineNaN =
        oneLeaf({block(6, ToolWriteSineTransform(6, 10.0f, sineFirst, sineSecond, std::nanf("")))});

    // The calls are joined with &&, so the first failure stops the rest and the function returns
    // false. The order here is also the order of the seeds in the list.
    return seed("flat.bin", flat, items) && seed("hierarchy.bin", hierarchy, items) &&
           seed("distance.bin", distance, {}) && seed("modules.bin", modules, items) &&
           seed("place_modules.bin", placements, items) && seed("transforms.bin", transforms, items) &&
           seed("band_fade_stall.bin", fadeStall, items) && seed("particle_flood.bin", floodStall, items) &&
           seed("quad_wild_colours.bin", wildColours, items) && seed("cell_grid_overflow.bin", cellOverflow, items) &&
           seed("sine_phase_nan.bin", sineNaN, items);
}

// Takes the length from the string object, so a zero byte inside the text is kept, and no
// terminating zero is added.
static std::vector<uint8_t> TextBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

static bool ChunkDataSeeds(std::vector<FuzzSeed>* seeds) {
    const std::vector<uint8_t> gbid = ToolMakeGbid("SAMPLE GAME", {"1 PLAY", "CONTINUE"});
    seeds->push_back({"dizereve.bin", ToolChunkFileBytes({{"AAAA", TextBytes("first")}, {"GBID", gbid}})});
    seeds->push_back({"empty_chunk.bin", ToolChunkFileBytes({{"GBID", {}}, {"ZZZZ", TextBytes("z")}})});
    // The chunk's stated size of 90 goes with only three bytes of data, so a reader that trusts
    // the size runs past the end of the file.
    seeds->push_back({"cut_chunk.bin", ToolChunkFileBytes({{"AAAA", TextBytes("a")}, {"GBID", TextBytes("abc"), 90}})});
    return true;
}

static bool GameCostSeeds(std::vector<FuzzSeed>* seeds) {
    seeds->push_back({"two_costs.bin", ToolChunkFileBytes({{"GBID", ToolMakeGbid("GAME", {"1 PLAY", "CONTINUE"})}})});
    // The names hold printf directives. They must be printed as arguments and never used as the
    // format itself; with "%n" or a width of 999999 a mix-up would show at once.
    seeds->push_back(
        {"format_names.bin", ToolChunkFileBytes({{"GBID", ToolMakeGbid("%s%n", {"%s%n%x", "%%", "", "%999999d"})}})});
    std::vector<uint8_t> unterminated = ToolMakeGbid("GAME", {});
    // From byte 256 on, each byte is between 0x80 and 0xFF: 256 gives 0x80 and 383 gives 0xFF.
    // None is zero, so the texts in that part have no end inside the record.
    for (size_t i = 256; i < unterminated.size(); ++i) unterminated[i] = static_cast<uint8_t>(0x80 + i % 0x80);
    seeds->push_back({"unterminated.bin", ToolChunkFileBytes({{"GBID", unterminated}})});
    // One record is shorter and the next longer than usual. Both are filled with a single letter,
    // so no text in them ends with a zero.
    seeds->push_back({"short.bin", ToolChunkFileBytes({{"GBID", std::vector<uint8_t>(270, 'A')}})});
    seeds->push_back({"long.bin", ToolChunkFileBytes({{"GBID", std::vector<uint8_t>(600, 'B')}})});
    return true;
}

static bool DiskVolumeSeeds(std::vector<FuzzSeed>* seeds) {
    std::vector<ToolVolumeArea> areas(3);
    areas[0].spec.magic = "SKIP";
    areas[0].spec.reservedKb = 2;
    // 3 KB in segments of 1 KB are three full segments. The 5 KB below in segments of 2 KB are
    // also three, but the last is only half full, which is the case in which a segment's length
    // differs from its slot.
    areas[1].data = ToolVolumeData(3 * 1024, 1);
    areas[1].spec.segmentKb = 1;
    areas[2].data = ToolVolumeData(5 * 1024, 2);
    areas[2].spec.minor = 1;
    areas[2].spec.segmentKb = 2;
    seeds->push_back({"volume.img", ToolVolumeBytes(areas)});
    // The image alone, without the skipped area in front, so the search finds a header at the very
    // start of the volume.
    seeds->push_back({"one_image.img", ToolVolumeBytes({areas[1]})});
    return true;
}

static bool RouteResolverSeeds(std::vector<FuzzSeed>* seeds) {
    // A destination of 0 with a gateway is a default route, and both interfaces have one. The
    // reader must go by the interface name and not take the first such line.
    seeds->push_back(
        {"route.txt", TextBytes(ToolRouteTable({{"eth0", ToolIpv4(192, 168, 0, 0), 0, 1, ToolIpv4(255, 255, 255, 0)},
                                                {"eth0", 0, ToolIpv4(192, 168, 0, 1), 3, 0},
                                                {"eth1", 0, ToolIpv4(10, 0, 0, 1), 3, 0}}))});
    seeds->push_back({"resolv.txt", TextBytes("search example\nnameserver 8.8.8.8\nnameserver 8.8.4.4\n")});
    return true;
}

static bool OperatorTextSeeds(std::vector<FuzzSeed>* seeds) {
    // The first text comes from the default image record and the second from one with a longer
    // name and another version, so the place where the fields begin shifts between the two.
    seeds->push_back({"release_image.txt", TextBytes(ToolReleaseImageText(ToolReleaseImage()))});
    ToolReleaseImage longName;
    longName.name = "LONGNAME";
    longName.version = "12";
    seeds->push_back({"release_image_long_name.txt", TextBytes(ToolReleaseImageText(longName))});
    seeds->push_back({"ifconfig.txt", TextBytes("eth0      Link encap:Ethernet  HWaddr 00:D0:F1:00:12:34  \n"
                                                "          inet addr:192.168.1.20  Bcast:192.168.1.255\n")});
    return true;
}

static bool FontFilesSeeds(std::vector<FuzzSeed>* seeds) {
    ToolTgaImage image;
    image.width = 3;
    image.height = 2;
    image.bitsPerPixel = 24;
    // The first row is one pixel three times and the second has three different ones. In
    // run-length form the same image therefore offers both something to repeat and something to
    // store plainly.
    image.pixels = {1, 2, 3, 1, 2, 3, 1, 2, 3, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    seeds->push_back({"rgb.tga", ToolTgaBytes(image)});
    image.runLength = true;
    seeds->push_back({"rgb_rle.tga", ToolTgaBytes(image)});
    ToolTgaImage font = ToolSampleFontImage(4, 6);
    seeds->push_back({"font_rle.tga", ToolTgaBytes(font)});
    // The packet byte 0x85 asks for six repeats of one pixel (its low seven bits plus one), while
    // the 2 x 2 image has room for only four.
    seeds->push_back({"overflow_rle.tga", ToolTgaRunLengthBytes(2, 2, 32, {{0x85, {1, 2, 3, 4}}})});
    // 119 bytes whose header asks 4098 x 23298 pixels (380 MB): twenty
    // repeat packets cannot give them.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> packets(20, {0xFF, {9, 8, 7, 6}});
    std::vector<uint8_t> huge = ToolTgaRunLengthBytes(4098, 23298, 32, packets);
    // A last packet byte without its pixel, so the data also ends in the middle of a packet. It
    // brings the file to the 119 bytes named above: 18 of header, 100 of packets and this one.
    huge.push_back(0x80);
    seeds->push_back({"huge_header_rle.tga", huge});
    seeds->push_back({"huge_header.tga", ToolTgaBytes([] {
                          ToolTgaImage image;
                          image.width = 1;
                          image.height = 1;
                          image.pixels = {1, 2, 3, 4};
                          return image;
                      }())});
    // Changes the width in the seed just appended, low byte first: 02 10 is 0x1002, or 4098. It
    // goes through back(), so nothing may be appended between that seed and these two lines.
    seeds->back().bytes[12] = 0x02;
    seeds->back().bytes[13] = 0x10;  // 4098 wide, one pixel given
    seeds->push_back({"font.abc", ToolAbcBytes(ToolSampleFontGlyphs())});
    return true;
}

// Settings and statistics records as the backup manager makes them (its
// defaults, without a board), then changed field by field, each followed by
// a script of steps {step, argument}: plays and continues on a moving clock,
// the three operator pages opened, stepped through and left, gun positions.
static bool BackupRecordsSeeds(std::vector<FuzzSeed>* seeds) {
    // A manager made here goes again; one the caller has stays, reset.
    const bool made = CBackupMgr::Get() == nullptr;
    // Set before the manager is made and loaded, so that its records come from the defaults and
    // not from a board. The setting is not put back afterwards.
    AppSetSystemUsed(0);
    if (made) CBackupMgr::Create(640, 480);
    CBackupMgr::Load();
    CBackupMgr::ClearStats();
    std::vector<uint8_t> settings(sizeof(BackupSettings));
    // Both records are copied while the manager is alive; the pointers it gives out are not used
    // after Destroy. Load and ClearStats come first, so the copies hold starting values and not
    // what an earlier user of the manager left.
    std::memcpy(settings.data(), CBackupMgr::GetSettings(), settings.size());
    const std::vector<uint8_t> stats(CBackupMgr::GetStats(), CBackupMgr::GetStats() + BACKUP_STATS_SIZE);
    if (made) CBackupMgr::Destroy();
    auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    std::vector<uint8_t> script;
    auto step = [&script](uint8_t kind, uint8_t argument) {
        script.push_back(kind);
        script.push_back(argument);
    };
    // For each of the three pages, one step to open it, one without buttons and eight rounds of
    // press and release. The step of 0 after each press lets the button go, so the next press is a
    // new one.
    for (uint8_t page = 0; page < 3; ++page) {
        step(6, page);
        step(7, 0);  // entered
        for (int i = 0; i < 8; ++i) {
            step(7, 0x10);  // SERVICE: the next line
            step(7, 0);
            step(7, 0x20);  // TEST: change it or leave
            step(7, 0);
        }
    }
    // Each round is nine steps and passes the mode twice, with the clock steps 40 and 200. With
    // 102 steps for the pages and 5 gun positions the script has 143 steps, or 286 bytes.
    for (uint8_t mode : {0, 1, 1, 0}) {
        step(5, 0);
        step(0, mode);
        step(1, 40);
        step(2, 0);
        step(3, 0);
        step(0, mode);
        step(1, 200);
        step(2, 0);
        step(4, 0);
    }
    // The positions are the ends of the byte's range and the values on both sides of its middle,
    // where a signed reading changes sign.
    for (uint8_t at : {0, 1, 0x7F, 0x80, 0xFF}) step(8, at);

    auto seed = [&](const char* name, const std::vector<uint8_t>& s, const std::vector<uint8_t>& t) {
        // Settings, statistics and script follow each other without lengths. The first two must
        // keep their exact sizes, or the target would read the script at the wrong place.
        FuzzSeed made{name, s};
        made.bytes.insert(made.bytes.end(), t.begin(), t.end());
        made.bytes.insert(made.bytes.end(), script.begin(), script.end());
        seeds->push_back(std::move(made));
    };
    seed("defaults.bin", settings, stats);
    // Every settings field past its range (MATCH COUNT 0, the mission
    // points 250 and 0 among them), and all ones.
    std::vector<uint8_t> wild = settings;
    const size_t fields = offsetof(BackupSettings, region);
    // Spreads ten values over the fields from `region` on: 7, 38, 69, 100 and so on up to 255, and
    // the last wraps from 286 to 30. The three named fields are then set again with values of
    // their own.
    for (size_t i = 0; i < 10; ++i) wild[fields + i] = static_cast<uint8_t>(7 + 31 * i);
    wild[offsetof(BackupSettings, matchCount)] = 0;
    wild[offsetof(BackupSettings, initialMissionPoint)] = 250;
    wild[offsetof(BackupSettings, maxMissionPoint)] = 0;
    seed("settings_out_of_range.bin", wild, stats);
    seed("settings_all_ones.bin", std::vector<uint8_t>(settings.size(), 0xFF), stats);
    // A gun calibration whose edges meet the centre, and one turned round.
    std::vector<uint8_t> gun = settings;
    // Twelve bytes are six 16-bit numbers, and all become 0x8080. Edges and centre are thus equal,
    // and a division by the distance between them would be a division by zero.
    for (size_t i = 0; i < 12; ++i) gun[offsetof(BackupSettings, gunAdjust) + i] = 0x80;
    seed("gun_edges_at_centre.bin", gun, stats);
    for (size_t i = 0; i < 6; ++i) {
        // The first pair becomes 0xF000, the second 0x8000 and the third 0x1000, so the values
        // fall where a normal calibration has them rise. All twelve bytes are replaced, so nothing
        // of the previous case remains.
        const uint16_t value = static_cast<uint16_t>(i == 2 || i == 3 ? 0x8000 : i < 2 ? 0xF000 : 0x1000);
        gun[offsetof(BackupSettings, gunAdjust) + 2 * i] = static_cast<uint8_t>(value);
        gun[offsetof(BackupSettings, gunAdjust) + 2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
    seed("gun_turned_round.bin", gun, stats);
    // Statistics: counts and times at their ends, time without plays,
    // shortest above longest, full histograms.
    std::vector<uint8_t> full(stats.size(), 0xFF);
    seed("stats_all_ones.bin", settings, full);
    std::vector<uint8_t> odd = stats;
    // The play counts are 0, 1 and 2, all with the same huge time of 0x7FFFFFFFFFF0, so the first
    // entry has time without a play and its average would divide by zero.
    for (uint32_t i = 0; i < 3; ++i) {
        put32(odd, BACKUP_STATS_PLAYS + 4 * i, i);
        put32(odd, BACKUP_STATS_PLAY_TIME + 8 * i, 0xFFFFFFF0u);
        put32(odd, BACKUP_STATS_PLAY_TIME + 8 * i + 4, 0x7FFFu);
        put32(odd, BACKUP_STATS_CONTINUES + 4 * i, 0xFFFFFFFFu);
        put32(odd, BACKUP_STATS_LONGEST + 8 * i, 1000);
        put32(odd, BACKUP_STATS_SHORTEST + 8 * i, 5000);
    }
    put32(odd, BACKUP_STATS_OPERATING_TIME + 4, 0xFFFFFFFFu);
    // Fills two histograms in one go, which relies on their lying next to each other. The counts
    // go down from 0xFFFFFFFF by one for each bucket, so adding just two of them overflows 32
    // bits.
    for (uint32_t i = 0; i < 2 * BACKUP_HISTOGRAM_BUCKETS; ++i) put32(odd, BACKUP_STATS_HISTOGRAM_VERSUS + 4 * i, ~i);
    seed("stats_odd.bin", settings, odd);
    return true;
}

// The system files of the sample fixture, then each kind of damage: files
// missing, numbers out of range or not numbers, lines without their ends,
// fields cut short, the baseboard named, very long lines.
static std::vector<std::pair<std::string, ToolOsFixture>> OsFixtureVariants() {
    std::vector<std::pair<std::string, ToolOsFixture>> variants;
    ToolOsFixture sample;
    sample.route = ToolRouteTable({{"eth0", ToolIpv4(192, 168, 0, 0), 0, 1, ToolIpv4(255, 255, 255, 0)},
                                   {"eth0", 0, ToolIpv4(192, 168, 0, 1), 3, 0},
                                   {"eth1", 0, ToolIpv4(10, 0, 0, 1), 3, 0}});
    sample.resolver = "nameserver 192.168.0.1\nnameserver 8.8.8.8\n";
    sample.dhcpPid = "4001\n";
    sample.dhcpPidEth1 = "4002\n";
    sample.leaseEth1 = "lease\n";
    variants.push_back({"sample", sample});
    ToolOsFixture none;
    // Goes through the member pointers in kOsFixtureTexts, so a text added to that table is
    // cleared here without a change. An empty text means that the file is not written at all.
    for (std::string ToolOsFixture::*text : kOsFixtureTexts) none.*text = "";
    variants.push_back({"no_files", none});
    ToolOsFixture odd = sample;
    odd.osrelease = std::string(40, 'k');
    odd.bootVersion = "FFFFFFFFF";
    // The first line has no number and the second has one of 23 digits, past what 64 bits hold;
    // the last line also lacks its line end.
    odd.meminfo = "MemTotal:\nMemTotal: 99999999999999999999999 kB";
    odd.cpuinfo = "model name";
    odd.modules = "basebd";
    odd.pci = "  Bus  1, device   0, function  0:";
    odd.ideModel = std::string(100, 'M');
    odd.ideCapacity = "-1";
    odd.nvidiaCard = "Video BIOS:\t";
    odd.dhcpPid = "-4001";
    odd.dhcpPidEth1 = "99999999999999999999";
    odd.lspci = "Multimedia audio controller: %Creative%";
    variants.push_back({"odd", odd});
    ToolOsFixture board = sample;
    board.lspci += "03:00.0 Multimedia audio controller: %Creative% %SB Live% %x%\n";
    board.pci += "  Bus  1, device   0, function  0:\n\t\t\t\t\t\t\n";
    // 0x0fa1 is 4001, the process number of the sample, written in hexadecimal. The other
    // interface's file has the right number with a blank in front and words behind it, so the two
    // test how strictly a number is read.
    board.dhcpPid = "0x0fa1";
    board.dhcpPidEth1 = " 4002 junk";
    board.leaseEth1.clear();
    variants.push_back({"baseboard", board});
    ToolOsFixture longLines = sample;
    // The 3000 letters go in front of the real text and join its first line. That line is far too
    // long for a small buffer, while the lines after it are still good and should be found.
    for (std::string ToolOsFixture::*text : kOsFixtureTexts) longLines.*text = std::string(3000, 'x') + longLines.*text;
    variants.push_back({"long_lines", longLines});
    return variants;
}

static bool OsinfoFilesSeeds(std::vector<FuzzSeed>* seeds) {
    for (const auto& [name, fixture] : OsFixtureVariants())
        seeds->push_back({name + ".bin", FuzzOsFixtureBytes(fixture)});
    return true;
}

// The fixtures, network records for DHCP and static settings, the clients
// running or not, and buttons: SERVICE down the lines, TEST on each.
static bool DhcpFilesSeeds(std::vector<FuzzSeed>* seeds) {
    std::vector<uint8_t> buttons;
    // Ten rounds of three presses, each followed by a release, 60 bytes in all. The target keeps
    // the low six bits of each byte, and all the values used here lie within them.
    for (int i = 0; i < 10; ++i) {
        for (uint8_t b : {0x10, 0x00, 0x20, 0x00, 0x01, 0x00}) buttons.push_back(b);
    }
    int n = 0;
    for (const auto& [name, fixture] : OsFixtureVariants()) {
        // Each fixture is used twice, once with the first settings word 0 and once with 1, which
        // gives ten seeds from the five variants.
        for (uint8_t dhcp : {0, 1}) {
            std::vector<uint8_t> bytes = FuzzOsFixtureBytes(fixture);
            for (int view = 0; view < 2; ++view) {
                std::vector<uint8_t> record(32, 0);
                const uint32_t words[6] = {dhcp,
                                           ToolIpv4(192, 168, 0, 20),
                                           ToolIpv4(255, 255, 255, 0),
                                           ToolIpv4(192, 168, 0, 1),
                                           ToolIpv4(8, 8, 8, 8),
                                           0};
                // The words go to bytes 8 to 31, low byte first, and exactly fill the 32-byte
                // record; the first eight bytes stay zero. Both records of a seed get the same
                // settings.
                for (int w = 0; w < 6; ++w)
                    for (int i = 0; i < 4; ++i) record[8 + 4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
                bytes.insert(bytes.end(), record.begin(), record.end());
            }
            // The counter goes up once for each seed, and its low two bits choose the clients. A
            // static seed always falls on an even number and a DHCP seed on an odd one, so bit 0,
            // eth0's client, is set exactly for the DHCP seeds.
            bytes.push_back(static_cast<uint8_t>(n++ & 3));  // which clients run
            bytes.insert(bytes.end(), buttons.begin(), buttons.end());
            seeds->push_back({name + (dhcp ? "_dhcp.bin" : "_static.bin"), bytes});
        }
    }
    return true;
}

// Pad assignment files: the sample, then entries naming axes and buttons past
// the device's, thresholds and ranges at the ends of their words (an analog
// range of one value among them), comparisons and kinds that are neither,
// values of the wrong type and missing ones; each followed by the devices
// and events that move every axis and button.
static bool PadAssignSeeds(std::vector<FuzzSeed>* seeds) {
    using V = ToolPadValue;
    const std::vector<ToolPadPortAssign> odd = {
        {"ASSIGN_PORT_A",
         {ToolPadButton("KO_PAD_A", 200),
          ToolPadButton("KO_PAD_B", -1),
          ToolPadButton("KO_PAD_X", 11),
          ToolPadAxisThreshold("KO_PAD_UP", 255, "<", INT32_MIN),
          ToolPadAxisThreshold("KO_PAD_DOWN", 1, ">", INT32_MAX),
          ToolPadAxisThreshold("KO_PAD_LEFT", 0, "=", 0),
          ToolPadAnalog("KO_PAD_ANALOG_X", 0, 5, 5, 5),
          ToolPadAnalog("KO_PAD_ANALOG_Y", 1, 32767, 0, -32768),
          ToolPadAnalog("KO_PAD_L2", -3, INT32_MIN, 0, INT32_MAX),
          {"KO_PAD_R2", "Axe", {V::String("1"), V::Real(0.5f), V::Int(3)}},
          {"KO_PAD_START", "Key", {V::Int(1)}},
          {"KO_PAD_SELECT", "", {}},
          {"KO_PAD_NOTHING", "Btn", {V::Int(2)}}}},
        {"ASSIGN_PORT_D", {ToolPadButton("KO_PAD_A", 0), ToolPadAnalog("KO_PAD_ANALOG_X", 63, -100, 0, 100)}},
        {"ASSIGN_PORT_Z", {ToolPadButton("KO_PAD_A", 0)}},
    };
    // Every combination of four ports, seven numbers, four values and three event types, 336
    // events. The numbers 63 and 255 lie past the controls of an ordinary device.
    std::vector<uint8_t> events;
    for (uint8_t port = 0; port < 4; ++port) {
        for (uint8_t number : {0, 1, 2, 5, 11, 63, 255}) {
            for (int16_t value : {int16_t(-32768), int16_t(0), int16_t(32767), int16_t(1)}) {
                for (uint8_t type : {PLATFORM_JOYSTICK_AXIS, PLATFORM_JOYSTICK_BUTTON,
                                     static_cast<uint8_t>(PLATFORM_JOYSTICK_AXIS | PLATFORM_JOYSTICK_INIT)}) {
                    uint8_t bytes[PLATFORM_JOYSTICK_EVENT_SIZE];
                    // The events are encoded by the platform's own function, so the seeds keep to
                    // the format that the reader decodes.
                    PlatformEncodeJoystickEvent({port, value, type, number}, bytes);
                    events.insert(events.end(), bytes, bytes + sizeof bytes);
                }
            }
        }
    }
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"sample.def", ToolSampleGamepadDefText()},
        {"odd.def", ToolGamepadDefText(odd)},
        {"second_symbol.def", ToolGamepadDefText(odd, "PAD", "comment") + ToolSampleGamepadDefText()},
    };
    for (const auto& file : files) {
        // The text's length is put in front in two bytes, low byte first, so a text must stay
        // below 65536 bytes. The target needs it to know where the text ends and the device bytes
        // begin.
        FuzzSeed seed{file.name, {static_cast<uint8_t>(file.text.size()), static_cast<uint8_t>(file.text.size() >> 8)}};
        seed.bytes.insert(seed.bytes.end(), file.text.begin(), file.text.end());
        // Four bytes, one for each port, stand between the text and the events. The same four
        // follow each text, so the files differ only in their assignments.
        for (uint8_t device : {0x88, 0x82, 0x00, 0xBF}) seed.bytes.push_back(device);
        seed.bytes.insert(seed.bytes.end(), events.begin(), events.end());
        seeds->push_back(std::move(seed));
    }
    return true;
}

namespace {

// Inputs that once crashed a target, kept as files under
// tests/fuzz/kept/<target>/ so that every replay and fuzz run starts from them.
bool KeptSeeds(const std::string& target, std::vector<FuzzSeed>* seeds) {
    // The calls that take this object report errors through it instead of throwing, so a problem
    // with the folder becomes a message and a false.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(FUZZ_KEPT_DIR) / target;
    // Having no folder is the normal case for a target without kept inputs, so it counts as
    // success and adds nothing.
    if (!std::filesystem::is_directory(folder, error)) return true;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    }
    if (error) {
        std::fprintf(stderr, "make_seeds: cannot list %s\n", folder.c_str());
        return false;
    }
    // A directory is listed in no particular order, so the paths are sorted to give the same seed
    // order on every machine and run.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream file(path, std::ios::binary);
        // The prefix keeps a stored file from having the same name as a seed made above, which
        // matters if the seeds are written into one folder.
        FuzzSeed seed{"kept-" + path.filename().string(),
                      {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}};
        // The iterators read from the buffer directly and do not set the stream's flags, so what
        // this notices is a file that could not be opened. An empty file passes and becomes an
        // empty seed.
        if (!file.good() && !file.eof()) {
            std::fprintf(stderr, "make_seeds: cannot read %s\n", path.c_str());
            return false;
        }
        seeds->push_back(std::move(seed));
    }
    return true;
}

}  // namespace

// Gives the seeds of one target by its exact name. A new target needs a branch here and a builder;
// without them the call prints a message and fails. On false the list may hold some of the seeds,
// so the caller should not use it.
bool FuzzMakeSeeds(const std::string& target, std::vector<FuzzSeed>* seeds) {
    // Several builders look at the whole list or at its last entry, so they rely on starting with
    // an empty one.
    seeds->clear();
    bool made = false;
    if (target == "chunk_archive_fuzz") {
        made = ChunkArchiveSeeds(seeds);
    } else if (target == "font_files_fuzz") {
        made = FontFilesSeeds(seeds);
    } else if (target == "chunk_data_fuzz") {
        made = ChunkDataSeeds(seeds);
    } else if (target == "game_cost_fuzz") {
        made = GameCostSeeds(seeds);
    } else if (target == "disk_volume_fuzz") {
        made = DiskVolumeSeeds(seeds);
    } else if (target == "operator_text_fuzz") {
        made = OperatorTextSeeds(seeds);
    } else if (target == "route_resolver_fuzz") {
        made = RouteResolverSeeds(seeds);
    } else if (target == "buffer_ini_fuzz") {
        made = BufferIniSeeds(seeds);
    } else if (target == "scene_dblk_fuzz") {
        made = SceneDblkSeeds(seeds);
    } else if (target == "offset_list_fuzz") {
        made = OffsetListSeeds(seeds);
    } else if (target == "property_tree_fuzz") {
        made = PropertyTreeSeeds(seeds);
    } else if (target == "morph_material_fuzz") {
        made = MorphMaterialSeeds(seeds);
    } else if (target == "model_object_fuzz") {
        made = ModelObjectSeeds(seeds);
    } else if (target == "model_data_fuzz") {
        made = ModelDataSeeds(seeds);
    } else if (target == "nl_chunk_fuzz") {
        made = NlChunkSeeds(seeds);
    } else if (target == "scene_holder_fuzz") {
        made = SceneHolderSeeds(seeds);
    } else if (target == "texture_file_list_fuzz") {
        made = TextureFileListSeeds(seeds);
    } else if (target == "texture_container_fuzz") {
        made = TextureContainerSeeds(seeds);
    } else if (target == "link_datagram_fuzz") {
        made = LinkDatagramSeeds(seeds);
    } else if (target == "link_stream_fuzz") {
        made = LinkStreamSeeds(seeds);
    } else if (target == "link_serial_fuzz") {
        made = LinkSerialSeeds(seeds);
    } else if (target == "camera_light_fuzz") {
        made = CameraLightSeeds(seeds);
    } else if (target == "afs_directory_fuzz") {
        made = AfsSeeds(seeds);
    } else if (target == "cue_sheet_fuzz") {
        made = CueSheetSeeds(seeds);
    } else if (target == "timeline_fuzz") {
        made = TimelineSeeds(seeds);
    } else if (target == "se_package_fuzz") {
        made = SePackageSeeds(seeds);
    } else if (target == "layout_desc_fuzz") {
        made = LayoutDescSeeds(seeds);
    } else if (target == "scne_stream_fuzz") {
        made = ScneStreamSeeds(seeds);
    } else if (target == "sfd_header_fuzz") {
        // The two movie targets share a builder. The header target gets blocks of one fixed size,
        // the movie target below whole movies and the halved one.
        made = MovieSeeds(seeds, true);
    } else if (target == "sfd_movie_fuzz") {
        made = MovieSeeds(seeds, false);
    } else if (target == "event_scene_fuzz") {
        made = EventSceneSeeds(seeds);
    } else if (target == "effect_data_fuzz") {
        made = EffectDataSeeds(seeds);
    } else if (target == "bank_load_fuzz") {
        made = BankLoadSeeds(seeds);
    } else if (target == "cpu_think_fuzz") {
        made = CpuThinkSeeds(seeds);
    } else if (target == "ranking_block_fuzz") {
        made = RankingBlockSeeds(seeds);
    } else if (target == "game_state_fuzz") {
        made = GameStateSeeds(seeds);
    } else if (target == "boss_setup_fuzz") {
        made = BossSetupSeeds(seeds);
    } else if (target == "csd_data_fuzz") {
        made = CsdDataSeeds(seeds);
    } else if (target == "area_blob_fuzz") {
        made = AreaBlobSeeds(seeds);
    } else if (target == "coll_mesh_fuzz") {
        made = CollMeshSeeds(seeds);
    } else if (target == "coll_world_fuzz") {
        made = CollWorldSeeds(seeds);
    } else if (target == "pad_assign_fuzz") {
        made = PadAssignSeeds(seeds);
    } else if (target == "osinfo_files_fuzz") {
        made = OsinfoFilesSeeds(seeds);
    } else if (target == "dhcp_files_fuzz") {
        made = DhcpFilesSeeds(seeds);
    } else if (target == "backup_records_fuzz") {
        made = BackupRecordsSeeds(seeds);
    } else if (target == "entity_loader_fuzz") {
        made = EntityLoaderSeeds(seeds);
    } else {
        std::fprintf(stderr, "make_seeds: no seeds for target %s\n", target.c_str());
        return false;
    }
    // The builders return false without a message of their own, so the target's name is printed
    // here, once for all of them.
    if (!made) {
        std::fprintf(stderr, "make_seeds: cannot make the seeds of %s\n", target.c_str());
        return false;
    }
    // The kept files come last and are added only when the builder succeeded, so a target with
    // stored inputs but a failing builder gets an error and not a partial set.
    return KeptSeeds(target, seeds);
}
