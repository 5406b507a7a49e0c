/*
 * Encodes synthetic test movies in memory, with a numbered picture per frame and an optional sine
 * tone, and writes a sample set of them to disk with the shaders that turn their planes into RGB.
 * ToolWriteMovie puts an SFD header at the start of the output; FFmpeg's MPEG muxer then appends
 * the encoded streams through WritePacket. For each picture, FillPicture or FillCard fills a YUV
 * 4:2:0 frame, the encoder takes it, and Drain moves finished packets to the muxer.
 * ToolMakeSampleMovies repeats this for its table of names and skips files whose header already
 * matches.
 */
#include "tools/movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/sfd_movie.h"
#include "tools/text_raster.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

// Points at the caller's vector without owning it; the vector must outlive the muxer's last write.
struct Sink {
    std::vector<uint8_t>* out;
};

// The muxer's output callback. Returning the full size tells FFmpeg that every byte was taken.
int WritePacket(void* opaque, uint8_t* data, int size) {
    Sink* sink = static_cast<Sink*>(opaque);
    sink->out->insert(sink->out->end(), data, data + size);
    return size;
}

// Shows the number's low eight bits as 4 x 2 blocks over the top three quarters, bit 0 at the top
// left, white for a set bit, with a red band below. At 320 x 240 the band starts at row 180, and
// pixel (100, 100) lies in column 1, row 1, which is bit 5. Pictures 256 apart look the same.
void FillPicture(AVFrame* frame, int32_t number, int32_t width, int32_t height) {
    const int32_t band = height * 3 / 4;
    for (int32_t y = 0; y < height; ++y) {
        // Rows are stepped by linesize, which can be larger than the width because FFmpeg pads
        // rows for alignment.
        uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int32_t x = 0; x < width; ++x) {
            uint8_t v = 81;  // red band
            if (y < band) {
                const int32_t bit = (x * 4 / width) + 4 * (y * 2 / band);
                v = (number >> bit) & 1 ? 235 : 16;
            }
            row[x] = v;
        }
    }
    for (int32_t y = 0; y < height / 2; ++y) {
        uint8_t* cb = frame->data[1] + static_cast<ptrdiff_t>(y) * frame->linesize[1];
        uint8_t* cr = frame->data[2] + static_cast<ptrdiff_t>(y) * frame->linesize[2];
        // A chroma row covers two luma rows, so y is doubled before it is compared with the band.
        const bool red = y * 2 >= band;
        for (int32_t x = 0; x < width / 2; ++x) {
            cb[x] = red ? 90 : 128;
            cr[x] = red ? 240 : 128;
        }
    }
}

