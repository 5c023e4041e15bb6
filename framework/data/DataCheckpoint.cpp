#include "framework/data/DataCheckpoint.h"

#include "framework/objects/FrameworkObject.h"

namespace Vexlo::Lumivar::Framework {

void DataSourceCollection::collectData(IFrameworkObject* root) {
    mAction = &DataSourceCollection::addDataSourceToMap;
    traverseTree(root);
}

void DataSourceCollection::restoreData(IFrameworkObject* root) {
    mAction = &DataSourceCollection::restoreDataSourceFromMap;
    traverseTree(root);
}

void DataSourceCollection::traverseTree(IFrameworkObject* node) {
    if (!node) return;
    const IFrameworkObject::Children children = node->getChildren();
    for (IFrameworkObject* child : children) traverseTree(child);
    if (auto* listener = dynamic_cast<IDataListener*>(node)) listener->enumDataSources(this);
}

void DataSourceCollection::processDataSource(IDataSource* source) {
    auto* serializable = dynamic_cast<IDataSourceSerializable*>(source);
    // A value without a text form would come back as a null one: such sources are left alone.
    if (!serializable || !serializable->hasTextForm() || !mAction) return;
    (this->*mAction)(serializable);
}

void DataSourceCollection::addDataSourceToMap(IDataSourceSerializable* source) {
    if (!source) return;
    std::wstring text;
    source->toString(text);
    mSavedValues[source] = text;
}

void DataSourceCollection::restoreDataSourceFromMap(IDataSourceSerializable* source) {
    auto it = mSavedValues.find(source);
    if (it == mSavedValues.end()) return;
    // A text the source no longer reads (its type changed) leaves its value as it is.
    try {
        source->fromString(it->second);
    } catch (const VxlPref::Detail::BadConversion&) {
    }
}

void DataCheckpoint::MakeSnapshot() {
    RemoveSnapshot();
    mpSnapshot = new DataSourceCollection;
    mpSnapshot->collectData(mpRoot);
}

void DataCheckpoint::Restore() {
    if (mpSnapshot) mpSnapshot->restoreData(mpRoot);
}

void DataCheckpoint::RemoveSnapshot() {
    delete mpSnapshot;
    mpSnapshot = nullptr;
}

}  // namespace Vexlo::Lumivar::Framework
