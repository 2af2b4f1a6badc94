// Storage of the renderer's state between its stages (see state.h).
#include "render/state.h"

#include <cstring>

RenderSettings frameSettings = {renderModeMaterials, 0, 0, {}, 0, 0, 0};

int32_t projDistance = 600;
int32_t nearLimit = 10;
double screenCentreX, screenCentreY;

RenderFace* renderFaces;
uint32_t renderFaceCount;

Matrix34 viewMatrix;
Matrix34 userRotation;
double projScaleX, projScaleY;

DepthEntry* depthList;
uint32_t visibleFaceCount;
FaceRows* faceRows;
RowCosts sliceRowCosts[maxBands];

// One entry more than the bands, because band k ends just before bandRows[k + 1]: three bands use
// entries 0 to 3.
int32_t bandRows[maxBands + 1];
int32_t bandCount;
// Band numbers are kept in bytes, here and in the two arrays below, so none may exceed 255.
uint8_t rowBand[maxBandRows];
uint8_t* depthFirstBand;
uint8_t* depthLastBand;

DrawBand wholeFrame = {{}, 0, 0, INT32_MAX};

void resetRenderState()
{
    // Repeats the initialiser above, so a new start value must go in both places.
    projDistance = 600;
    nearLimit = 10;
    screenCentreX = screenCentreY = 0.0;
    renderFaceCount = 0;
    viewMatrix = Matrix34{};
    userRotation = Matrix34{};
    projScaleX = projScaleY = 0.0;
    // Zeroing the count empties the list; depthList keeps its storage.
    visibleFaceCount = 0;
    std::memset(sliceRowCosts, 0, sizeof sliceRowCosts);
    std::memset(bandRows, 0, sizeof bandRows);
    bandCount = 0;
    std::memset(rowBand, 0, sizeof rowBand);
    wholeFrame = DrawBand{{}, 0, 0, INT32_MAX};
}
