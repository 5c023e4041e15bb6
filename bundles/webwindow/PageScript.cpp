#include "bundles/webwindow/PageScript.h"

#include <QJSEngine>
#include <QJSValue>
#include <QJSValueIterator>
#include <chrono>
#include <condition_variable>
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
    engine_ = std::make_unique<QJSEngine>();
    engine_->evaluate(QString::fromUtf8(kPageObjects));
    int n = 0;
    for (const std::string& script : PageScriptTexts(page.source))
        Run(page, script, "the page's script " + std::to_string(++n));
}

bool PageScript::Run(PageState& page, const std::string& script, const std::string& where) {
    if (!engine_) Start(page);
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
