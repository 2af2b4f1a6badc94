// A frame's steps, as stages of one hand-out when it is drawn in bands (see stages.h).
#include "render/stages.h"

#include <atomic>

#include "platform/platform.h"
#include "render/bands.h"
#include "render/cull.h"
#include "render/draw.h"
#include "render/lighting.h"
#include "render/local.h"
#include "render/normals.h"
#include "render/project.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/sort.h"
#include "render/state.h"
#include "render/target.h"

namespace {

// The sort reads and writes only depthList, which the normals and the
// reflection coordinates never touch, and they write only the vertices'
// records, which the sort never reads: so the sort's first level runs beside
// the costs' sums, the band cut and the objects' normals, its second beside
// their reflection coordinates. The sort's items come first, so that they are
// taken first: the sort's later levels wait for them. The part of the sums
// that finishes last cuts the bands (only the drawing waits for the cut).
int32_t levelAndNormalsItems, levelAndReflectionItems;
std::atomic<int32_t> costPartsLeft;

void beginLevelAndNormals()
{
    closeCullSlices();
    beginSortStages(0, static_cast<int32_t>(visibleFaceCount) - 1);
    costPartsLeft.store(costStageParts, std::memory_order_relaxed);
    levelAndNormalsItems = sortLevelItems + costStageParts + normalStageObjects;
}

void beginLevelAndReflection()
{
    beginSortLevel();
    levelAndReflectionItems = sortLevelItems + normalStageObjects;
}

void levelAndNormalsStage(int32_t item)
{
    if (item < sortLevelItems) {
        sortLevelStage(item);
        return;
    }
    item -= sortLevelItems;
    if (item >= costStageParts) {
        normalsStage(item - costStageParts);
        return;
    }
    addCostsStage(item);
    if (costPartsLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) cutBandsStage(0);
}

void levelAndReflectionStage(int32_t item)
{
    if (item < sortLevelItems)
        sortLevelStage(item);
    else
        reflectionStage(item - sortLevelItems);
}

// What clearing a row in its band costs, or clearing and presenting it there,
// for every 16 columns, in the band cut's units (a face's row costs one, and
// one more for every 16 columns): it varies with the machine, the size and
// the buffers, so it is learnt from the bands' own times, frame after frame,
// from a first guess measured on the shared scenes at 1920 x 1080. Without it
// the rows that hold few faces went to bands too large for their threads.
double rowCost[2] = {8, 16};
int64_t bandTimes[maxBands];

// This frame's row presenter (from rowPresenter), and the rows it was given.
void (*presentBandRows)(int32_t first, int32_t end);
std::atomic<int32_t> presentedRows;

// A band's rows cleared, drawn, and then presented while they are in this
// thread's cache.
void bandStage(int32_t band)
{
    const int32_t first = bandRows[band], end = bandRows[band + 1];
    bandTimes[band] = 0;
    if (first >= end) return;
    const int64_t start = platformNanoseconds();
    clearBandRows(first, end);
    drawBandStage(band);
    if (presentBandRows) presentBandRows(first, end);
    presentedRows.fetch_add(end - first, std::memory_order_relaxed);
    bandTimes[band] = platformNanoseconds() - start;
}

// After the frame: the row cost of its kind learnt from its bands.
void learnRowCost(double& cost)
{
    int64_t rowUnits[maxBands];
    const int64_t columns = frameSettings.screen.width / 16;
    for (int32_t k = 0; k < bandCount; ++k) rowUnits[k] = (bandRows[k + 1] - bandRows[k]) * columns;
    cost = fitRowCost(rowUnits, bandFaceCost, bandTimes, bandCount, cost);
}

// In the order drawAnimatedScene runs them one after the other, but for the
// sort's first levels beside the normals and the reflection coordinates, and
// the background and the depth clear made band by band.
const WorkerStage sceneStages[] = {
    {projectStage, &projectStageSlices, nullptr, "project"},
    {cullSliceStage, &cullStageSlices, nullptr, "cull"},
    {levelAndNormalsStage, &levelAndNormalsItems, beginLevelAndNormals, "sort level+costs+normals"},
    {sortLocateStage, &sortLocateItems, beginSortLocate, "sort locate"},
    {sortSwapStage, &sortSwapItems, nullptr, "sort swap"},
    {levelAndReflectionStage, &levelAndReflectionItems, beginLevelAndReflection, "sort level+reflection"},
    {sortLocateStage, &sortLocateItems, beginSortLocate, "sort locate"},
    {sortSwapStage, &sortSwapItems, nullptr, "sort swap"},
    {sortLevelStage, &sortLevelItems, beginSortLevel, "sort level"},
    {sortLocateStage, &sortLocateItems, beginSortLocate, "sort locate"},
    {sortSwapStage, &sortSwapItems, nullptr, "sort swap"},
    {sortLevelStage, &sortLevelItems, beginSortLevel, "sort level"},
    {sortLocateStage, &sortLocateItems, beginSortLocate, "sort locate"},
    {sortSwapStage, &sortSwapItems, nullptr, "sort swap"},
    {sortLevelStage, &sortLevelItems, beginSortLevel, "sort level"},
    {sortLocateStage, &sortLocateItems, beginSortLocate, "sort locate"},
    {sortSwapStage, &sortSwapItems, nullptr, "sort swap"},
    {sortLevelStage, &sortLevelItems, beginSortLevel, "sort level"},
    {sortLocateStage, &sortLocateItems, beginSortLocate, "sort locate"},
    {sortSwapStage, &sortSwapItems, nullptr, "sort swap"},
    {sortLevelStage, &sortLevelItems, beginSortLevel, "sort level"},
    {sortLocateStage, &sortLocateItems, beginSortLocate, "sort locate"},
    {sortSwapStage, &sortSwapItems, nullptr, "sort swap"},
    {sortTaskStage, &sortStageTasks, beginSortTasks, "sort ranges"},
    {markStage, &markStageSlices, nullptr, "marks"},
    {bandStage, &bandCount, nullptr, "bands"},
};
static_assert(sizeof sceneStages / sizeof sceneStages[0] == 3 * sortLevelStages + 5);

}  // namespace

