// The readers on files rather than bytes in memory: what is not a readable picture
// file is refused with its reason and without blocking; a file is seen through a
// window, so pictures larger than the window read exactly as from memory, and a
// huge sparse file is never read whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "format_builders.h"
#include "image/readers.h"

namespace {

int readPath(const std::string& path, MapImage& map)
{
    mapReadReason = nullptr;
    return readMapFormat(mapFormatOf(path.c_str()), path.c_str(), map);
}

TEST(MapFiles, WhatIsNotAPictureFileIsRefusedWithItsReason)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.png");
    ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    // A socket in the file system exists but cannot be opened at all.
    std::string socketPath = dir / "socket.gif";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    writeFile(dir / "empty.bmp", {});
    writeFile(dir / "text.png", Bytes(100, 'x'));
    writeFile(dir / "text.jpg", Bytes(100, 'x'));
    writeFile(dir / "cut.png", Bytes{0x89, 'P', 'N', 'G'});
    writeFile(dir / "picture.xyz", Bytes(100, 0));
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        {"folder.png", "not a regular file"},
        {"pipe.jpg", "not a regular file"},
        {"socket.gif", "cannot be opened"},
        {"empty.bmp", "empty file"},
        {"missing.tga", "cannot be opened"},
        {"text.png", "not a PNG file"},
        {"text.jpg", "damaged picture: Not a JPEG file: starts with 0x78 0x78"},
        {"cut.png", "truncated"},
        {"picture.xyz", "no reader for this file type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = newMap();
        EXPECT_EQ(readPath(dir / c.name, *map), 0);
        EXPECT_STREQ(mapReadReason, c.reason);
        EXPECT_EQ(at(*map, 0, 0), 0xDEADBEEFu);
    }
    close(listener);
}

// Pictures of several hundred KiB, past the file window: read through the
// window they give the same map as the same bytes in memory.
TEST(MapFiles, PicturesLargerThanTheWindowReadAsFromMemory)
{
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempDir dir;
    const char* files[] = {
        "BMP3:f.bmp",  "-colors 256 -compress RLE BMP3:r.bmp", "TGA:f.tga", "-compress RLE TGA:r.tga", "GIF:f.gif",
        "PNG24:f.png", "-interlace PNG PNG24:i.png",           "f.jpg",     "-interlace JPEG f.jpeg"};
    const std::string source = "-size 700x500 xc: -seed 3 -channel RGB +noise Random +channel";
    for (const char* output : files) {
        SCOPED_TRACE(output);
        std::string last = std::string(output).substr(std::string(output).rfind(' ') + 1);
        std::string name = last.substr(last.find(':') + 1);
        ASSERT_TRUE(run("cd '" + dir.path + "' && convert " + source + " " + output));
        Bytes bytes = readFileBytes(dir / name);
        ASSERT_GT(bytes.size(), size_t(256) << 10);
        auto fromFile = newMap(), fromMemory = newMap();
        ASSERT_EQ(readPath(dir / name, *fromFile), 1) << mapReadReason;
        ASSERT_EQ(readMapMemory(mapFormatOf(name.c_str()), bytes.data(), bytes.size(), *fromMemory), 1);
        EXPECT_TRUE(sameMap(*fromFile, std::vector<uint32_t>(fromMemory->pixels, fromMemory->pixels + mapPixels)));
    }
}

// A 1000 MB sparse file: a BMP claiming 16384 x 16384 is read row by row (only the
// 256 rows the map takes), and a file with no known header is refused unread.
TEST(MapFiles, HugeSparseFilesAreNotReadWhole)
{
    TempDir dir;
    const uint64_t size = uint64_t(1000) << 20;
    Bytes header = bmpFile(16384, 16384, 8, {}, 256);
    writeFile(dir / "huge.bmp", header);
    writeFile(dir / "huge.png", Bytes(16, 'x'));
    for (const char* name : {"huge.bmp", "huge.png"}) std::filesystem::resize_file(dir / name, size);
    const uint64_t readBefore = bytesReadByProcess();
    auto map = newMap();
    EXPECT_EQ(readPath(dir / "huge.bmp", *map), 1) << mapReadReason;
    EXPECT_EQ(at(*map, 0, 0), indexColour(0));
    EXPECT_EQ(readPath(dir / "huge.png", *map), 0);
    EXPECT_STREQ(mapReadReason, "not a PNG file");
    // The rows the map takes come through the read window, about 25 MiB of the 1000;
    // the PNG's header a few bytes.
    EXPECT_LT(bytesReadByProcess() - readBefore, uint64_t(200) << 20) << "bytes read";
    // Each test runs in its own process: its peak memory shows nothing was held whole.
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 400 * 1024) << "peak KiB";
}

}  // namespace
