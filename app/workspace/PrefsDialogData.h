// The general preferences that live as persistent data sources: what to do at launch, scroll
// bars on document windows, the brush cursor, the mail program and automatic update checks.
// A PrefsDialogData made once at start-up reads them into the program-wide copies and writes
// them back; the preferences dialog binds to the same sources.
#pragma once

#include "framework/data/AttributeBinding.h"
#include "framework/data/DataSource.h"

struct PreferencesData {
    static short mgAtLaunch;
    static bool mgShowScrollbars;
    static short mgBrushCursor;
    static short mgMacMailClient;
    static bool mgUpdates;
};

class PrefsDialogData {
public:
    PrefsDialogData();

    bool getDoUpdates() const { return mUpdate.getValue(); }
    void setDoUpdates(bool on) { mUpdate.setValue(on); }
    // The update checker's automatic checks follow the preference.
    void enforceDoUpdates() const;
    // Every document window shows or hides its scroll bars as the preference says.
    void enforceScrollbars() const;
    UInt8 getBrushCursorChoice() const { return UInt8(mCursor.getValue()); }
    // The brush cursor choice made the painting cursor: 0 the brush cursor with its ghost, 1 the
    // plain cursor without a ghost, 2 the single-pixel cursor without a ghost; another choice
    // keeps the settings and only shows the cursors again.
    void enforceBrushCursor() const;

private:
    // Every document window shows or hides its scroll bars as the preference changes.
    void scrollBarsChanged(const Vexlo::Lumivar::Framework::IDataSource* source);
    bool mBound = false;

    template <typename T>
    using Source = Vexlo::Lumivar::Framework::DataSource<T>;
    template <typename T>
    using Binding = Vexlo::Lumivar::Framework::AttributeBinding<T, PrefsDialogData>;

    Source<short> mAtLaunch;
    Source<bool> mShowScrolls;
    Source<short> mCursor;
    Source<short> mMacClient;
    Source<bool> mUpdate;
    // Last, so that they go before the sources they follow.
    Binding<bool> mShowScrollsBinding;
    Binding<short> mAtLaunchBinding;
    Binding<short> mCursorBinding;
    Binding<short> mMacClientBinding;
    Binding<bool> mUpdateBinding;
};