void drawAnimatedScene()
{
    // The Lights mode's corners are lit from the objects the projection found
    // visible, and on their own hand-out: the projection then runs before it.
    const bool lit = frameSettings.mode == renderModeLights;
    const ScreenMode& screen = frameSettings.screen;
    const bool sameScreen = rowPresenter.width == screen.width && rowPresenter.height == screen.height &&
                            rowPresenter.bytesPerLine == screen.bytesPerLine &&
                            rowPresenter.pixelBits == screen.pixelBits;
    presentBandRows = sameScreen ? rowPresenter.rows : nullptr;
    rowPresenter = RowPresenter{};
    if (!drawingInBands() || !renderFaces || !depthList) {
        projectScene();
        if (lit) lightScene();
        fillBackground();
        if (frameSettings.zBuffer) clearDepthBuffer();
        cullFaces();
        computeVertexNormals();
        if (frameSettings.mode != renderModePlain) computeReflectionCoordinates();
        // Two visible faces are sorted too: left in culling order the far one
        // could paint over the near one.
        if (visibleFaceCount >= 2) sortDepthList(0, static_cast<int32_t>(visibleFaceCount) - 1);
        drawVisibleFaces();
        return;
    }
    if (lit) {
        projectScene();
        lightScene();
        projectStageSlices = 0;
    } else {
        prepareProjectStages();
    }
    // Rows that are neither cleared nor presented in their band cost nothing of their own.
    const int32_t rowKind = (prepareBandClears() > 0) + (presentBandRows != nullptr) - 1;
    bandRowCost = rowKind < 0 ? 0 : static_cast<int64_t>(rowCost[rowKind] * (frameSettings.screen.width / 16));
    prepareCullStages();
    prepareNormalStages();
    prepareDrawStages();
    presentedRows.store(0, std::memory_order_relaxed);
    platformRunStages(sceneStages, static_cast<int32_t>(sizeof sceneStages / sizeof sceneStages[0]));
    if (rowKind >= 0) learnRowCost(rowCost[rowKind]);
    rowPresenter.presented =
        presentBandRows && presentedRows.load(std::memory_order_relaxed) == frameSettings.screen.height;
}
