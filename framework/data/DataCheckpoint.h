// Checkpoints of an object tree's data sources: the text form of every source an object of the
// tree follows is captured, and can be written back, which sets each changed source back to its
// captured value and tells its listeners. A modal dialog takes one before it runs and restores
// it unless it ends with OK.
#pragma once

#include <map>
#include <string>

#include "framework/data/DataSource.h"

namespace Vexlo::Lumivar::Framework {

class IFrameworkObject;

class DataSourceCollection : public IDataSourceCollection {
public:
    DataSourceCollection() = default;
    ~DataSourceCollection() override { mSavedValues.clear(); }

    void collectData(IFrameworkObject* root);
    void restoreData(IFrameworkObject* root);
    // Children before their parent, each over a copy of its child list, so that listeners
    // called while restoring may change the tree.
    void traverseTree(IFrameworkObject* node);
    void processDataSource(IDataSource* source) override;

    void addDataSourceToMap(IDataSourceSerializable* source);
    void restoreDataSourceFromMap(IDataSourceSerializable* source);

    size_t size() const { return mSavedValues.size(); }

private:
    void (DataSourceCollection::*mAction)(IDataSourceSerializable*) = nullptr;
    std::map<const IDataSourceSerializable*, std::wstring> mSavedValues;
};

class DataCheckpoint {
public:
    explicit DataCheckpoint(IFrameworkObject* root) : mpRoot(root) {}
    ~DataCheckpoint() { RemoveSnapshot(); }
    DataCheckpoint(const DataCheckpoint&) = delete;
    DataCheckpoint& operator=(const DataCheckpoint&) = delete;

    void MakeSnapshot();
    // Writes the held snapshot back; it stays held. Nothing without one.
    void Restore();
    void RemoveSnapshot();
    bool hasSnapshot() const { return mpSnapshot != nullptr; }

private:
    DataSourceCollection* mpSnapshot = nullptr;
    IFrameworkObject* mpRoot;
};

}  // namespace Vexlo::Lumivar::Framework
