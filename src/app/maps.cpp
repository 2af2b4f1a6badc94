#include "app/maps.h"

#include <limits.h>
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/config.h"
#include "base/memory.h"
#include "image/image.h"
#include "image/paths.h"
#include "math/elementary.h"
#include "platform/platform.h"
#include "render/sampled.h"
#include "scene/chunks.h"
#include "scene/scene.h"

namespace {

constexpr const char* engineReflectionName = "reflect.bmp";
// From the program's folder: the installed data folder (VORANTIX_DATA_FROM_PROGRAM,
// set by the build from the install folders), then the source tree's demo/ seen
// from build/<kind>/.
#ifndef VORANTIX_DATA_FROM_PROGRAM
#define VORANTIX_DATA_FROM_PROGRAM "../share/vorantix"
#endif
constexpr const char* engineDataFolders[] = {VORANTIX_DATA_FROM_PROGRAM, "../../demo"};

// Slightly more than pi / 256, so that row and column 255 are not quite back to 0.
constexpr double lightStep = 0.01227189613067115;

// Gradient maps made from the bump images, one per decoded image: materials that
// share a bump map share its gradient map too.
struct BumpGradient {
    const MapImage* source;
    MapImage* gradient;
};
BumpGradient* bumpGradients;
int bumpGradientCount;
int bumpGradientCapacity;

MapImage* gradientOf(const MapImage* source)
{
    for (int i = 0; i < bumpGradientCount; i++)
        if (bumpGradients[i].source == source) return bumpGradients[i].gradient;
    growTable(bumpGradients, bumpGradientCount, bumpGradientCapacity);
    auto* gradient = static_cast<MapImage*>(allocateOrExit(sizeof(MapImage)));
    std::memcpy(gradient, source, sizeof(MapImage));
    makeBumpGradients(*gradient);
    bumpGradients[bumpGradientCount++] = BumpGradient{source, gradient};
    return gradient;
}

// Prints `label` with the file name and loads the map, shared with every other
// map of the same file. Returns nullptr on failure.
MapImage* loadOneMap(const char* label, const char* file)
{
    const char* name = file ? file : "";
    std::printf("Loading %s map: ", label);
    putPrintable(name, stdout);
    std::fputs(" ...\n", stdout);
    return loadSharedMapImage(name);
}

}  // namespace

void buildLightTable()
{
    std::free(LightTable);  // a table built before (tests build it again) is replaced
    LightTable = static_cast<MapImage*>(allocateOrExit(sizeof(MapImage)));
    // s(n) is stored as a float (the table's values follow that rounding); the product
    // is formed in double.
    // (s(i)^2 * s(j)^2 as one product keeps the table exactly symmetric.)
    double square[mapSize];
    for (int n = 0; n < mapSize; n++) {
        float s = float(num_sin(n * lightStep));
        square[n] = double(s) * double(s);
    }
    for (int i = 0; i < mapSize; i++)
        for (int j = 0; j < mapSize; j++) {
            uint32_t v = uint32_t(255.0 * (square[i] * square[j]));
            LightTable->pixels[i * mapSize + j] = v * 0x010101u;
        }
}

void readConfiguration()
{
    searchDirectoryCount = 0;
    FILE* file = openConfiguration();
    if (!file) return;
    // Words are separated by white space as scanf's "%s" sees it. The first 32
    // words become the search directories; a word longer than 127 characters
    // cannot be a usable directory and is skipped whole rather than cut.
    char word[searchDirectorySize];
    size_t length = 0;
    bool tooLong = false;
    for (;;) {
        int ch = std::getc(file);
        if (ch == EOF || std::isspace(ch)) {
            if (length > 0 && !tooLong) {
                word[length] = 0;
                std::memcpy(searchDirectories[searchDirectoryCount++], word, length + 1);
                if (searchDirectoryCount == maxSearchDirectories) break;
            }
            length = 0;
            tooLong = false;
            if (ch == EOF) break;
        } else if (length < searchDirectorySize - 1) {
            word[length++] = char(ch);
        } else {
            tooLong = true;
        }
    }
    std::fclose(file);
}

void loadMaterialMaps()
{
    // The directories searched do not change while the maps load: each is read
    // once, however many names are looked for in it.
    keepDirectoryListings(true);
    for (int i = 0; i < tableCount(materialCount, materialCapacity); i++) {
        Material& m = materials[i];
        if (m.hasTexture) {
            m.textureMap = loadOneMap("texture", m.textureFile);
            if (!m.textureMap) m.hasTexture = 0;
        }
        // A reflection map that fails keeps its flag: loadEngineReflectionMap gives
        // the material the engine's map instead.
        if (m.hasReflection) m.reflectionMap = loadOneMap("reflection", m.reflectionFile);
        if (m.hasBump) {
            const MapImage* bump = loadOneMap("bump", m.bumpFile);
            m.bumpMap = bump ? gradientOf(bump) : nullptr;
            if (!m.bumpMap) m.hasBump = 0;
        }
    }
    keepDirectoryListings(false);
}

