#include "bundles/webwindow/PageScript.h"

#include <QJSEngine>
#include <QJSValue>
#include <QJSValueIterator>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// The page objects, over the element table the program fills before each script and reads back
// after it. Everything lives in one hidden global; an element is a view of its table row.
constexpr const char* kPageObjects = R"(
(function (global) {
    var page = { elements: {}, said: [] };
    Object.defineProperty(global, "__lumivarPage", { value: page, enumerable: false });
    function text(row) {
        return {
            get: function () { return row.text; },
            set: function (v) { row.text = String(v); row.textSet = true; }
        };
    }
    function element(id) {
        var row = page.elements[id];
        if (!row) return null;
        var e = { id: id, tagName: row.tag.toUpperCase(), style: {} };
        Object.defineProperty(e, "textContent", text(row));
        Object.defineProperty(e, "innerText", text(row));
        Object.defineProperty(e, "innerHTML", text(row));
        Object.defineProperty(e, "src", {
            get: function () { return row.src; },
            set: function (v) { row.src = String(v); row.srcSet = true; }
        });
        e.getAttribute = function (name) { return String(name).toLowerCase() === "src" ? row.src : null; };
        e.setAttribute = function (name, v) { if (String(name).toLowerCase() === "src") e.src = v; };
        return e;
    }
    global.document = { getElementById: function (id) { return element(String(id)); } };
    global.window = global;
    function say() { page.said.push(Array.prototype.join.call(arguments, " ")); }
    global.alert = say;
    global.console = { log: say, info: say, warn: say, error: say };
})(this);
)";

std::string text(const QJSValue& v) { return v.toString().toStdString(); }

// Words no name of such a script may be: the language's own, and the globals that cannot be
// declared or set again (declaring one fails, setting one is silently ignored).
constexpr const char* kNotNames = R"(
arguments
await
break
case
catch
class
const
continue
debugger
default
delete
do
else
enum
eval
export
extends
false
finally
for
function
globalThis
if
implements
import
in
instanceof
interface
let
new
null
package
private
protected
public
return
static
super
switch
this
throw
true
try
typeof
var
void
while
with
yield
undefined
NaN
Infinity
)";

bool one_of(const char* set, char c) { return c && std::strchr(set, c); }

// The tokens of such a script: names, quoted texts as the program writes them, and ( ) { } = ;.
// Anything else, a comment left open or a text with a line end or an escape of another kind in
// it, and there are none.
bool tokens(const std::string& script, std::vector<std::string>& out) {
    const auto name_start = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    };
    const auto name_part = [&](char c) { return name_start(c) || (c >= '0' && c <= '9'); };
    size_t i = 0;
    const size_t n = script.size();
    while (i < n) {
        const char c = script[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (script.compare(i, 2, "//") == 0) {
            while (i < n && script[i] != '\n' && script[i] != '\r') ++i;
        } else if (script.compare(i, 2, "/*") == 0) {
            const size_t end = script.find("*/", i + 2);
            if (end == std::string::npos) return false;
            i = end + 2;
        } else if (one_of("(){}=;", c)) {
            out.emplace_back(1, c);
            ++i;
        } else if (name_start(c)) {
            const size_t from = i;
            while (i < n && name_part(script[i])) ++i;
            out.push_back(script.substr(from, i - from));
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= n) return false;
                const unsigned char t = static_cast<unsigned char>(script[i]);
                if (t == '"') break;
                if (t < 0x20 || t == 0x7F) return false;
                // The two line ends a text may not hold unescaped everywhere.
                if (t == 0xE2 && script.compare(i, 3, "\xE2\x80\xA8") == 0) return false;
                if (t == 0xE2 && script.compare(i, 3, "\xE2\x80\xA9") == 0) return false;
                if (t == '\\' && (++i >= n || !one_of("\"\\nr", script[i]))) return false;
            }
            ++i;
            out.emplace_back("\"");
        } else {
            return false;
        }
    }
    return true;
}

bool is_name(const std::string& token) {
    if (token.empty() || one_of("(){}=;\"", token[0])) return false;
    if (token.compare(0, 2, "__") == 0) return false;
    return !std::strstr(kNotNames, ("\n" + token + "\n").c_str());
}

// Whether script is only declarations of empty functions ("function f() {}"), calls of such
// functions ("f();") and quoted texts given to names ("name = \"...\";"), each call's function
// declared so and not set to a text since. Such a script reports nothing and changes nothing
// the page shows (the element a name stands for takes its text from the program, not from the
// engine). empty holds the names that stand for empty functions, and takes this script's.
bool changes_nothing_shown(const std::string& script, std::set<std::string>& empty) {
    std::vector<std::string> t;
    if (!tokens(script, t)) return false;
    const auto at = [&](size_t i, const char* token) { return i < t.size() && t[i] == token; };
    // Declarations come first in the language, wherever they stand in the script.
    std::set<std::string> names = empty;
    std::vector<size_t> statements;
    for (size_t i = 0; i < t.size();) {
        if (t[i] == ";") {
            ++i;
        } else if (t[i] == "function") {
            if (!(i + 1 < t.size() && is_name(t[i + 1]) && at(i + 2, "(") && at(i + 3, ")") &&
                  at(i + 4, "{") && at(i + 5, "}")))
                return false;
            names.insert(t[i + 1]);
            i += 6;
        } else if (is_name(t[i]) && ((at(i + 1, "=") && at(i + 2, "\"") && at(i + 3, ";")) ||
                                     (at(i + 1, "(") && at(i + 2, ")") && at(i + 3, ";")))) {
            statements.push_back(i);
            i += 4;
        } else {
            return false;
        }
    }
    for (const size_t i : statements) {
        if (t[i + 1] == "=")
            names.erase(t[i]);
        else if (!names.count(t[i]))
            return false;
    }
    empty.swap(names);
    return true;
}

}  // namespace

