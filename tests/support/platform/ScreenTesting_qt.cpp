/*
 * Turns test input into Qt events for the screen window and reads back what it shows. Mouse, wheel
 * and key events go through Send, which picks the file dialog's window while one shows; drops and
 * focus changes go to the screen widget itself. Positions come in and go out in the screen
 * widget's coordinates and are mapped through global ones when another window is concerned. The
 * grabs end in CopyPixels, and the dialog readers find widgets by object name and type.
 */
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QAbstractItemView>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointingDevice>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>

#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyMapping_qt.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Screen_qt.h"

namespace {

Qt::MouseButton QtButton(UInt16 b) {
    return b == 2 ? Qt::RightButton : b == 3 ? Qt::MiddleButton : Qt::LeftButton;
}

// The buttons held so far: InjectMouse alone changes it, and wheel and double-click events carry
// it along.
Qt::MouseButtons gHeld;

// The file dialog showing now: a window of its own over the screen window, taking the input
// while it shows.
QFileDialog* ShownFileDialog() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() && dialog->windowHandle() ? dialog : nullptr;
}

// Delivers the event before it returns. The result says only that there was a window to send to,
// not that the event was accepted.
bool Send(QEvent* e) {
    QWindow* w = ScreenWindowHandle();
    if (QFileDialog* dialog = ShownFileDialog()) w = dialog->windowHandle();
    if (!w) return false;
    QCoreApplication::sendEvent(w, e);
    return true;
}

QPointF Global(QPointF local) {
    QWidget* s = ScreenWidget();
    return s ? QPointF(s->mapToGlobal(local.toPoint())) + (local - local.toPoint()) : local;
}

}  // namespace

bool GetScreenPaints(long* paints, long long* area) { return ScreenPaintCounts(paints, area); }

bool InjectScreenFocusOutAndIn() {
    QWidget* s = ScreenWidget();
    if (!s) return false;
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(s, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(s, &in);
    // Runs the event loop once so that repaints the two events asked for happen before the return.
    QCoreApplication::processEvents();
    return true;
}

bool InjectMouse(UInt32 kind, short h, short v, UInt32 modifiers, UInt16 button) {
    if (!ScreenWindowHandle()) return false;
    const QPointF at(h, v);
    // Moved and dragged both become a mouse move with no button of its own; the held buttons tell
    // them apart.
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton b = Qt::NoButton;
    if (kind == kEventMouseDown) {
        type = QEvent::MouseButtonPress;
        b = QtButton(button);
        gHeld |= b;
    } else if (kind == kEventMouseUp) {
        type = QEvent::MouseButtonRelease;
        b = QtButton(button);
        // The button is taken out before the event is built, as Qt reports a release with only the
        // buttons still down; a press includes its own.
        gHeld &= ~b;
    }
    // The local position belongs to the receiving window: with a file dialog up, the screen point
    // goes through global coordinates into the dialog's own.
    QPointF local = at;
    if (QFileDialog* dialog = ShownFileDialog())
        local = QPointF(dialog->mapFromGlobal(Global(at).toPoint()));
    QMouseEvent e(type, local, local, Global(at), b, gHeld, QtModifiersFromMac(modifiers),
                  QPointingDevice::primaryPointingDevice());
    return Send(&e);
}

namespace {

// Plays a whole drag as an enter and a drop, with no move between. Both events point at the local
// data, which outlives them because sendEvent returns only after handling.
bool InjectDrop(short h, short v, const QString& type, const std::string& bytes) {
    QWidget* screen = ScreenWidget();
    if (!screen) return false;
    QMimeData data;
    data.setData(type, QByteArray::fromStdString(bytes));
    const QPoint at(h, v);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen, &drop);
    return drop.isAccepted();
}

}  // namespace

bool InjectFileDrop(short h, short v, const std::string& uriList) {
    return InjectDrop(h, v, QStringLiteral("text/uri-list"), uriList);
}

bool InjectPictureDrop(short h, short v, const std::string& png) {
    return InjectDrop(h, v, QStringLiteral("image/png"), png);
}

