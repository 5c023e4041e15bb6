// Branded windows: a frameless window whose content is a PNG picture with up to four lines of
// text over it, placed by an XML layout beside the picture. The splash screen shown during
// start-up is one, with four sample pictures beneath openings of its picture.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/xml/XMLDocument.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/PNGImages.h"
#include "platform/ui/MacWindows.h"

struct TextItem {
    short top = 0, left = 0, bottom = 0, right = 0;
    float size = 14.0f;
    UInt32 color = 0;  // alpha, red, green, blue from the top byte down
    std::wstring text;
    std::string face;
};

class CBrandedWindow {
public:
    enum file_name_id { kLayoutFile = 0, kPictureFile = 1, kPageFolder = 2 };
    enum { kMajorMessage = 0, kMinorMessage = 1, kVersion = 2, kCopyright = 3, kItemCount = 4 };

    CBrandedWindow();
    virtual ~CBrandedWindow();
    CBrandedWindow(const CBrandedWindow&) = delete;
    CBrandedWindow& operator=(const CBrandedWindow&) = delete;

    // The layout into the items, the picture, the version line.
    virtual void Init();
    // Makes the window the picture's size, centred on the active monitor; false without a
    // picture or a window.
    virtual bool DoDialog(bool show) = 0;
    // Each message that is not empty replaces its line; then the window is drawn again (not
    // when both are empty).
    virtual void SetInfo(const std::wstring& major, const std::wstring& minor);
    // The same lines set, not drawn.
    void SetLines(const std::wstring& major, const std::wstring& minor);
    // Draws the picture and the lines; false without a window or a picture.
    virtual bool DrawWindow(UInt8 alpha);
    // The folder of the window's files; false when it is missing.
    virtual bool GetFSRef(std::string& folder);
    virtual bool LoadImages();
    virtual void DisposeImages();
    // True when the layout file was read.
    virtual bool LoadLayout(file_name_id kind, TextItem* items);
    virtual void LoadXmlNode(TextItem& item, Vexlo::Lumivar::XML::Node& element);
    virtual void DisplayText(const TextItem* items, int count);
    virtual std::string GetString(file_name_id kind) = 0;
    virtual void ProcessXML(Vexlo::Lumivar::XML::Node& root, TextItem* items);
    // Paints what lies under the lines into the window's pixels (rows of the picture's width).
    virtual void DrawWindowBackground(std::span<UInt32> pixels);

    // Three numbers joined by points: major, minor and a three-digit build number.
    static std::wstring BuildVersionString();
    // The element of that name that counts: the first when it is for this platform, else the
    // second of the name whatever its platform; null when none counts.
    static Vexlo::Lumivar::XML::Node* ChooseElement(
        Vexlo::Lumivar::XML::Node& root, const std::string& name);

    const TextItem& item(int i) const { return items_[i]; }
    WindowRef window() const { return window_; }
    const PNGImage* picture() const { return picture_.get(); }
    // Reads a picture file as the window's picture, refusing one too large to be the program's.
    static bool ReadPictureFile(const std::string& path, PNGImage* out);

protected:
    // The file of that kind inside the folder (and the page subfolder, when there is one).
    bool FilePath(file_name_id kind, std::string& path);
    bool DoBaseDialog(bool show);

    TextItem items_[kItemCount];
    WindowRef window_ = nullptr;
    std::unique_ptr<PNGImage> picture_;
};

class CSplashScreen : public CBrandedWindow {
public:
    struct Thumbnails {
        struct RectF {
            float x = 0, y = 0, width = 0, height = 0;
        };
        RectF source;
        RectF destinations[4];
        UInt16 indices[4] = {0, 0, 0, 0};
        // The JPEG pictures shown in the openings, 0x00RRGGBB; empty where there is none.
        struct Image {
            short width = 0, height = 0;
            std::vector<UInt32> pixels;
        } images[4];
    };

    ~CSplashScreen() override;
    bool DoDialog(bool show) override;
    bool LoadImages() override;
    std::string GetString(file_name_id kind) override;
    void ProcessXML(Vexlo::Lumivar::XML::Node& root, TextItem* items) override;
    void DrawWindowBackground(std::span<UInt32> pixels) override;

    const Thumbnails& thumbnails() const { return thumbnails_; }
    // Where the splash picture is found now; false when it is missing.
    bool PicturePath(std::string& path) { return FilePath(kPictureFile, path); }
    // The sample pictures: the JPEG files of the samples folder, in listing order.
    static std::vector<std::string> GetGloryShots();
    // True until the user's content folder holds the program's settings.
    static bool IsFirstLaunch();
    // The samples named by the openings' indexes; false as soon as one is out of range.
    bool GetInitialImages(const std::vector<std::string>& shots, std::vector<std::string>& out) const;
    // Four different samples at random; none with fewer than four.
    static void GetRandomImages(std::vector<std::string> shots, std::vector<std::string>& out);

private:
    Thumbnails thumbnails_;
};

// The one splash screen, shown once early in start-up, its first drawing with first_line as its
// major message when it is not empty; false when it cannot show (it is then gone again).
bool ShowSplash(const std::wstring& first_line = std::wstring());
// Starts reading the splash screen's picture on a thread of its own, so that start-up's steps
// before the splash screen's go on meanwhile; the splash screen takes it when the picture is
// still to be found where it was read from, else reads its picture itself.
void ReadSplashPictureAhead();
// The splash screen leaves the screen at once; its window and pictures are freed by the next
// DisposeSplash, which disposes of the one showing too.
void CloseSplash();
void DisposeSplash();
CSplashScreen* CurrentSplash();
// The two message lines of the splash screen, when one shows.
void set_splash_screen_info(const std::wstring& major, const std::wstring& minor);
