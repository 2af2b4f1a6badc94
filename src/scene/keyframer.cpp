#include "scene/keyframer.h"

void readFrames(SceneStream&, size_t) {}
void readNodeName(SceneStream&, size_t) {}
void readPivot(SceneStream&, size_t) {}
void readPositionKeys(SceneStream&, size_t) {}
void readRotationKeys(SceneStream&, size_t) {}
void readScaleKeys(SceneStream&, size_t) {}
void readFovKeys(SceneStream&, size_t) {}
void readRollKeys(SceneStream&, size_t) {}
void readMorphKeys(SceneStream&, size_t) {}
void readHideKeys(SceneStream&, size_t) {}

void resetKeyframerReader() {}