bool InjectDoubleClick(short h, short v) {
    const QPointF at(h, v);
    QPointF local = at;
    if (QFileDialog* dialog = ShownFileDialog())
        local = QPointF(dialog->mapFromGlobal(Global(at).toPoint()));
    // gHeld is passed as it stands and not changed; the presses and releases around a double click
    // are the caller's to inject.
    QMouseEvent e(QEvent::MouseButtonDblClick, local, local, Global(at), Qt::LeftButton, gHeld,
                  Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    return Send(&e);
}

bool InjectWheel(short h, short v, int steps, UInt32 modifiers) {
    const QPointF at(h, v);
    // Qt counts the wheel in eighths of a degree, 120 to a notch: 2 steps give 240, and -1 gives
    // -120.
    QWheelEvent e(at, Global(at), QPoint(), QPoint(0, steps * 120), gHeld,
                  QtModifiersFromMac(modifiers), Qt::NoScrollPhase, false);
    return Send(&e);
}

bool InjectKey(UInt8 keyCode, UInt32 character, UInt32 modifiers, bool down, bool autoRepeat) {
    bool keypad = false;
    const int key = QtKeyForMacKey(keyCode, &keypad);
    if (!key) return false;
    QString text;
    if (character) {
        // Setting bit 0x20 folds capitals onto small letters: 'C' (0x43) becomes 0x63. With the
        // command key the low five bits make the control character, 3 for either case of C. A
        // character of 0 leaves the text empty.
        const bool letter = (character | 0x20) >= 'a' && (character | 0x20) <= 'z';
        const char32_t whole = char32_t(character);
        text = (modifiers & cmdKey) && letter ? QString(QChar(char16_t(character & 0x1F)))
                                              : QString::fromUcs4(&whole, 1);
    }
    Qt::KeyboardModifiers mods = QtModifiersFromMac(modifiers);
    if (keypad) mods |= Qt::KeypadModifier;
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, key, mods, text, autoRepeat);
    return Send(&e);
}

// Sends one event per bit that differs, in table order; bits outside the table are ignored. From
// cmdKey to shiftKey it sends a Control release with now at 0, then a Shift press with now at
// shiftKey. Equal sets send nothing and give true.
bool InjectModifierKeys(UInt32 before, UInt32 after) {
    static const struct {
        UInt32 bit;
        int key;
    } keys[] = {{cmdKey, Qt::Key_Control},
                {shiftKey, Qt::Key_Shift},
                {optionKey, Qt::Key_Alt},
                {controlKey, Qt::Key_Meta}};
    UInt32 now = before;
    for (const auto& k : keys) {
        if ((before & k.bit) == (after & k.bit)) continue;
        const bool down = after & k.bit;
        now = down ? (now | k.bit) : (now & ~k.bit);
        // Qt reports a modifier key's own press with its modifier already set.
        QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, k.key, QtModifiersFromMac(now));
        if (!Send(&e)) return false;
    }
    return true;
}

namespace {
void CopyPixels(const QImage& from, ScreenPixels* out) {
    // Format_RGB32 makes each pixel one 32-bit word, so a row can be read as UInt32; the mask
    // below clears the top byte. A null image gives a size of 0 by 0.
    const QImage img = from.convertToFormat(QImage::Format_RGB32);
    out->width = img.width();
    out->height = img.height();
    out->pixels.resize(size_t(img.width()) * size_t(img.height()));
    for (int v = 0; v < img.height(); ++v) {
        const auto* row = reinterpret_cast<const UInt32*>(img.constScanLine(v));
        for (int h = 0; h < img.width(); ++h) out->pixels[size_t(v) * img.width() + h] = row[h] & 0xFFFFFF;
    }
}
}  // namespace

bool ResizeScreenWindow(short width, short height) {
    QWidget* s = ScreenWidget();
    if (!s || width <= 0 || height <= 0) return false;
    s->resize(width, height);
    // Off screen the window system may only queue the resize: it is taken here.
    QCoreApplication::sendPostedEvents(s, QEvent::Resize);
    return true;
}

