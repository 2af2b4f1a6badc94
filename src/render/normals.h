// Camera-space face and vertex normals, and the reflection coordinates made from
// them. Written every frame for the corners culling marked (needsNormal) of the
// objects that need normals; read by the environment fillers through reflU/reflV.
#pragma once

void computeVertexNormals();
void computeReflectionCoordinates();
