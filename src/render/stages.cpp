// A frame's steps, as stages of one hand-out when it is drawn in bands (see stages.h).
#include "render/stages.h"

#include "platform/platform.h"
#include "render/bands.h"
#include "render/cull.h"
#include "render/draw.h"
#include "render/lighting.h"
#include "render/local.h"
#include "render/normals.h"
#include "render/project.h"
#include "render/render.h"
#include "render/sort.h"
#include "render/state.h"
#include "render/target.h"

namespace {

// The projection's slices first, so that they are taken first: culling waits
// for them; then the background's parts and the depth clear's.
int32_t startItems;

void startStage(int32_t item)
{
    if (item < projectStageSlices) {
        projectStage(item);
        return;
    }
    item -= projectStageSlices;
    if (item < backgroundStageParts)
        backgroundStage(item);
    else
        depthStage(item - backgroundStageParts);
}

// The sort reads and writes only depthList, which the normals and the
// reflection coordinates never touch, and they write only the vertices'
// records, which the sort never reads: so the sort's first level runs beside
// the band cut and the objects' normals, its second beside their reflection
// coordinates. The sort's items come first, so that they are taken first: the
// sort's later levels wait for them.
int32_t levelAndNormalsItems, levelAndReflectionItems;

void beginLevelAndNormals()
{
    beginSortStages(0, static_cast<int32_t>(visibleFaceCount) - 1);
    levelAndNormalsItems = sortLevelItems + 1 + normalStageObjects;
}

void beginLevelAndReflection()
{
    beginSortLevel();
    levelAndReflectionItems = sortLevelItems + normalStageObjects;
}

void levelAndNormalsStage(int32_t item)
{
    if (item < sortLevelItems)
        sortLevelStage(item);
    else if (item == sortLevelItems)
        cutBandsStage(0);
    else
        normalsStage(item - sortLevelItems - 1);
}

void levelAndReflectionStage(int32_t item)
{
    if (item < sortLevelItems)
        sortLevelStage(item);
    else
        reflectionStage(item - sortLevelItems);
}

// In the order drawAnimatedScene runs them one after the other, but for the
// projection, the background and the depth clear side by side, and the sort's
// first levels beside the normals and the reflection coordinates.
const WorkerStage sceneStages[] = {
    {startStage, &startItems, nullptr, "project+clears"},
    {cullSliceStage, &cullStageSlices, nullptr, "cull"},
    {addCostsStage, &costStageParts, closeCullSlices, "costs"},
    {levelAndNormalsStage, &levelAndNormalsItems, beginLevelAndNormals, "sort level+cut+normals"},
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
    {drawBandStage, &bandCount, nullptr, "bands"},
};
static_assert(sizeof sceneStages / sizeof sceneStages[0] == 3 * sortLevelStages + 6);

}  // namespace

void drawAnimatedScene()
{
    // The Lights mode's corners are lit from the objects the projection found
    // visible, and on their own hand-out: the projection then runs before it.
    const bool lit = frameSettings.mode == renderModeLights;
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
    prepareTargetStages();
    startItems = projectStageSlices + backgroundStageParts + depthStageParts;
    prepareCullStages();
    prepareNormalStages();
    prepareDrawStages();
    platformRunStages(sceneStages, static_cast<int32_t>(sizeof sceneStages / sizeof sceneStages[0]));
}
