// Reading another scene while the player plays.
#include "app/scenes.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/fit.h"
#include "app/input.h"
#include "app/navigate.h"
#include "app/settings.h"
#include "app/startup.h"
#include "image/image.h"
#include "platform/platform.h"
#include "render/faces.h"
#include "scene/reader.h"
#include "scene/scene.h"

// switchScene replaces it only once the new file is accepted; loading maps, reloading and looking
// for neighbours all start from it.
char scenePath[scenePathCapacity];
char sceneProblem[512];

// A null path is stored as an empty one. `path` must not point into scenePath, because snprintf
// may not copy between overlapping buffers; switchScene passes its own copy.
void rememberScenePath(const char* path)
{
    std::snprintf(scenePath, sizeof scenePath, "%s", path ? path : "");
}

namespace {

const char* refusal(SceneFileResult result)
{
    switch (result) {
    case sceneFileCannotOpen: return "cannot open the file";
    case sceneFileNotScene: return "not a 3D Studio scene (a .3ds file starts with MM)";
    case sceneFileTooLarge: return "too large to read";
    case sceneFileReady: break;
    }
    return "";
}

}  // namespace

// Each refusal is settled before the held scene is released; from then on the switch runs to its
// end. A file cut short while it is read therefore still returns true, with the reason left in
// sceneProblem.
bool switchScene(const char* path, bool keepView, bool fitted)
{
    MappedFile file;
    const SceneFileResult result = openSceneFile(path, file);
    if (result != sceneFileReady || std::strlen(path) >= sizeof scenePath) {
        // The file did open here and only its path is too long, so the mapping has to be given
        // back before returning.
        if (result == sceneFileReady) unmapFile(file);
        // The path is cut to 400 bytes so that the reason after it still fits in the 512.
        std::snprintf(sceneProblem, sizeof sceneProblem, "%.400s: %s", path,
                      result == sceneFileReady ? "the path is too long" : refusal(result));
        std::fprintf(stderr, "vorantix: %s\n", sceneProblem);
        return false;
    }
    // The path may be scenePath itself (a reload): it is copied before it changes.
    char chosen[scenePathCapacity];
    std::snprintf(chosen, sizeof chosen, "%s", path);
    sceneProblem[0] = 0;
    // The timer reads endFrame, which the reader rewrites: it waits meanwhile.
    const TimerVector timer = platformTimerVector();
    // A null timer means that no hook is installed, so there is nothing to take out here or put
    // back at the end.
    if (timer) platformSetTimerVector(nullptr);
    const float frame = currentFrame.load();  // the reader starts the clock again

    releaseSceneResources();
    releaseScene();
    std::printf("\nReading %s\n", chosen);
    if (!readSceneFile(file)) {
        std::snprintf(sceneProblem, sizeof sceneProblem, "%.400s: cut short while it was read", chosen);
        std::fprintf(stderr, "vorantix: %s\n", sceneProblem);
    }
    // The order matters: the directory is taken from the new scenePath and must be set before the
    // maps are loaded, and the face arrays are sized by totalFaces, which has to be the new
    // scene's.
    rememberScenePath(chosen);
    setSceneDirectory(scenePath);
    loadSceneResources();
    useRenderSettings(chosenSettings);
    buildRenderFaces();
    std::fflush(stdout);

    forgetOrbitCentre();
    if (keepView) {
        // Index -1 is the user camera. With camera 2 selected and a new scene of two cameras (0
        // and 1), the view falls back to it.
        if (cameraIndex >= cameraCount) cameraIndex = -1;
        currentFrame.store(frame <= static_cast<float>(endFrame) ? frame : 0.0f);
    } else {
        currentFrame.store(0.0f);
        resetUserCamera();
        cameraIndex = -1;
        if (fitted) fitUserCamera();
    }
    // Put back last, when currentFrame and endFrame both belong to the new scene.
    if (timer) platformSetTimerVector(timer);
    return true;
}

namespace {

bool isSceneName(const char* name)
{
    const size_t length = std::strlen(name);
    return length > 4 && (std::strcmp(name + length - 4, ".3ds") == 0 || std::strcmp(name + length - 4, ".3DS") == 0);
}

}  // namespace

// readdir gives names in no set order, so one pass keeps the closest name on the wanted side and
// both extremes. From c.3ds among a, b and c, step 1 finds no later name and comes round to a.3ds.
bool neighbourScene(const char* path, int32_t step, char* out, size_t size)
{
    const char* slash = std::strrchr(path, '/');
    char folder[scenePathCapacity];
    // "maps/a.3ds" gives "maps"; "/a.3ds" keeps its one slash, as an empty folder name would not
    // open; a bare name means the current directory.
    if (!slash)
        std::snprintf(folder, sizeof folder, ".");
    else
        std::snprintf(folder, sizeof folder, "%.*s", slash == path ? 1 : static_cast<int>(slash - path), path);
    const char* own = slash ? slash + 1 : path;
    DIR* dir = opendir(folder);
    if (!dir) return false;
    // The nearest name after the scene's (or before it), and the first and last
    // names for coming round.
    char best[256] = "", first[256] = "", last[256] = "";
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // With its own name skipped, a folder holding no other scene leaves all three names empty,
        // which is the false return below.
        if (!isSceneName(name) || std::strcmp(name, own) == 0) continue;
        if (!first[0] || std::strcmp(name, first) < 0) std::snprintf(first, sizeof first, "%s", name);
        if (!last[0] || std::strcmp(name, last) > 0) std::snprintf(last, sizeof last, "%s", name);
        const int order = std::strcmp(name, own);
        if (step > 0 && order > 0 && (!best[0] || std::strcmp(name, best) < 0))
            std::snprintf(best, sizeof best, "%s", name);
        if (step < 0 && order < 0 && (!best[0] || std::strcmp(name, best) > 0))
            std::snprintf(best, sizeof best, "%s", name);
    }
    closedir(dir);
    const char* chosen = best[0] ? best : step > 0 ? first : last;
    if (!chosen[0]) return false;
    // The prefix keeps the slash: 5 bytes for "maps/a.3ds", none for a bare name, so the result is
    // written in the same form as `path`.
    const int prefix = slash ? static_cast<int>(slash - path) + 1 : 0;
    const int length = std::snprintf(out, size, "%.*s%s", prefix, path, chosen);
    // snprintf returns the length it needed, so a path cut short by `size` counts as a failure.
    return length > 0 && static_cast<size_t>(length) < size;
}
