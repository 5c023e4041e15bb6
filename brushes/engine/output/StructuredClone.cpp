#include "brushes/engine/output/StructuredClone.h"

int structured_clone_store(picture*, SInt32*, SInt32, SInt32, SInt32, SInt32, SInt32, Rect*,
                           bool, StructuredCloneParams&) {
    return 0;
}
