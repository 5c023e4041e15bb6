/*
 * Answers each scaling request with null and leaves the handle untouched.
 */
#include "editing/resample/TextureResize.h"

Handle resize_paper_texture(Handle, Fixed) { return nullptr; }
