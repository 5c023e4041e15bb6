#include "painting-aids/underpainting/UnderpaintingControls.h"

void UpdateUnderpaintingControls() {}