// One thread waits out each script's time while it runs and interrupts its engine when the time
// is up. It is armed as a script starts and disarmed as it ends, so a page's many short scripts
// neither start a thread nor wait for one to end; an interruption happens only while armed, under
// the lock the disarming takes, so none reaches the script after.
class PageScript::Watchdog {
public:
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Arm(QJSEngine* engine, int milliseconds) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            engine_ = engine;
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
            ++armed_;
        }
        wake_.notify_one();
    }
    // The thread is not woken: it finds nothing armed when it next wakes.
    void Disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        engine_ = nullptr;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!engine_) {
                wake_.wait(lock);
                continue;
            }
            // Until this arming's own time, unless it is disarmed or armed anew meanwhile.
            const unsigned long long arming = armed_;
            const auto deadline = deadline_;
            const bool rearmed = wake_.wait_until(
                lock, deadline, [&] { return quit_ || !engine_ || armed_ != arming; });
            if (!rearmed) {
                engine_->setInterrupted(true);
                engine_ = nullptr;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    QJSEngine* engine_ = nullptr;  // the engine of the script running, while armed
    std::chrono::steady_clock::time_point deadline_;
    unsigned long long armed_ = 0;  // how many times it was armed
    bool quit_ = false;
    std::thread thread_;
};

PageScript::PageScript(Report report, int longestMilliseconds)
    : report_(std::move(report)), longest_(longestMilliseconds) {}

PageScript::~PageScript() = default;

void PageScript::Start(PageState& page) {
    started_ = true;
    engine_.reset();
    kept_.clear();
    empty_functions_.clear();
    int n = 0;
    for (const std::string& script : PageScriptTexts(page.source))
        Run(page, script, "the page's script " + std::to_string(++n));
}

bool PageScript::Run(PageState& page, const std::string& script, const std::string& where) {
    if (!started_) Start(page);
    if (!engine_ && changes_nothing_shown(script, empty_functions_)) {
        kept_.push_back(Kept{script, where});
        return true;
    }
    return Evaluate(page, script, where);
}

bool PageScript::Evaluate(PageState& page, const std::string& script, const std::string& where) {
    if (!engine_) {
        engine_ = std::make_unique<QJSEngine>();
        engine_->evaluate(QString::fromUtf8(kPageObjects));
        std::vector<Kept> kept;
        kept.swap(kept_);
        for (const Kept& k : kept) Evaluate(page, k.script, k.where);
    }
    QJSValue state = engine_->globalObject().property("__lumivarPage");
    QJSValue rows = engine_->newObject();
    for (const auto& [id, element] : PageElements(page)) {
        QJSValue row = engine_->newObject();
        row.setProperty("tag", QString::fromStdString(element.tag));
        row.setProperty("text", QString::fromStdString(element.text));
        row.setProperty("src", QString::fromStdString(element.src));
        rows.setProperty(QString::fromStdString(id), row);
    }
    state.setProperty("elements", rows);
    state.setProperty("said", engine_->newArray());

    // The watchdog stops a script that runs too long; the engine checks at every loop and call.
    if (!watchdog_) watchdog_ = std::make_unique<Watchdog>();
    watchdog_->Arm(engine_.get(), longest_);
    const QJSValue result =
        engine_->evaluate(QString::fromStdString(script), QString::fromStdString(where));
    watchdog_->Disarm();
    const bool stopped = engine_->isInterrupted() && result.isError();
    engine_->setInterrupted(false);

    // What the script set shows, also what it set before it failed or was stopped.
    QJSValueIterator it(state.property("elements"));
    while (it.hasNext()) {
        it.next();
        const QJSValue row = it.value();
        const std::string id = it.name().toStdString();
        if (row.property("textSet").toBool()) page.texts[id] = text(row.property("text"));
        if (row.property("srcSet").toBool()) page.sources[id] = text(row.property("src"));
    }
    const QJSValue said = state.property("said");
    const int count = said.property("length").toInt();
    for (int i = 0; i < count && i < 100; ++i)
        report_(where + " says: " + text(said.property(quint32(i))));
    if (stopped) {
        report_(where + " was stopped: it ran longer than " + std::to_string(longest_) + " ms");
        return false;
    }
    if (result.isError()) {
        report_(where + " failed at line " + std::to_string(result.property("lineNumber").toInt()) +
                ": " + text(result));
        return false;
    }
    return true;
}

bool PageScript::RunFromProgram(PageState& page, const std::string& script) {
    RunPageScript(page, script);
    return Run(page, script, "the program's script");
}