bool GrabScreen(ScreenPixels* out) {
    QWidget* s = ScreenWidget();
    if (!s || !out) return false;
    // The dialog is drawn first and the pop-up after it, since a pop-up may lie over the dialog.
    // Each painter ends with its block, before the next one opens on the image or CopyPixels reads
    // it.
    QImage shown = s->grab().toImage();
    // A file dialog shows in a window of its own over the screen window: drawn where it is.
    if (QFileDialog* dialog = ShownFileDialog()) {
        QPainter p(&shown);
        p.drawImage(s->mapFromGlobal(dialog->mapToGlobal(QPoint(0, 0))), dialog->grab().toImage());
    }
    // A pop-up menu shows in a window of its own over the screen window: drawn where it is.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QPainter p(&shown);
        p.drawImage(s->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab().toImage());
    }
    CopyPixels(shown, out);
    return true;
}

bool GrabScreenAsPutOut(ScreenPixels* out) {
    QWidget* s = ScreenWidget();
    QBackingStore* store = s ? s->backingStore() : nullptr;
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    // The cast below holds only for a raster store, whose device is a QImage; the device type is
    // what tells.
    if (!out || !device || device->devType() != QInternal::Image) return false;
    const QImage* image = static_cast<const QImage*>(device);
    if (image->isNull()) return false;
    // Only the widget's area is taken, as the store may be larger; copy fills with zero what lies
    // beyond the store.
    CopyPixels(image->copy(QRect(QPoint(0, 0), s->size())), out);
    return out->width > 0 && out->height > 0;
}

bool ScreenPopUpMenuItemBounds(int item, Rect* bounds, int* fontSize) {
    QWidget* s = ScreenWidget();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Items count from 1 and actions from 0, so item 3 is actions()[2]. The cast gives null for a
    // pop-up that is no QMenu, such as an open combo box list.
    if (!s || !menu || item < 1 || item > menu->actions().size()) return false;
    const QRect g = menu->actionGeometry(menu->actions()[item - 1]);
    const QPoint at = s->mapFromGlobal(menu->mapToGlobal(g.topLeft()));
    if (bounds)
        *bounds = Rect{short(at.y()), short(at.x()), short(at.y() + g.height()),
                       short(at.x() + g.width())};
    if (fontSize) *fontSize = menu->font().pixelSize();
    return true;
}


bool GrabDisplay(ScreenPixels* out) {
    std::string system;
    if (!out || !ScreenShownOnDisplay(&system) || system == "offscreen") return false;
    QWindow* w = ScreenWindowHandle();
    QScreen* screen = w ? w->screen() : nullptr;
    if (!screen) return false;
    const QPixmap shown = screen->grabWindow(w->winId());
    if (shown.isNull()) return false;
    CopyPixels(shown.toImage(), out);
    return out->width > 0 && out->height > 0;
}

bool ScreenShownOnDisplay(std::string* windowSystem) {
    if (windowSystem) *windowSystem = QGuiApplication::platformName().toStdString();
    QWidget* s = ScreenWidget();
    QWindow* w = ScreenWindowHandle();
    // isVisible is the program's side of it; isExposed is the window system's word that the window
    // is on show.
    return s && w && s->isVisible() && w->isExposed();
}

bool ScreenWindowOnDisplay(Rect* clientArea, Rect* display) {
    QWindow* w = ScreenWindowHandle();
    QScreen* screen = w ? w->screen() : nullptr;
    if (!ScreenShownOnDisplay(nullptr) || !screen || !clientArea || !display) return false;
    // Asked of the window system now, not the place Qt last heard of.
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    // QRect's right() and bottom() name the last pixel inside, while Rect ends one past it: a
    // display 1920 wide at 0 has right() 1919 and gets 1920.
    const QRect d = screen->geometry();
    *clientArea = Rect{short(origin.y()), short(origin.x()), short(origin.y() + w->height()),
                       short(origin.x() + w->width())};
    *display = Rect{short(d.top()), short(d.left()), short(d.bottom() + 1), short(d.right() + 1)};
    return true;
}

namespace {

std::vector<std::string> ShownTitles(bool enabling) {
    std::vector<std::string> titles;
    QWidget* strip = ScreenMenuBarStrip();
    QMenuBar* bar = strip ? strip->findChild<QMenuBar*>() : nullptr;
    if (!bar || !bar->isVisible()) return titles;
    for (QAction* a : bar->actions()) {
        if (!a->isVisible() || a->isSeparator()) continue;
        const std::string text = a->text().toStdString();
        titles.push_back(enabling && !a->isEnabled() ? "[" + text + "]" : text);
    }
    return titles;
}

}  // namespace

