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
#include "palettes/panels/ListBuddy.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/Menus.h"

struct scroll_bar_object;
struct quickdraw_rect_object;

// One captured brush: its category key (brush style), variant key, display name and the whole
// brush record.
class BLTrackerItem {
public:
    // The current brush.
    BLTrackerItem();
    BLTrackerItem(const unsigned char* brushStyle, const unsigned char (&key)[256],
                  const unsigned char (&displayName)[256], const BrushDefinition& brush);
    ~BLTrackerItem();
    BLTrackerItem(const BLTrackerItem&) = delete;
    BLTrackerItem& operator=(const BLTrackerItem&) = delete;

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

    // The pictures the list draws, made once, with the item's brush current for a moment (the
    // user's brush, category and variant come back): its 24 x 24 nib, a sample stroke painted
    // with it in black, and the library's preview.
    void createItemPics();
    void createNib();
    void createStroke();
    void createPicture();
    bool picturesMade() const { return mNib || mStroke; }
    char** nibPicture() const { return mNib; }
    char** strokePicture() const { return mStroke; }
    static constexpr short kNibSide = 24, kStrokeWidth = 135, kStrokeHeight = 24;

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
    char** mNib = nullptr;
    char** mStroke = nullptr;
};

// The largest captured-dab picture file that a list carries.
constexpr long long kLargestPenPictureFile = 64ll << 20;

// A list panel of its own entries: the palette's "Tracker" object draws it as rows of nib and
// name (mode 1), a grid of nibs (mode 2) or rows of nib and sample stroke (mode 3), the locked
// run set off by separators and marked with a lock.
class BLTrackerBuddy : public CListBuddy {
public:
    static constexpr unsigned long kMaxItems = 25;
    static constexpr short kSettingsId = 3, kStrokeMode = 3, kStrokeRowHeight = 30;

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
    unsigned short GetSelected() const { return (unsigned short)(Selected()); }
    void clearSelected();
    // Without all, the locked run stays. Tells nobody.
    void clearAll(bool all);
    bool Lock(unsigned long index);
    bool Unlock(unsigned long index);
    void SelectedToggleLock();
    bool IsLocked(unsigned long index) const;
    bool SelectedIsLocked() const { return IsLocked(Selected()); }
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
    using CListBuddy::ContextualMenu;

    // Removes every entry and reads the file; a missing or broken file keeps what was read.
    void LoadList(bool notify);
    // False when the file cannot be written; the old one then stays.
    bool SaveList();
    // Writes the list file's text.
    void writeList(std::ostream& out);
    // Reads a list file's text into the list (entries appended), as LoadList does with a file.
    bool readList(const std::string& path);
    // The list is filled by its own operations: nothing to filter or select again.
    void ResetData() override {}
    void NotifyUserInterface(bool flag);

    // The display: the palette's object draws and clicks through these.
    void OnDraw(WindowRef window, const Rect& area) override;
    bool OnToolTip(const Rect& area, Point where, unsigned char* text) override;
    void GetScrollMetrics(unsigned long* min, unsigned long* max, unsigned long* value,
                          unsigned long* page) const override;
    bool ChangeMode(short mode) override;
    short GetDefaultMode() const override { return 1; }
    using CListBuddy::DrawItem;
    void DrawItem(unsigned long index, WindowRef window, const Rect& listRect, bool selected, bool withScrollBar,
                  Rect& itemRect) override;
    // The display name of the item at the 0-based index; no text outside the list.
    void GetItemString(unsigned long index, unsigned char* text) const override;
    bool TearOffSetup(short*, short*) override { return false; }
    void TearOff(Point) override {}
    // Visible rows from the palette object's height, the first visible row kept about the
    // selection.
    void updateMetrics();
    static short get_list_mode();
    static void set_list_mode(short, short mode);
    // Steps of DrawItem; the lock is drawn only when it fits 2 pixels inside the item.
    static bool DrawLockIcon(const Rect& itemRect, WindowRef window);
    static void DrawBottomSeparator(const Rect& itemRect, short inset);
    static void DrawRightSeparator(const Rect& itemRect, short);

    Vexlo::Lumivar::Framework::DataSource<int>& changeCounter() { return mCounter; }
    // The file's full path in the user folder; empty without a user folder.
    std::string filePath() const;

protected:
    unsigned long ListCount() const override { return mItems.size(); }
    bool HasListItem(unsigned long index) const override { return GetItem(index) != nullptr; }
    void DrawListIcon(unsigned long index, const Rect& icon, const Rect& clip) override;

private:
    // Makes the selected entry's brush current.
    void OnChange() override;
    void DrawStrokeRow(BLTrackerItem& item, unsigned long index, const Rect& listRect, bool selected, Rect& itemRect);
    void evictPastCapacity();
    void insertAt(std::unique_ptr<BLTrackerItem> item, int position);
    bool place(std::unique_ptr<BLTrackerItem> item, bool atTop);

    std::vector<std::unique_ptr<BLTrackerItem>> mItems;
    std::string mFileName;
    Str255 mLockWording = {0};
    bool mAllowDuplicates = false;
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
    // A category's display name (a Pascal string); null: the key shows.
    void (*category_display_name)(const unsigned char* key, unsigned char* name) = nullptr;
};
void install_brush_tracker_services(const BrushTrackerServices* services);
const BrushTrackerServices& brush_tracker_services();
// The commands and queries of the lists that the command table runs by name.
void install_brush_tracker_operations();
// The "Tracker" palette object's scroll bar: the "main" list's rows.
void tracker_scroll_metrics(scroll_bar_object* bar, unsigned long* minimum, unsigned long* maximum,
                            unsigned long* current, unsigned long* visible);
bool tracker_scroll_hit(scroll_bar_object* bar, EventRecord* event);
// The palette object that shows the "main" list, or null.
quickdraw_rect_object* get_tracker_parent();
// The palette object's helper, its scroll bar's procedures and the mode commands' operations;
// before the palettes are read, as they make their objects' helpers then.
void install_brush_tracker_display();
