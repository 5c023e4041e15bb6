// The menu bar on the screen: a QMenuBar in the screen's menu-bar strip shows the titles, and a
// QMenu built from the menu, just after its update notification, shows a menu that MenuSelect
// or PopUpMenuSelect opens. The bar takes no clicks itself: a press on a title reaches the
// program as a press in the menu bar, whose dispatcher then calls MenuSelect. Key equivalents
// are only shown: the program's own shortcut tables handle the keys.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QWidget>
#include <map>
#include <string>
#include <system_error>
#include <thread>

#include "platform/fonts/PlatformFonts.h"
#include "platform/system/PlatformApp.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Screen_qt.h"

namespace {

QString KeyText(MenuRef menu, MenuItemIndex item) {
    return QString::fromStdString(MenuItemShortcutText(menu, item));
}

// The screen's menus scroll when taller than the screen, with arrows at their ends, as the
// platform's menus do, instead of spilling into further columns.
class ScrollingMenus : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == QStyle::SH_Menu_Scrollable) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QStyle* MenuStyle() {
    static QPointer<QStyle> style;
    if (!style) style = new ScrollingMenus;
    return style;
}

// Fills a QMenu with the menu's items as they are now; a submenu is filled when it opens.
void Fill(QMenu* q, MenuRef menu, std::map<QAction*, long>& picks) {
    q->setStyle(MenuStyle());
    SendMenuEvent(kEventMenuPopulate, menu);
    SendMenuEvent(kEventMenuOpening, menu);
    q->clear();
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
        MenuItemAttributes attrs = 0;
        GetMenuItemAttributes(menu, i, &attrs);
        if (attrs & kMenuItemAttrHidden) continue;
        if (attrs & kMenuItemAttrSeparator) {
            q->addSeparator();
            continue;
        }
        const QString text = QString::fromStdString(MenuItemTextOf(menu, i));
        MenuRef sub = nullptr;
        GetMenuItemHierarchicalMenu(menu, i, &sub);
        if (sub) {
            QMenu* s = q->addMenu(text);
            s->setStyle(MenuStyle());
            s->setEnabled(MenuItemChoosable(menu, i));
            QObject::connect(s, &QMenu::aboutToShow, s, [s, sub, &picks] { Fill(s, sub, picks); });
            continue;
        }
        const QString key = KeyText(menu, i);
        QAction* a = q->addAction(key.isEmpty() ? text : text + '\t' + key);
        a->setEnabled(MenuItemChoosable(menu, i));
        CharParameter mark = noMark;
        GetItemMark(menu, i, &mark);
        if (mark != noMark) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        picks[a] = MenuPickCode(GetMenuID(menu), i);
    }
}

// The bar's first titles are the program's first text the toolkit measures, which loads the
// toolkit's font database and the font's fallbacks first. Both are the toolkit's own, kept for
// every thread under its lock, so a thread loads them meanwhile by asking for the bar's font;
// the font engine it loads on the way is its thread's own and goes with it. It touches nothing
// of the main thread's but a copy of the font's description, and fontconfig's configuration
// only once the program's own loading of it has loaded it. It starts after the screen's showing,
// whose accessibility bridge asked for the session bus and waited for it (a missing bus can make
// the bus library fork the program); joined before the bar measures and before the application
// ends.
class FontWarmUp {
public:
    void Start(const QFont& font) {
        if (started_) return;
        started_ = true;
        const QString description = font.toString();
        try {
            thread_ = std::thread([description] {
                PlatformAwaitFontConfiguration();
                QFont f;
                if (f.fromString(description)) (void)QFontInfo(f).family();
            });
        } catch (const std::system_error&) {
            return;  // no thread to spare: the bar's first measuring loads them, as without this
        }
        PlatformAtApplicationEnd([] { Instance().Finish(); });
    }
    void Finish() {
        if (thread_.joinable()) thread_.join();
    }
    ~FontWarmUp() { Finish(); }
    static FontWarmUp& Instance() {
        static FontWarmUp warm;
        return warm;
    }

private:
    bool started_ = false;
    std::thread thread_;
};

class ScreenMenuBar : public MenuTracker {
public:
    bool TitleBounds(MenuRef menu, Rect* bounds) override {
        QMenuBar* bar = Bar();
        if (!bar) return false;
        Sync();
        for (auto& [m, action] : titles_) {
            if (m != menu) continue;
            const QRect g = bar->actionGeometry(action);
            if (g.isEmpty()) return false;
            const QPoint at = bar->mapTo(ScreenWidget(), g.topLeft());
            *bounds = Rect{short(at.y()), short(at.x()), short(at.y() + g.height()),
                           short(at.x() + g.width())};
            return true;
        }
        return false;
    }