void releaseMaterialMaps()
{
    for (int i = 0; i < tableCount(materialCount, materialCapacity); i++) {
        materials[i].textureMap = nullptr;
        materials[i].reflectionMap = nullptr;
        materials[i].bumpMap = nullptr;
    }
    for (int i = 0; i < bumpGradientCount; i++) std::free(bumpGradients[i].gradient);
    std::free(bumpGradients);
    bumpGradients = nullptr;
    bumpGradientCount = 0;
    bumpGradientCapacity = 0;
    releaseDecodedMaps();
}

void fillNeutralReflectionMap(MapImage& map)
{
    constexpr int32_t radiusSquared = 128 * 128;
    for (int32_t r = 0; r < mapSize; r++)
        for (int32_t c = 0; c < mapSize; c++) {
            int32_t d2 = (r - 128) * (r - 128) + (c - 128) * (c - 128);
            uint32_t v = d2 >= radiusSquared ? 64 : uint32_t(64 + 191 * (radiusSquared - d2) / radiusSquared);
            map.pixels[r * mapSize + c] = v * 0x010101u;
        }
}

bool findEngineFile(const char* name, char* path, size_t size)
{
    char folder[PATH_MAX];
    if (!platformProgramFolder(folder, sizeof folder)) return false;
    for (const char* relative : engineDataFolders) {
        const int length = std::snprintf(path, size, "%s/%s/%s", folder, relative, name);
        if (length < 0 || static_cast<size_t>(length) >= size) continue;
        struct stat info;
        if (stat(path, &info) == 0 && S_ISREG(info.st_mode)) return true;
    }
    return false;
}

void loadEngineReflectionMap()
{
    std::fputs("Loading the engine's reflection map: reflect.bmp...\n", stdout);
    engineReflectionMap = static_cast<MapImage*>(allocateOrExit(sizeof(MapImage)));
    char path[PATH_MAX];
    const bool own = !findMapFile(engineReflectionName, path, sizeof path) &&
                     findEngineFile(engineReflectionName, path, sizeof path);
    const int loaded =
        own ? loadMapFile(path, *engineReflectionMap) : loadMapImage("reflect.bmp", *engineReflectionMap);
    if (!loaded) fillNeutralReflectionMap(*engineReflectionMap);
    // A material whose own reflection map failed mirrors the engine's instead, as a
    // face with no material does, rather than drawing nothing at all.
    for (int i = 0; i < tableCount(materialCount, materialCapacity); i++)
        if (materials[i].hasReflection && !materials[i].reflectionMap) materials[i].reflectionMap = engineReflectionMap;
}

void makeBumpGradients(MapImage& bump)
{
    // Bytes 0, 1, 2 of a pixel are its blue, green and red bytes.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(bump.pixels);

    // Height into byte 2. The second test compares bytes 1 and 2 whatever the
    // first gave, so the result is not always the largest byte: deliberate.
    for (int p = 0; p < mapPixels; p++) {
        uint8_t* px = bytes + 4 * p;
        int sel = 0;
        if (px[0] < px[1]) sel = 1;
        if (px[1] < px[2]) sel = 2;
        px[2] = px[sel];
    }

    // Gradients into bytes 0 and 1, 8-bit differences wrapping modulo 256.
    // Horizontal neighbours follow the linear pixel order, so column 0's left
    // neighbour is column 255 of the row above; for pixel (0, 0) that order
    // wraps round to pixel (255, 255). Row 0's upper neighbour is row 255.
    auto height = [bytes](int p) { return bytes[4 * (p & (mapPixels - 1)) + 2]; };
    for (int y = 0; y < mapSize - 1; y++) {
        int up = (y == 0 ? mapSize - 1 : y - 1) * mapSize;
        int down = (y + 1) * mapSize;
        for (int x = 0; x < mapSize; x++) {
            int p = y * mapSize + x;
            bytes[4 * p] = uint8_t(height(p - 1) - height(p + 1));
            bytes[4 * p + 1] = uint8_t(height(up + x) - height(down + x));
        }
    }
    // Row 255 receives row 0's two gradients, column by column.
    for (int x = 0; x < mapSize; x++) {
        int last = (mapSize - 1) * mapSize + x;
        bytes[4 * last] = bytes[4 * x];
        bytes[4 * last + 1] = bytes[4 * x + 1];
    }
}
