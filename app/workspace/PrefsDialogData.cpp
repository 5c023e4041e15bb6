/*
 * Ties five persistent preference values to program-wide copies and carries three of them to the
 * code that acts on them. The constructor gives each data source its name and starting value, then
 * binds it to its static copy; the scroll bar binding alone also has a callback. The enforce
 * methods read the sources, not the copies, so each applies the value its source holds at the time
 * of the call.
 */
#include "app/workspace/PrefsDialogData.h"

#include <iterator>

#include "app/dialogs/PrefsDialogs.h"
#include "app/startup/DesktopGlue.h"
#include "app/web/WelcomeScreen.h"
#include "app/workspace/PreferenceRecords.h"
#include "window/document/EditArea.h"

// This constant is also the starting value the constructor hands to the at-launch source.
short PreferencesData::mgAtLaunch = 1;
bool PreferencesData::mgShowScrollbars = false;
short PreferencesData::mgBrushCursor = 0;
short PreferencesData::mgMacMailClient = 0;
bool PreferencesData::mgUpdates = true;

PrefsDialogData::PrefsDialogData()
    : mAtLaunch("Dialog-Prefs-AtLaunch", PreferencesData::mgAtLaunch, true),
      mShowScrolls("Dialog-Prefs-ShowScrolls", false, true),
      mCursor("Dialog-Prefs-Cursor", 0, true),
      mMacClient("Dialog-Prefs-Mac-Client", 0, true),
      mUpdate("Dialog-Prefs-Update", true, true) {
    mShowScrollsBinding.bind("Dialog-Prefs-ShowScrolls", &PreferencesData::mgShowScrollbars, this,
                             &PrefsDialogData::scrollBarsChanged);
    mAtLaunchBinding.bind("Dialog-Prefs-AtLaunch", &PreferencesData::mgAtLaunch, this, nullptr);
    mCursorBinding.bind("Dialog-Prefs-Cursor", &PreferencesData::mgBrushCursor, this, nullptr);
    mMacClientBinding.bind("Dialog-Prefs-Mac-Client", &PreferencesData::mgMacMailClient, this,
                           nullptr);
    mUpdateBinding.bind("Dialog-Prefs-Update", &PreferencesData::mgUpdates, this, nullptr);
}

void PrefsDialogData::scrollBarsChanged(const Vexlo::Lumivar::Framework::IDataSource*) {
    // The first call is the binding's own, as it reads the kept value at start-up.
    if (!mBound) {
        mBound = true;
        return;
    }
    LmvrEditArea::EditAreasShowScrollBars(PreferencesData::mgShowScrollbars);
}

void PrefsDialogData::enforceDoUpdates() const { SetUserDefault(kAutomaticUpdateChecks, mUpdate.getValue()); }

void PrefsDialogData::enforceScrollbars() const { LmvrEditArea::EditAreasShowScrollBars(mShowScrolls.getValue()); }

void PrefsDialogData::enforceBrushCursor() const {
    struct Choice {
        SInt16 type;
        UInt8 ghost;
    };
    // Indexed by the choice: 0 gives type 1 with both ghost switches on, 2 gives type 7 with both
    // off.
    static constexpr Choice kChoices[] = {{1, 1}, {2, 0}, {7, 0}};
    const UInt8 choice = getBrushCursorChoice();
    // The getter narrows a short to a byte, so a stored -1 arrives as 255 and fails this test.
    // Only the in-memory record changes here.
    if (choice < std::size(kChoices)) {
        prefs.brush_cursor_type = kChoices[choice].type;
        prefs.brush_ghost = prefs.enhanced_ghost = kChoices[choice].ghost;
    }
    init_cursors();
}
