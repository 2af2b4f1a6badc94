// Camera-space face and vertex normals, and the reflection coordinates made from them.
#pragma once

void computeVertexNormals();
void computeReflectionCoordinates();
