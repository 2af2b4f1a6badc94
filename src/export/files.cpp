// The export's files (see files.h).
#include "export/files.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One file to be written: its final path, the temporary it is written to first,
// and its bytes.
struct OutputFile {
    std::string path;
    // Empty until writeFiles has made the temporary and knows its real name.
    std::string temporary;
    // Borrowed: the bytes must stay in place until writeFiles returns.
    const uint8_t* data;
    size_t size;
};

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. A signal's
    // interruption is retried, while a return of 0 counts as failure, since looping on it might
    // never end.
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void setError(char* error, size_t errorSize, const std::string& path, int code)
{
    std::snprintf(error, errorSize, "cannot write %s: %s", path.c_str(), std::strerror(code));
}

// Writes each file under a temporary name in its own folder, then renames them all
// into place; on any failure the temporaries (and files already renamed) go.
bool writeFiles(std::vector<OutputFile>& files, char* error, size_t errorSize)
{
    // The mask can only be read by setting another, so it is set to 0 and put straight back.
    const mode_t fileCreationMask = umask(0);
    umask(fileCreationMask);
    // `made` counts the temporaries that exist, from the front of `files`; the cleanup at the end
    // relies on that order.
    size_t made = 0;
    bool ok = true;
    for (OutputFile& file : files) {
        // The same folder means the same file system, which rename needs to put a file in place
        // without copying.
        file.temporary = file.path + ".partXXXXXX";
        // mkstemp writes the chosen name over the X's, so it needs a writable, terminated copy.
        std::vector<char> name(file.temporary.begin(), file.temporary.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            setError(error, errorSize, file.path, errno);
            ok = false;
            break;
        }
        file.temporary = name.data();
        // Counted before the write, so a temporary left half written is removed too.
        ++made;
        errno = 0;
        bool written = writeAll(fd, file.data, file.size);
        // Saved before fchmod and close, which may change errno. When the write loop left no code,
        // the message falls back to EIO.
        const int code = errno;
        // mkstemp makes the file for its owner alone; it gets the mode a new file takes.
        fchmod(fd, 0666 & ~fileCreationMask);
        // close can report a write that failed late, so its result counts as well.
        if (close(fd) != 0 && written) written = false;
        if (!written) {
            setError(error, errorSize, file.path, code ? code : EIO);
            ok = false;
            break;
        }
    }
    // No final path is touched until every temporary is complete.
    size_t renamed = 0;
    if (ok) {
        for (OutputFile& file : files) {
            if (rename(file.temporary.c_str(), file.path.c_str()) != 0) {
                setError(error, errorSize, file.path, errno);
                ok = false;
                break;
            }
            ++renamed;
        }
    }
    if (ok) return true;
    // Renamed files go by their final names, the rest by their temporary ones. If the second of
    // three renames fails, renamed is 1 and made is 3: the first path goes, then the second and
    // third temporaries.
    for (size_t i = 0; i < renamed; ++i) unlink(files[i].path.c_str());
    for (size_t i = renamed; i < made; ++i) unlink(files[i].temporary.c_str());
    return false;
}

// Byte by byte, because a .glb is little-endian whatever the machine's own order.
void putU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The name part of `path` without its extension, for the files beside a .gltf.
std::string stemOf(const std::string& path)
{
    // A dot counts only after the last slash: out.d/scene gives scene, and a/scene.v2.gltf gives
    // scene.v2.
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    return path.substr(start, dot == std::string::npos || dot < start ? std::string::npos : dot - start);
}

void appendPng(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Without a flush function libpng would use its own, which takes the io pointer for a FILE; here
// it is a vector.
void flushNothing(png_structp) {}

}  // namespace

