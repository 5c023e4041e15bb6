// A page's scripts, run by the script engine: the page's own "script" elements when it loads,
// then each script the program runs in it (its page functions called, its variables set). The
// engine reaches nothing but the page objects handed to it: "document.getElementById" gives an
// element of the page by id, whose "textContent" (also "innerText", and "innerHTML", shown as
// text) and, for a picture, "src" a script reads and sets; "alert" and "console.log" go to the
// report. A script that fails, or runs past the time it is allowed and is stopped, is reported
// and changes nothing more; the page stays as it was left.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bundles/webwindow/PageText.h"

class QJSEngine;

// How long one script may run before it is stopped.
constexpr int kLongestScriptMilliseconds = 1000;

class PageScript {
public:
    using Report = std::function<void(const std::string& message)>;
    explicit PageScript(Report report, int longestMilliseconds = kLongestScriptMilliseconds);
    ~PageScript();
    PageScript(const PageScript&) = delete;
    PageScript& operator=(const PageScript&) = delete;

    // A fresh start for the page, which then runs the page's scripts in order.
    void Start(PageState& page);
    // Runs one script in the page; what it set shows in page. False when it failed or was stopped.
    bool Run(PageState& page, const std::string& script, const std::string& where);
    // A script the program runs in the page: a plain assignment also sets the text of the
    // element of its name (RunPageScript), then the script runs as the page's.
    bool RunFromProgram(PageState& page, const std::string& script);
    // Whether the page's scripts so far needed the engine.
    bool HasEngine() const { return engine_ != nullptr; }

private:
    class Watchdog;
    // Runs the script in the engine, made first when there is none.
    bool Evaluate(PageState& page, const std::string& script, const std::string& where);
    Report report_;
    int longest_;
    bool started_ = false;
    // The engine is made when a script first needs one: until then the scripts that only declare
    // empty functions, call them or set names to quoted texts change nothing the page shows and
    // report nothing, so they are kept, in order, and run in the engine first when it is made.
    struct Kept {
        std::string script, where;
    };
    std::vector<Kept> kept_;
    // The names that stand for an empty function, until then.
    std::set<std::string> empty_functions_;
    std::unique_ptr<QJSEngine> engine_;
    // Stops a script that runs too long; one thread for all the page's scripts, made at the first.
    std::unique_ptr<Watchdog> watchdog_;
};
