/*
 * Registers the element as "imagelist" and gives its type information a home through the
 * out-of-line destructor.
 */
#include "framework/mac/MacImageList.h"

#include "framework/items/ItemFactory.h"

namespace Vexlo::Lumivar::Framework::Mac {

namespace {
ObjectCreator<ImageListControl> gImageListCreator("imagelist");
}  // namespace

ImageListControl::~ImageListControl() = default;

}  // namespace Vexlo::Lumivar::Framework::Mac