std::vector<std::string> ScreenMenuBarTitles() { return ShownTitles(false); }
std::vector<std::string> ScreenMenuBarTitlesAndEnabling() { return ShownTitles(true); }

bool GrabScreenToPNG(const std::string& path) {
    ScreenPixels p;
    return GrabScreen(&p) && WritePixelsPNG(p, path);
}

bool GetScreenCursor(ScreenCursorState* out) {
    QWidget* s = ScreenWidget();
    if (!s || !out) return false;
    const QCursor c = s->cursor();
    out->blank = c.shape() == Qt::BlankCursor;
    out->pixels = c.shape() == Qt::BitmapCursor;
    out->hotH = c.hotSpot().x();
    out->hotV = c.hotSpot().y();
    return true;
}

// Defined here so that the header stays free of Qt types; the peer owns it through a plain pointer
// and frees it in its destructor.
struct DrawImagePeer::Images {
    QImage source, target;
    double opacity = 1;
};

DrawImagePeer::DrawImagePeer(int width, int height, int sourceWidth, int sourceHeight,
                             double opacity)
    : images_(new Images) {
    images_->opacity = opacity;
    // An opacity below 1 calls for an alpha channel; the fill's top byte 0xFF is opaque, so the
    // blending comes from the painter's opacity.
    images_->source =
        QImage(sourceWidth, sourceHeight,
               opacity < 1 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    images_->source.fill(0xFF336699);
    images_->target = QImage(width, height, QImage::Format_RGB32);
    images_->target.fill(0);
}

DrawImagePeer::~DrawImagePeer() { delete images_; }

// The target is not cleared between draws: with an opacity below 1, drawing at the same place
// again blends over the earlier result.
void DrawImagePeer::Draw(short left, short top) {
    QPainter p(&images_->target);
    p.setOpacity(images_->opacity);
    p.drawImage(QPoint(left, top), images_->source);
}

namespace {

// Only the corner is mapped, through global coordinates, as the size stays the same. Without a
// screen widget the corner stays in w's coordinates.
Rect ScreenBox(const QWidget* w, QRect r) {
    QWidget* s = ScreenWidget();
    const QPoint at = s ? s->mapFromGlobal(w->mapToGlobal(r.topLeft())) : r.topLeft();
    return Rect{short(at.y()), short(at.x()), short(at.y() + r.height()),
                short(at.x() + r.width())};
}

void Add(std::vector<FileDialogShownItem>* out, const char* kind, const QString& text,
         const QWidget* w, bool checked = false) {
    FileDialogShownItem item;
    item.kind = kind;
    item.text = text.toStdString();
    item.bounds = ScreenBox(w, w->rect());
    item.checked = checked;
    item.enabled = w->isEnabled();
    out->push_back(item);
}

// A pop-up menu at the entry it shows and, while its list is open, each of its entries.
void AddMenu(std::vector<FileDialogShownItem>* out, const char* kind, const char* entryKind,
             QComboBox* menu) {
    Add(out, kind, menu->currentText(), menu);
    QAbstractItemView* view = menu->view();
    if (!view || !view->isVisible()) return;
    for (int i = 0; i < menu->count(); ++i) {
        FileDialogShownItem entry;
        entry.kind = entryKind;
        entry.text = menu->itemText(i).toStdString();
        // visualRect answers in viewport coordinates, so the viewport is what they are mapped
        // from. The entry's checked and enabled keep their defaults.
        entry.bounds = ScreenBox(view->viewport(), view->visualRect(view->model()->index(i, 0)));
        out->push_back(entry);
    }
}

}  // namespace

bool ScreenFileDialogItems(std::vector<FileDialogShownItem>* out) {
    QFileDialog* dialog = ShownFileDialog();
    if (!dialog || !out) return false;
    out->clear();
    // Direct children only: widgets nested deeper are left out. Hidden ones are skipped, and so is
    // a widget of none of the types tested.
    if (QWidget* area = dialog->findChild<QWidget*>(QStringLiteral("customArea")))
        for (QWidget* w : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible()) continue;
            if (auto* box = qobject_cast<QCheckBox*>(w)) Add(out, "check box", box->text(), w, box->isChecked());
            else if (auto* button = qobject_cast<QPushButton*>(w)) Add(out, "button", button->text(), w);
            else if (auto* label = qobject_cast<QLabel*>(w)) Add(out, "text", label->text(), w);
            else if (auto* line = qobject_cast<QLineEdit*>(w)) Add(out, "edit", line->text(), w);
            else if (auto* menu = qobject_cast<QComboBox*>(w)) AddMenu(out, "custom pop-up", "custom entry", menu);
        }
    if (auto* popup = dialog->findChild<QComboBox*>(QStringLiteral("typePopup")))
        AddMenu(out, "pop-up", "entry", popup);
    if (auto* own = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        if (own->isVisible()) Add(out, "toolkit pop-up", own->currentText(), own);
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        Add(out, "name", name->text(), name);
    if (auto* preview = dialog->findChild<QLabel*>(QStringLiteral("previewPane")))
        if (preview->isVisible()) Add(out, "preview", QString(), preview);
    // Takes push buttons at any depth, so those in the custom area, already listed as "button",
    // are sifted out by their parent's name. Ampersands are removed: "&Open" reads "Open".
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->isVisible() && !button->parentWidget()->objectName().startsWith(QStringLiteral("customArea")))
            Add(out, "dialog button", button->text().remove(QLatin1Char('&')), button);
    FileDialogShownItem folder;
    folder.kind = "folder";
    folder.text = dialog->directory().absolutePath().toStdString();
    out->push_back(folder);
    return true;
}

