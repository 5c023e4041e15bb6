#include "framework/controls/MaskedEdit.h"

namespace Vexlo::Lumivar::Framework {

MaskedEdit::MaskedEdit(IFrameworkObject* parent) : Object(parent) {
    setTextAlignment(TextAlignment::kCenter);
}

void MaskedEdit::initializeAttributes(Attributes& attributes) {
    Object::initializeAttributes(attributes);
    mReadOnly = attributes["read-only"] == "true";
    mClipPath = attributes["clip-path"] == "true";
    FormatterObject::initializeAttributes(attributes);
}

void MaskedEdit::create() {
    FormatterObject::create(*this);
    Object::create();
}

void MaskedEdit::create(const std::string&, const Rect& rect) {
    mX = rect.x;
    mY = rect.y;
    mWidth = rect.width;
    mHeight = rect.height;
    create();
}

int MaskedEdit::getProxyType() {
    return GetFormatter<INumericalMaskDataFormatter>() ? 1 : -1;
}

void MaskedEdit::onSourceChanged(const IDataSource* source) {
    if (source) setText(represent(source, this));
}

void MaskedEdit::setLimits(float min, float max) {
    if (GetFormatter<INumericalMaskDataFormatter>()) FormatterObject::setLimits(min, max);
}

void MaskedEdit::setPrecision(short precision) {
    if (GetFormatter<INumericalMaskDataFormatter>()) FormatterObject::setPrecision(precision);
}

void MaskedEdit::setStep(float step) {
    if (GetFormatter<INumericalMaskDataFormatter>()) FormatterObject::setStep(step);
}

bool MaskedEdit::stepUp() {
    if (!GetFormatter<INumericalMaskDataFormatter>()) return false;
    increment(getDataSource());
    return true;
}

bool MaskedEdit::stepDown() {
    if (!GetFormatter<INumericalMaskDataFormatter>()) return false;
    decrement(getDataSource());
    return true;
}

void MaskedEdit::notifyChanged() {
    mChangeEvent.fireEvent(this);
    if (IDataSource* source = getDataSource()) parse(getText(), source);
}

}  // namespace Vexlo::Lumivar::Framework
