// The export's files: a document turned into one .glb, or into a .gltf with its
// buffer and maps beside it, each written under a temporary name and renamed into
// place only when every file is whole; and maps encoded as PNG. Called by
// export/gltf.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/document.h"
#include "image/mapimage.h"

// A map as the document embeds it: the bytes of a PNG or JPEG file.
struct GltfImage {
    std::vector<uint8_t> bytes;
    bool jpeg;
};

// Completes `doc` with its images (buffer views in a .glb, files beside a .gltf,
// in the order of `images`) and writes it to `path`. False, with the reason in
// `error`, when a file cannot be written; every file made so far is removed.
bool writeGltfFiles(const char* path, bool binary, GltfDocument& doc, const std::vector<GltfImage>& images, char* error,
                    size_t errorSize);

// A map, 256 x 256 pixels of 0x00RRGGBB, as the bytes of an 8-bit RGB PNG file.
bool encodeMapPng(const MapImage& image, std::vector<uint8_t>& out);
