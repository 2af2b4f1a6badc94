// Visibility culling into depthList. Culling writes depthList, visibleFaceCount,
// each surviving face's crossesNear and the needsNormal marks of its corners,
// and (when the frame is drawn in bands) the faces' rows and the bands.
#pragma once

void cullFaces();
