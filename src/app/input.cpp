#include "app/input.h"

ViewState viewState;
int32_t cameraIndex = -1;
std::atomic<int32_t> pendingCommand;

void keyboardHandler(uint8_t) {}
void timerHandler() {}
void applyKeyCommand() {}
void applyUserMove() {}
void resetUserCamera() {}