bool ScreenFileDialogEntryBounds(const std::string& name, Rect* bounds) {
    QFileDialog* dialog = ShownFileDialog();
    if (!dialog) return false;
    // QFileDialog has a list view and a detail view and shows one of them; the hidden one is
    // passed over.
    for (const char* viewName : {"listView", "treeView"}) {
        auto* view = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(viewName));
        if (!view || !view->isVisible() || !view->model()) continue;
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (model->data(index).toString() != QString::fromStdString(name)) continue;
            // Scrolled first, since visualRect gives the place at the current scroll position. The
            // view moves even when bounds is null.
            view->scrollTo(index);
            if (bounds) *bounds = ScreenBox(view->viewport(), view->visualRect(index));
            return true;
        }
    }
    return false;
}

bool ScreenFileDialogEntries(std::vector<std::string>* names) {
    QFileDialog* dialog = ShownFileDialog();
    if (!dialog || !names) return false;
    names->clear();
    for (const char* viewName : {"listView", "treeView"}) {
        auto* view = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(viewName));
        if (!view || !view->isVisible() || !view->model()) continue;
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            names->push_back(model->data(model->index(row, 0, root)).toString().toStdString());
        return true;
    }
    return false;
}

// Returns at once; the work is done by a timer that fires while an event loop runs. pressed is
// written from there, so it must stay valid until the button is pressed or the tries run out.
void PressFileDialogButtonWhenShown(const std::string& title, bool* pressed) {
    if (pressed) *pressed = false;
    if (!QApplication::instance()) return;
    auto* timer = new QTimer(QApplication::instance());
    auto tries = std::make_shared<int>(0);
    const QString text = QString::fromStdString(title);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, text, pressed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == text && button->isVisible()) {
                    // All is settled before the click, which may end the dialog: nothing of the
                    // dialog or its button list is touched after it.
                    timer->stop();
                    timer->deleteLater();
                    if (pressed) *pressed = true;
                    button->click();
                    return;
                }
        }
        // 100 tries of 50 ms make the five seconds; pressed then stays false.
        if (++*tries < 100) return;
        timer->stop();
        timer->deleteLater();
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    });
    timer->start(50);
}

void RepeatFromWindowSystem(bool (*step)(), int milliseconds) {
    if (!QApplication::instance() || !step) return;
    auto* timer = new QTimer(QApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (step()) return;
        // Deleted later, because the timer is still delivering its signal here.
        timer->stop();
        timer->deleteLater();
    });
    // An interval of 0 would fire on every pass of the event loop, so at least 1 ms is kept.
    timer->start(std::max(1, milliseconds));
}
