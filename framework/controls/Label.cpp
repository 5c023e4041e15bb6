#include "framework/controls/Label.h"

namespace Vexlo::Lumivar::Framework {

Label::Label(IFrameworkObject* parent) : Object(parent) {
    setTextAlignment(TextAlignment::kLeft | TextAlignment::kFit);
}

void Label::initializeAttributes(Attributes& attributes) {
    Object::initializeAttributes(attributes);
    FormatterObject::initializeAttributes(attributes);
}

void Label::create() {
    FormatterObject::create(*this);
    Object::create();
}

void Label::create(const std::wstring& caption, const Rect& rect) {
    mCaption = caption;
    mX = rect.x;
    mY = rect.y;
    mWidth = rect.width;
    mHeight = rect.height;
    create();
}

void Label::onSourceChanged(const IDataSource* source) {
    if (source) setCaption(represent(source, nullptr));
}

}  // namespace Vexlo::Lumivar::Framework
