// The offline renderer's outputs: a PNG per frame, or one video file that the
// ffmpeg program encodes from the frames sent to it over a pipe, one RGB triple
// per pixel, top row first. The output's kind comes from its extension.
#pragma once
#include <cstddef>
#include <cstdint>

enum OutputKind : int32_t { outputUnknown = -1, outputPng, outputMp4, outputWebm, outputGif, outputGlb, outputGltf };

// The kind named by the path's extension (.png, .mp4, .webm, .gif, .glb, .gltf, in
// either case).
OutputKind outputKind(const char* path);
inline bool isMovie(OutputKind kind)
{
    return kind == outputMp4 || kind == outputWebm || kind == outputGif;
}
// A glTF export of the whole scene, written instead of any frame.
inline bool isExport(OutputKind kind)
{
    return kind == outputGlb || kind == outputGltf;
}
// The animation's pace: one animation frame per timer tick of 1193182 / 65536 s.
constexpr double animationFramesPerSecond = 1193182.0 / 65536.0;

// Starts the encoder for `path`, width x height pixels, `framesPerSecond` frames a
// second; false, with the reason in `error`, when it cannot be started.
bool startMovie(const char* path, OutputKind kind, int32_t width, int32_t height, double framesPerSecond, char* error,
                size_t errorSize);
// One frame of width * height RGB triples; false once the encoder has gone.
bool writeMovieFrame(const uint8_t* rgb);
// How long the encoder may go without reading a frame, or without ending once its
// input is closed, before it is stopped as not responding.
constexpr int encoderStallMilliseconds = 30000;

// Ends the input and waits for the encoder; true when it finished the file: it exited
// with status 0, reported no error and left a file that is not empty. Otherwise
// `error` says how it ended.
bool finishMovie(char* error, size_t errorSize);