// The test card's RGB picture: colour bars, the number's squares at the
// blocks' centres (each a bordered square half the block's size, white for
// a set bit), and the name and "FRAME n" on a dark blue band below.
void FillCard(AVFrame* frame, int32_t number, int32_t width, int32_t height, const ToolTextImage& nameText) {
    static const uint8_t kBars[8][3] = {{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                                        {192, 0, 192},   {192, 0, 0},   {0, 0, 192},   {64, 64, 64}};
    const int32_t band = height * 3 / 4;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Drops points outside the picture, so the squares below can be drawn without clipping their
    // loops.
    auto put = [&](int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (y >= band) {
                put(x, y, 16, 24, 96);
            } else {
                const uint8_t* bar = kBars[x * 8 / width];
                put(x, y, bar[0], bar[1], bar[2]);
            }
        }
    }
    const int32_t blockW = width / 4, blockH = band / 2;
    const int32_t side = std::min(blockW, blockH) / 2;
    for (int32_t bit = 0; bit < kToolMovieBits; ++bit) {
        // Centre of the bit's block, written as an odd number of half blocks. At 320 x 240, column
        // 1 and row 1 give cx = 3 * 320 / 8 = 120 and cy = 3 * 180 / 4 = 135.
        const int32_t cx = (2 * ToolMovieBitColumn(bit) + 1) * width / 8;
        const int32_t cy = (2 * ToolMovieBitRow(bit) + 1) * band / 4;
        const bool set = (number >> bit) & 1;
        for (int32_t y = cy - side / 2 - 2; y < cy + side / 2 + 2; ++y) {
            for (int32_t x = cx - side / 2 - 2; x < cx + side / 2 + 2; ++x) {
                // The loops run two pixels past the square on each side, and those extra pixels
                // form the grey edge. With 80 x 90 blocks the side is 40, or 44 with the edge.
                const bool border = y < cy - side / 2 || y >= cy + side / 2 || x < cx - side / 2 || x >= cx + side / 2;
                const uint8_t v = border ? 128 : set ? 255 : 0;
                put(x, y, v, v, v);
            }
        }
    }
    // The name on the band's first line, the count on its second.
    const ToolTextImage count =
        ToolRenderTextLine("FRAME " + std::to_string(number), nameText.height, ToolFontFace::MonoBold);
    // Shares the band's spare height equally above, between and below the two lines. With a 60-row
    // band and text 24 high the gap is (60 - 48) / 3 = 4.
    const int32_t lineGap = (height - band - 2 * nameText.height) / 3;
    const ToolTextImage* lines[2] = {&nameText, &count};
    for (int32_t line = 0; line < 2; ++line) {
        const ToolTextImage& text = *lines[line];
        const int32_t left = (width - text.width) / 2;
        const int32_t top = band + lineGap + line * (text.height + lineGap);
        for (int32_t y = 0; y < text.height; ++y) {
            for (int32_t x = 0; x < text.width; ++x) {
                const int32_t c = text.coverage[static_cast<size_t>(y * text.width + x)];
                if (c == 0) continue;
                uint8_t* p = &rgb[(static_cast<size_t>(top + y) * width + left + x) * 3];
                if (left + x < 0 || left + x >= width || top + y >= height) continue;
                // Blends towards white by coverage: 255 gives pure white, and 128 over a value of
                // 96 gives 175.
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * (255 - c) + 255 * c) / 255);
            }
        }
    }
    // BT.601 studio range, chroma averaged over each 2 x 2.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // The three weights add up to 219, so black becomes 16 and white 235. The 0.5 makes
            // the cast round to nearest.
            row[x] = static_cast<uint8_t>(16 + (65.481 * p[0] + 128.553 * p[1] + 24.966 * p[2]) / 255.0 + 0.5);
        }
    }
    for (int32_t y = 0; y < height / 2; ++y) {
        uint8_t* cb = frame->data[1] + static_cast<ptrdiff_t>(y) * frame->linesize[1];
        uint8_t* cr = frame->data[2] + static_cast<ptrdiff_t>(y) * frame->linesize[2];
        for (int32_t x = 0; x < width / 2; ++x) {
            double r = 0, g = 0, b = 0;
            for (int32_t k = 0; k < 4; ++k) {
                // k / 2 picks the row and k % 2 the column of the 2 x 2 group. Both exist for the
                // last group too, because ToolWriteMovie accepts only even sizes.
                const uint8_t* p = &rgb[(static_cast<size_t>(2 * y + k / 2) * width + 2 * x + k % 2) * 3];
                r += p[0] / 4.0;
                g += p[1] / 4.0;
                b += p[2] / 4.0;
            }
            // Each chroma row's weights add up to 0, so any grey comes out as the neutral 128.
            cb[x] = static_cast<uint8_t>(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0 + 0.5);
            cr[x] = static_cast<uint8_t>(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0 + 0.5);
        }
    }
}

struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
};

