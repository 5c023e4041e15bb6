// The brush tracker lists: short ordered lists of captured brushes (the recent brushes, "main",
// and the brush drawer's favourites, "favorites"), at most 25 entries with the locked ones on
// top, kept in an XML file of the user folder. Each list owns an integer data source that
// counts its changes, so that whatever shows the list redraws when it changes.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "brushes/BrushDefinition.h"
#include "core/KVStringUTF8.h"
#include "framework/data/DataSource.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"

// One captured brush: its category key (brush style), variant key, display name and the whole
// brush record.
class BLTrackerItem {
public:
    // The current brush.
    BLTrackerItem();
    BLTrackerItem(const unsigned char* brushStyle, const unsigned char (&key)[256],
                  const unsigned char (&displayName)[256], const BrushDefinition& brush);

    const BrushDefinition& getBrush() const { return mBrush; }
    ConstStringPtr getBrushStyle() const { return mBrushStyle; }
    ConstStringPtr getKey() const { return mKey; }
    ConstStringPtr getDisplayName() const { return mDisplayName; }
    bool IsLocked() const { return mLocked; }
    void Lock() { mLocked = true; }
    void Unlock() { mLocked = false; }
    void UpdateBrush(const BrushDefinition& brush);
    // Equal but for the radius, the two stored colours and the clone-sample flag.
    bool brushIsEqual(const BrushDefinition& other) const;
    // The variant's 30 x 30 preview from its library, read on the first request; empty when the
    // library has none.
    const std::vector<UInt32>& getPicture();
    // The item's lines of the list file; a captured dab's picture file travels inside them.
    void save_to_XML(std::ostream& out);
    // Keeps the captured dab that the text (length characters of Base64) holds and writes it as
    // the variant's picture file in the user folder when a library is open. False, and nothing
    // kept or written, when the text does not decode to exactly size bytes or the names are
    // not single names of the library.
    bool DecodePenPic(const char* text, size_t length, long long size);
    // Writes the dab the entry was read with as the variant's picture, unless that file holds
    // it already; false without such a dab, an open library or a writable file.
    bool restorePenPic() const;
    bool holdsDab() const { return !mDab.empty(); }

private:
    // The captured dab's element, when the dab is captured and its picture file can be read.
    void EncodePenPic(std::ostream& out) const;
    // The variant's picture file in the domain (3 user, 0 install); false for unsafe names.
    bool penPicturePath(short domain, std::string& path) const;

    Str255 mBrushStyle;
    Str255 mKey;
    Str255 mDisplayName;
    BrushDefinition mBrush;
    bool mLocked = false;
    bool mPictureMade = false;
    std::vector<UInt32> mPicture;
    // The captured-dab picture file's bytes as the list file carried them.
    std::vector<unsigned char> mDab;
};

// The largest captured-dab picture file that a list carries.
constexpr long long kLargestPenPictureFile = 64ll << 20;

class BLTrackerBuddy {
public:
    static constexpr unsigned long kMaxItems = 25;

    // counterName names the change counter (empty: not registered); a null file name takes the
    // default tracker list file name.
    BLTrackerBuddy(const std::string& counterName, TKVStringUTF8* fileName);
    virtual ~BLTrackerBuddy();
    BLTrackerBuddy(const BLTrackerBuddy&) = delete;
    BLTrackerBuddy& operator=(const BLTrackerBuddy&) = delete;

    unsigned long Count() const { return mItems.size(); }
    void AllowDuplicates() { mAllowDuplicates = true; }
    bool DuplicatesAllowed() const { return mAllowDuplicates; }

    // Indexes are 1-based; 0 or past the count does nothing and answers false or null.
    void addCurrentBrush();
    // The list takes the item or deletes it.
    void addTrackerItem(BLTrackerItem* item, bool checkDuplicates, bool atTop, bool notify);
    void insertTrackerItem(BLTrackerItem* item, int position);
    // The same for an entry that stands in a place only for a moment (where a dragged brush
    // would land): it pushes no entry out, however full the list is.
    void insertPlaceholder(BLTrackerItem* item, int position);
    // At the end, as loading does: no duplicate check, no notification, whatever the tool.
    void appendItem(BLTrackerItem* item);
    bool DeleteItem(unsigned int index);
    BLTrackerItem* GetItem(unsigned long index) const;
    const std::vector<UInt32>* GetPreviewPicture(unsigned long index);
    bool CheckForDuplicate(const BrushDefinition& brush) const;

    bool SetSelected(unsigned short index);
    unsigned short GetSelected() const { return mSelected; }
    void clearSelected();
    // Without all, the locked run stays. Tells nobody.
    void clearAll(bool all);
    bool Lock(unsigned long index);
    bool Unlock(unsigned long index);
    void SelectedToggleLock();
    bool IsLocked(unsigned long index) const;
    bool SelectedIsLocked() const { return IsLocked(mSelected); }
    unsigned long FindLastLocked() const;

    // The selected entry's brush made current for a moment (the user's comes back) and saved
    // as a variant through the save-variant command's name dialog.
    void saveVariant();
    // The lock item's text: its own the first time it is seen, the unlock wording while the
    // selected entry is locked.
    void AdjustLockVariantWording(MenuRef menu, short item);
    // The selected position names an entry (0 and positions past the end are none).
    bool HasSelection() const;
    // The list's context menu at the global point for the entry at index, which becomes the
    // selection (its brush is not made current). True when the menu could be had.
    bool ContextualMenu(unsigned long index, Point where);

    // Removes every entry and reads the file; a missing or broken file keeps what was read.
    void LoadList(bool notify);
    // False when the file cannot be written; the old one then stays.
    bool SaveList();
    // Writes the list file's text.
    void writeList(std::ostream& out);
    // Reads a list file's text into the list (entries appended), as LoadList does with a file.
    bool readList(const std::string& path);
    virtual void ResetData() {}
    void NotifyUserInterface(bool flag);

    Vexlo::Lumivar::Framework::DataSource<int>& changeCounter() { return mCounter; }
    // The file's full path in the user folder; empty without a user folder.
    std::string filePath() const;

private:
    // Makes the selected entry's brush current.
    void OnChange();
    void evictPastCapacity();
    void insertAt(std::unique_ptr<BLTrackerItem> item, int position);
    bool place(std::unique_ptr<BLTrackerItem> item, bool atTop);

    std::vector<std::unique_ptr<BLTrackerItem>> mItems;
    std::string mFileName;
    Str255 mLockWording = {0};
    bool mAllowDuplicates = false;
    unsigned short mSelected = 1;
    Vexlo::Lumivar::Framework::DataSource<int> mCounter;
};

// The slot of the named list ("main": the recent brushes, "favorites"); null for another name.
// The slot holds null while its list does not exist; its owner fills and empties it.
BLTrackerBuddy** get_tracker_buddy(const char* name);
// The "main" list read at start-up and written at quit, when it exists.
void load_tracker_list();
void save_tracker_list();

// What the lists ask of the program: whether the current tool paints with a brush of its own
// (the eraser's or the stamp's), which adds nothing, making a brush record current as it
// stands, and saving the current brush as a variant. Null entries: no tool substitutes; the
// record is made current through the Brush Creator's controller; the library saves it.
struct BrushTrackerServices {
    bool (*substituted_brush_tool)() = nullptr;
    void (*set_current_brush)(const BrushDefinition& brush) = nullptr;
    // The save-variant command's body; null: the library's own.
    void (*save_variant)() = nullptr;
};
void install_brush_tracker_services(const BrushTrackerServices* services);
// The commands and queries of the lists that the command table runs by name.
void install_brush_tracker_operations();