bool encodeMapPng(const MapImage& image, std::vector<uint8_t>& out)
{
    // After a false return `out` may hold the start of a PNG and is not to be used.
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp, so an error's jump back does not skip its construction and it is freed
    // on return.
    std::vector<uint8_t> row(mapSize * 3);
    // libpng reports errors in the calls below by jumping back here with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendPng, flushNothing);
    png_set_IHDR(png, info, mapSize, mapSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < mapSize; ++y) {
        for (int x = 0; x < mapSize; ++x) {
            // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0x00FF8040 is written as
            // FF, 80, 40. The top byte is dropped.
            const uint32_t pixel = image.pixels[y * mapSize + x];
            row[static_cast<size_t>(x) * 3] = static_cast<uint8_t>(pixel >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<uint8_t>(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Adds the images to `doc` as it writes, so a document is meant for one call. Both forms append
// them in the order of `images`, which fixes their indices.
bool writeGltfFiles(const char* path, bool binary, GltfDocument& doc, const std::vector<GltfImage>& images, char* error,
                    size_t errorSize)
{
    std::vector<OutputFile> files;
    const std::string target = path;
    if (binary) {
        for (const GltfImage& image : images) {
            // The images must be in the buffer before doc_json runs, as the JSON lists their views
            // and the buffer's length.
            const int32_t view = doc_add_bytes(doc, image.bytes.data(), image.bytes.size());
            json_append(doc.images, "{\"bufferView\":" + std::to_string(view) + ",\"mimeType\":\"" +
                                        (image.jpeg ? "image/jpeg" : "image/png") + "\"}");
        }
        std::string json = doc_json(doc, nullptr);
        while (json.size() % 4) json += ' ';
        // Chunks are multiples of 4 bytes, the JSON filled with spaces and the binary with zeros:
        // 13 bytes become 16. The JSON keeps the unpadded length, which glTF permits.
        const size_t binSize = (doc.buffer.size() + 3) & ~size_t(3);
        doc.buffer.resize(binSize, 0);
        // 12 bytes of file header and 8 before each chunk: 100 of JSON and 16 of binary make 12 +
        // 8 + 100 + 8 + 16 = 144.
        const size_t total = 12 + 8 + json.size() + (binSize ? 8 + binSize : 0);
        // The header stores the total in 32 bits.
        if (total > 0xFFFFFFFFu) {
            std::snprintf(error, errorSize, "cannot write %s: the file would pass 4 GiB", path);
            return false;
        }
        // Header, JSON chunk, binary chunk: one block, written as one file.
        std::vector<uint8_t> whole(20);
        whole.reserve(total);
        std::memcpy(whole.data(), "glTF", 4);
        putU32(whole.data() + 4, 2);
        putU32(whole.data() + 8, static_cast<uint32_t>(total));
        putU32(whole.data() + 12, static_cast<uint32_t>(json.size()));
        std::memcpy(whole.data() + 16, "JSON", 4);
        whole.insert(whole.end(), json.begin(), json.end());
        if (binSize) {
            uint8_t binHead[8];
            putU32(binHead, static_cast<uint32_t>(binSize));
            std::memcpy(binHead + 4, "BIN\0", 4);
            whole.insert(whole.end(), binHead, binHead + 8);
            whole.insert(whole.end(), doc.buffer.begin(), doc.buffer.end());
        }
        // The pointer is taken after the last insert, since a growing vector may move its bytes.
        files.push_back(OutputFile{target, {}, whole.data(), whole.size()});
        return writeFiles(files, error, errorSize);
    }

    const size_t slash = target.rfind('/');
    // The folder keeps its slash and is used only for writing. The JSON names the files without
    // it, as glTF resolves them relative to the document.
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string stem = stemOf(target);
    std::vector<std::string> names;
    for (size_t i = 0; i < images.size(); ++i) {
        names.push_back(stem + "-map" + std::to_string(i) + (images[i].jpeg ? ".jpg" : ".png"));
        json_append(doc.images, "{\"uri\":" + json_string(names.back().c_str()) + "}");
    }
    const std::string bufferName = stem + ".bin";
    // An empty buffer gets neither a .bin file nor an entry in the JSON.
    const std::string json = doc_json(doc, doc.buffer.empty() ? nullptr : bufferName.c_str());
    for (size_t i = 0; i < images.size(); ++i)
        files.push_back(OutputFile{folder + names[i], {}, images[i].bytes.data(), images[i].bytes.size()});
    if (!doc.buffer.empty()) files.push_back(OutputFile{folder + bufferName, {}, doc.buffer.data(), doc.buffer.size()});
    // The document last, so that it never names a file not yet in place.
    files.push_back(OutputFile{target, {}, reinterpret_cast<const uint8_t*>(json.data()), json.size()});
    return writeFiles(files, error, errorSize);
}
