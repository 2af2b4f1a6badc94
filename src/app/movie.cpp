// Video files through the ffmpeg program.
#include "app/movie.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/program.h"

namespace {

// One encoder runs at a time: startMovie sets this state, and writeMovieFrame and finishMovie work
// from it, so the calls go start, frames, finish.
ProgramPipe encoder = {-1, -1, -1, 0, false};
// Borrowed, not copied: the caller's string must live until finishMovie has checked the file.
const char* moviePath;
size_t frameBytes;

}  // namespace

OutputKind outputKind(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    // A slash after the last dot puts the dot in a folder's name: "out.mp4/frame" has no
    // extension.
    if (!dot || std::strchr(dot, '/')) return outputUnknown;
    static const struct {
        const char* extension;
        OutputKind kind;
    } kinds[] = {{".png", outputPng}, {".mp4", outputMp4}, {".webm", outputWebm},
                 {".gif", outputGif}, {".glb", outputGlb}, {".gltf", outputGltf}};
    for (const auto& k : kinds)
        if (strcasecmp(dot, k.extension) == 0) return k.kind;
    return outputUnknown;
}

bool startMovie(const char* path, OutputKind kind, int32_t width, int32_t height, double framesPerSecond, char* error,
                size_t errorSize)
{
    char size[32], rate[48], output[4200];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    std::snprintf(rate, sizeof rate, "%.9g", framesPerSecond);
    // "file:" keeps a name with a colon from being read as a protocol.
    std::snprintf(output, sizeof output, "file:%s", path);
    // 4:2:0 video needs even sizes: an odd last row or column is doubled.
    const char* even = "pad=ceil(iw/2)*2:ceil(ih/2)*2";
    const char* argv[40] = {"ffmpeg", "-hide_banner", "-loglevel", "error",      "-y", "-f", "rawvideo", "-pix_fmt",
                            "rgb24",  "-video_size",  size,        "-framerate", rate, "-i", "-"};
    // Counts the fifteen arguments set above. WebM adds the most, 14, and the output and the null
    // bring it to 31 of the 40 places.
    int n = 15;
    auto add = [&](std::initializer_list<const char*> items) {
        for (const char* item : items) argv[n++] = item;
    };
    switch (kind) {
    case outputMp4: add({"-vf", even, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart"}); break;
    case outputWebm:
        // For VP9, a bit rate of 0 lets -crf alone set the quality.
        add({"-vf", even, "-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-b:v", "0", "-crf", "32", "-deadline",
             "realtime", "-cpu-used", "8"});
        break;
    // One copy of the frames yields the palette that the other is drawn with; loop 0 repeats
    // forever.
    case outputGif: add({"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-loop", "0"}); break;
    default: std::snprintf(error, errorSize, "not a video file: %s", path); return false;
    }
    // ffmpeg applies options to the next file named, so the output follows them all; the null ends
    // the list.
    add({output, nullptr});
    // Widened before multiplying, so the product is not formed in 32 bits: 640x480 gives 921600
    // bytes.
    frameBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    moviePath = path;
    return platformStartProgram(argv, encoder, error, errorSize, encoderStallMilliseconds);
}

bool writeMovieFrame(const uint8_t* rgb)
{
    return platformWriteProgram(encoder, rgb, frameBytes);
}

bool finishMovie(char* error, size_t errorSize)
{
    // At the error log level, whatever the encoder says is an error, even when it exits
    // with status 0 (a full disk while the trailer is written).
    char said[512];
    const int status = platformFinishProgram(encoder, said, sizeof said);
    if (status == programStalled) {
        std::snprintf(error, errorSize, "the encoder stopped responding");
        return false;
    }
    // A status above 128 carries a signal number: 137 is signal 9.
    if (status > 128) {
        std::snprintf(error, errorSize, "the encoder ffmpeg was ended by signal %d", status - 128);
        return false;
    }
    if (status != 0) {
        std::snprintf(error, errorSize, "the encoder ffmpeg failed (exit status %d)", status);
        return false;
    }
    if (said[0]) {
        // Only the first line of the encoder's text goes into the message.
        const size_t line = std::strcspn(said, "\r\n");
        std::snprintf(error, errorSize, "the encoder ffmpeg reported an error: %.*s", static_cast<int>(line), said);
        return false;
    }
    struct stat info;
    // Checks the plain path, without the "file:" prefix that only ffmpeg reads.
    if (stat(moviePath, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        std::snprintf(error, errorSize, "the encoder ffmpeg left no file");
        return false;
    }
    return true;
}