    long TrackMenu(MenuRef menu, const Rect& title) override {
        return Run(menu, QPoint(title.left, title.bottom), 0);
    }

    long TrackPopUp(MenuRef menu, Point topLeft, MenuItemIndex popUpItem) override {
        return Run(menu, QPoint(topLeft.h, topLeft.v), popUpItem);
    }

    void MenuBarChanged() override { Sync(); }

private:
    QMenuBar* Bar() {
        QWidget* strip = ScreenMenuBarStrip();
        if (!strip) return nullptr;
        if (!bar_) {
            // Never the desktop's global menu: asked before the bar is made, so that making it
            // does not first ask the session bus (or start one) for a menu service it would drop.
            QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
            bar_ = new QMenuBar(strip);
            bar_->setNativeMenuBar(false);
            // Clicks go through to the strip: the program decides what a click in the bar does.
            bar_->setAttribute(Qt::WA_TransparentForMouseEvents);
            bar_->setAutoFillBackground(false);
            bar_->show();
        }
        bar_->setGeometry(strip->rect());
        return bar_;
    }

    // The titles as the menu list has them.
    void Sync() {
        QMenuBar* bar = Bar();
        if (!bar) return;
        if (CountMenuBarMenus() > 0) FontWarmUp::Instance().Finish();
        bool same = titles_.size() == CountMenuBarMenus();
        for (UInt16 i = 1; same && i <= CountMenuBarMenus(); ++i)
            same =
                titles_[i - 1].first == GetIndMenuBarMenu(i) &&
                titles_[i - 1].second->text().toStdString() == MenuTitleText(GetIndMenuBarMenu(i));
        // A showing bar measures all its titles again at each title added or enabled: a whole
        // set of titles, or a modal screen disabling them all, measured every title once a title.
        // The bar is hidden from the first change and shown once after: nothing draws between.
        bool hidden = false;
        const auto changing = [&] {
            if (hidden || !bar->isVisible()) return;
            bar->hide();
            hidden = true;
        };
        if (!same) {
            changing();
            bar->clear();
            titles_.clear();
            for (UInt16 i = 1; i <= CountMenuBarMenus(); ++i) {
                MenuRef m = GetIndMenuBarMenu(i);
                titles_.push_back({m, bar->addAction(QString::fromStdString(MenuTitleText(m)))});
                titles_.back().second->setEnabled(IsMenuItemEnabled(m, 0));
            }
        } else {
            for (auto& [m, action] : titles_) {
                const bool enabled = IsMenuItemEnabled(m, 0);
                if (action->isEnabled() == enabled) continue;
                changing();
                action->setEnabled(enabled);
            }
        }
        if (hidden) bar->show();
        // New titles are laid out afresh; a menu enabled or disabled changes no title's place,
        // and the bar lays itself out again for it (a modal screen's opening disables them all).
        if (!same) bar->adjustSize();
        bar->setGeometry(bar->parentWidget()->rect());
    }

    long Run(MenuRef menu, QPoint screenPoint, MenuItemIndex under) {
        QWidget* screen = ScreenWidget();
        if (!screen) return 0;
        FontWarmUp::Instance().Finish();
        std::map<QAction*, long> picks;
        QMenu q(screen);
        // A menu given its own font (a palette's pop-up in its small font) shows in it.
        SInt16 family = 0;
        UInt16 size = 0;
        if (GetMenuFont(menu, &family, &size) == noErr && (family || size)) {
            QFont f = q.font();
            const std::string name = family ? PlatformFamilyName(family) : std::string();
            if (!name.empty()) f.setFamily(QString::fromStdString(name));
            if (size) f.setPixelSize(size);
            q.setFont(f);
        }
        RetainMenu(menu);
        Fill(&q, menu, picks);
        QAction* at = under >= 1 && under <= q.actions().size() ? q.actions()[under - 1] : nullptr;
        QAction* chosen = q.exec(screen->mapToGlobal(screenPoint), at);
        ReleaseMenu(menu);
        auto found = picks.find(chosen);
        return found == picks.end() ? 0 : found->second;
    }

    QPointer<QMenuBar> bar_;
    std::vector<std::pair<MenuRef, QAction*>> titles_;
};

}  // namespace

void InitMenus() {
    static ScreenMenuBar bar;
    if (ScreenMenuBarStrip()) {
        FontWarmUp::Instance().Start(QApplication::font("QMenuBar"));
        SetMenuTracker(&bar);
        bar.MenuBarChanged();
    }
}
