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
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QJSEngine* engine = engine_.get();
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::milliseconds(longest_), [&] { return finished; }))
            engine->setInterrupted(true);
    });
    const QJSValue result =
        engine_->evaluate(QString::fromStdString(script), QString::fromStdString(where));
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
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