// Moves every packet the encoder has ready to the muxer. EAGAIN means it wants another frame and
// EOF that a flush is complete, so both count as success.
bool Drain(AVFormatContext* format, Encoder* encoder, AVPacket* packet) {
    for (;;) {
        const int r = avcodec_receive_packet(encoder->context, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return false;
        // The encoder stamps packets in its own time base, while writing the header may have
        // changed the stream's. From 1/30 to 1/90000, picture 2 moves from 2 to 6000.
        av_packet_rescale_ts(packet, encoder->context->time_base, encoder->stream->time_base);
        packet->stream_index = encoder->stream->index;
        if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
}

bool Fail(const char* what) {
    std::fprintf(stderr, "movie writer: %s\n", what);
    return false;
}

}  // namespace

// Options out of range return before the output is touched, while a failure during encoding
// empties it. Width and height must be even because the chroma planes have half the size in each
// direction.
bool ToolWriteMovie(const ToolMovieOptions& o, std::vector<uint8_t>* out) {
    if (!out || o.width < 16 || o.height < 16 || o.width > SFD_MAX_WIDTH || o.height > SFD_MAX_HEIGHT ||
        (o.width & 1) || (o.height & 1) || o.frames < 1 || (o.audio && (o.audioChannels < 1 || o.audioChannels > 2))) {
        return Fail("options out of range");
    }
    out->clear();
    // The level applies to FFmpeg in the whole process, not just to this call.
    av_log_set_level(AV_LOG_ERROR);  // the encoders' notes on clipped coefficients are expected
    SfdHeader header;
    header.fpsX1000 = 30000;
    // A count of 0 goes into the header when the caller asks for the number of frames to be left
    // out.
    header.frameCount = o.frameCount ? static_cast<uint32_t>(o.frames) : 0;
    header.width = static_cast<uint32_t>(o.width);
    header.height = static_cast<uint32_t>(o.height);
    header.audioRate = o.audio ? static_cast<uint32_t>(o.audioRate) : 0;
    header.audioChannels = o.audio ? static_cast<uint32_t>(o.audioChannels) : 0;
    // The header's room is taken before the muxer starts, so that WritePacket appends the stream
    // directly after it.
    out->resize(SFD_HEADER_MIN_BYTES);
    SfdWriteHeader(header, out->data());

    bool ok = false;
    Sink sink{out};
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    Encoder video, audio;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const int kIoSize = 4096;
    uint8_t* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoSize));
    // Runs once. A break at any failed step jumps to the shared cleanup, and ok becomes true only
    // after the trailer is written.
    do {
        if (!frame || !packet || !ioBuffer) break;
        if (avformat_alloc_output_context2(&format, nullptr, "mpeg", nullptr) < 0 || !format) break;
        // No read or seek callback is given, so the muxer can only write forward, which suits a
        // sink that appends.
        io = avio_alloc_context(ioBuffer, kIoSize, 1, &sink, nullptr, WritePacket, nullptr);
        if (!io) break;
        // The I/O context holds the buffer now; clearing the pointer keeps the cleanup from
        // freeing it twice.
        ioBuffer = nullptr;
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;

        const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
        if (!vcodec) break;
        video.stream = avformat_new_stream(format, nullptr);
        video.context = avcodec_alloc_context3(vcodec);
        if (!video.stream || !video.context) break;
        video.context->width = o.width;
        video.context->height = o.height;
        // One tick is one picture, so a picture's pts is simply its index. This has to agree with
        // the 30000 in the header's fpsX1000.
        video.context->time_base = AVRational{1, 30};
        video.context->framerate = AVRational{30, 1};
        video.context->pix_fmt = AV_PIX_FMT_YUV420P;
        video.context->gop_size = 15;
        // Without B-frames the pictures leave the encoder in display order.
        video.context->max_b_frames = 0;
        // Selects a fixed quantiser, here 3, instead of steering it by bit rate.
        video.context->flags |= AV_CODEC_FLAG_QSCALE;
        video.context->global_quality = FF_QP2LAMBDA * 3;
        video.context->bit_rate = 4000000;
        video.context->rc_max_rate = 0;
        if (avcodec_open2(video.context, vcodec, nullptr) < 0) break;
        video.stream->time_base = video.context->time_base;
        if (avcodec_parameters_from_context(video.stream->codecpar, video.context) < 0) break;

        if (o.audio) {
            const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
            if (!acodec) break;
            audio.stream = avformat_new_stream(format, nullptr);
            audio.context = avcodec_alloc_context3(acodec);
            if (!audio.stream || !audio.context) break;
            audio.context->sample_rate = o.audioRate;
            // Interleaved 16-bit samples: all channels share data[0], which the tone loop relies
            // on.
            audio.context->sample_fmt = AV_SAMPLE_FMT_S16;
            av_channel_layout_default(&audio.context->ch_layout, o.audioChannels);
            audio.context->bit_rate = o.audioChannels * 128000;
            audio.context->time_base = AVRational{1, o.audioRate};
            if (avcodec_open2(audio.context, acodec, nullptr) < 0) break;
            audio.stream->time_base = audio.context->time_base;
            if (avcodec_parameters_from_context(audio.stream->codecpar, audio.context) < 0) break;
        }
        if (avformat_write_header(format, nullptr) < 0) break;

        // The card's name line, sized to the band's two lines.
        const ToolTextImage cardName = o.card.empty()
                                           ? ToolTextImage{}
                                           : ToolRenderTextLine(o.card, (o.height / 4) * 2 / 5, ToolFontFace::MonoBold);
        // Sound for exactly the picture's length, interleaved with it.
        const int64_t totalSamples = static_cast<int64_t>(o.frames) * o.audioRate / 30;
        int64_t samplesDone = 0;
        bool failed = false;
        // After each picture, sound is added until it reaches that picture's end. At 48000 Hz a
        // picture lasts 1600 samples and an MP2 frame holds 1152, so picture 0 is followed by two
        // sound frames (2304 samples) and picture 1 by one more (3456).
        for (int32_t n = 0; n < o.frames && !failed; ++n) {
            // The same AVFrame serves pictures and sound. Unref drops the old buffer and resets
            // the fields, so format and size must be set again before av_frame_get_buffer; the
            // encoder keeps its own reference to a frame it still needs.
            av_frame_unref(frame);
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = o.width;
            frame->height = o.height;
            if (av_frame_get_buffer(frame, 0) < 0) {
                failed = true;
                break;
            }
            if (o.card.empty()) {
                FillPicture(frame, o.firstFrame + n, o.width, o.height);
            } else {
                FillCard(frame, o.firstFrame + n, o.width, o.height, cardName);
            }
            frame->pts = n;
            if (avcodec_send_frame(video.context, frame) < 0 || !Drain(format, &video, packet)) failed = true;
            while (o.audio && !failed && samplesDone < (static_cast<int64_t>(n) + 1) * o.audioRate / 30 &&
                   samplesDone < totalSamples) {
                // The encoder's fixed frame length. Only whole frames are sent, so the sound can
                // run past the last picture by less than one frame.
                const int32_t count = audio.context->frame_size;
                av_frame_unref(frame);
                frame->format = AV_SAMPLE_FMT_S16;
                frame->nb_samples = count;
                frame->sample_rate = o.audioRate;
                av_channel_layout_copy(&frame->ch_layout, &audio.context->ch_layout);
                if (av_frame_get_buffer(frame, 0) < 0) {
                    failed = true;
                    break;
                }
                int16_t* samples = reinterpret_cast<int16_t*>(frame->data[0]);
                for (int32_t i = 0; i < count; ++i) {
                    // Time comes from the running sample count, so the sine continues without a
                    // jump from one frame to the next.
                    const double t = static_cast<double>(samplesDone + i) / o.audioRate;
                    const double v = o.toneAmplitude * std::sin(2.0 * M_PI * o.toneHz * t);
                    for (int32_t c = 0; c < o.audioChannels; ++c) {
                        // An amplitude of 0.25 peaks at 8192. Values above 1 would not fit into 16
                        // bits.
                        samples[i * o.audioChannels + c] = static_cast<int16_t>(std::lround(v * 32767.0));
                    }
                }
                // The audio time base is one sample, so the pts is the count before this frame; it
                // must be set before samplesDone advances.
                frame->pts = samplesDone;
                samplesDone += count;
                if (avcodec_send_frame(audio.context, frame) < 0 || !Drain(format, &audio, packet)) failed = true;
            }
        }
        if (failed) break;
        // A null frame tells the encoder that no more input follows, and Drain then collects what
        // it held back. Both encoders have to be emptied before the trailer ends the stream.
        if (avcodec_send_frame(video.context, nullptr) < 0 || !Drain(format, &video, packet)) break;
        if (o.audio && (avcodec_send_frame(audio.context, nullptr) < 0 || !Drain(format, &audio, packet))) break;
        if (av_write_trailer(format) < 0) break;
        // Pushes what is left in the I/O buffer through WritePacket, so the vector is complete
        // before success is reported.
        avio_flush(io);
        ok = true;
    } while (false);

    avcodec_free_context(&video.context);
    avcodec_free_context(&audio.context);
    if (io) {
        // Freed through the context, since FFmpeg may have replaced the buffer it was first given.
        // avio_context_free does not free it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    av_free(ioBuffer);
    if (format) {
        // The I/O context is gone by now, so its pointer is cleared before the format context and
        // its streams are freed.
        format->pb = nullptr;
        avformat_free_context(format);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (!ok) {
        out->clear();
        return Fail("encoding failed");
    }
    return true;
}

// Uses the fixed-function matrices and passes the vertex colour on, which the fragment shader
// multiplies in.
const char* ToolYuvComposeVertexSource() {
    return "// Movie frames: three planes composed into RGB.\n"
           "void main() {\n"
           "    gl_Position = ftransform();\n"
           "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
           "    gl_FrontColor = gl_Color;\n"
           "}\n";
}

// Reverses the studio-range conversion: 0.062745 is 16/255, 0.501961 is 128/255 and 1.164383 is
// 255/219, so a luma of 235 returns to 1.0. FillPicture's red (81, 90, 240) comes out at about
// (0.998, 0, 0) after the clamp. Each plane is read from its texture's red channel.
const char* ToolYuvComposeFragmentSource() {
    return "uniform sampler2D YTexture;\n"
           "uniform sampler2D CrTexture;\n"
           "uniform sampler2D CbTexture;\n"
           "void main() {\n"
           "    vec2 t = gl_TexCoord[0].xy;\n"
           "    float y = 1.164383 * (texture2D(YTexture, t).r - 0.062745);\n"
           "    float cr = texture2D(CrTexture, t).r - 0.501961;\n"
           "    float cb = texture2D(CbTexture, t).r - 0.501961;\n"
           "    vec3 rgb = vec3(y + 1.596027 * cr, y - 0.391762 * cb - 0.812968 * cr, y + 2.017232 * cb);\n"
           "    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0) * gl_Color;\n"
           "}\n";
}

namespace {

bool WriteFile(const std::string& path, const void* data, size_t size, bool keep) {
    std::error_code ec;
    if (keep && std::filesystem::exists(path, ec)) return true;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "movie writer: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose is checked as well, because buffered data may reach the disk, and fail, only there.
    // The file is closed even after a short write.
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "movie writer: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// An error in making the folder is not reported here; it shows when WriteFile cannot open the
// file.
bool ToolWriteYuvComposeShader(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const char* vert = ToolYuvComposeVertexSource();
    const char* frag = ToolYuvComposeFragmentSource();
    return WriteFile(folder + "/YUVCompose.vert", vert, std::strlen(vert), false) &&
           WriteFile(folder + "/YUVCompose.frag", frag, std::strlen(frag), false);
}

const char* const kToolMovieFiles[9] = {"advertise_jp.sfd", "advertise_en.sfd", "demo1.sfd",
                                        "demo2.sfd",        "demo3.sfd",        "staff.sfd",
                                        "ranking1.sfd",     "ranking2.sfd",     "ranking3.sfd"};

// Lengths in pictures, index for index with kToolMovieFiles. At 30 pictures a second, 450 is 15
// seconds, 600 is 20 and 300 is 10.
const int32_t kToolSampleMovieFrames[9] = {450, 450, 450, 450, 450, 600, 300, 300, 300};

bool ToolMakeSampleMovies(const std::string& fsFolder) {
    const std::string folder = fsFolder + "/sofdec";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "movie writer: cannot make %s\n", folder.c_str());
        return false;
    }
    for (int32_t i = 0; i < 9; ++i) {
        const std::string path = folder + "/" + kToolMovieFiles[i];
        ToolMovieOptions options;
        options.width = 320;
        options.height = 240;
        options.frames = kToolSampleMovieFrames[i];
        // Cycles through 440, 880 and 1320 Hz, so neighbouring movies in the list sound different.
        options.toneHz = 440.0 * (1 + i % 3);
        options.card = kToolMovieFiles[i];
        // A file of the card's size and length is the card already.
        uint8_t head[SFD_HEADER_MIN_BYTES] = {};
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            const size_t got = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
            SfdHeader header;
            // Only the header is compared, not the pictures or sound. After a change to the card's
            // drawing or the tone, existing files must be deleted to be made again.
            if (SfdReadHeader(head, static_cast<int64_t>(got), &header, nullptr) &&
                header.frameCount == static_cast<uint32_t>(options.frames) &&
                header.width == static_cast<uint32_t>(options.width) &&
                header.height == static_cast<uint32_t>(options.height)) {
                continue;
            }
        }
        std::vector<uint8_t> movie;
        // The first failure ends the run, and movies already written stay on disk for the next run
        // to skip.
        if (!ToolWriteMovie(options, &movie) || !WriteFile(path, movie.data(), movie.size(), false)) return false;
    }
    // The shaders are rewritten on each run that gets this far, even if all movies were kept.
    return ToolWriteYuvComposeShader(fsFolder + "/shader");
}
