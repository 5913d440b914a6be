// A UI Automation client in a process of its own, as a Windows screen reader
// is: finds a top-level window by its title and prints what UI Automation
// tells of it and of every part below it, one node a line:
//
//     DEPTH<TAB>CONTROL TYPE<TAB>NAME<TAB>FOCUSABLE<TAB>FOCUSED<TAB>PASSWORD
//
// FOCUSABLE, FOCUSED and PASSWORD are IsKeyboardFocusable, HasKeyboardFocus
// and IsPassword: 1, 0, or "-" where the element does not support the
// property. A tab, a line end or a backslash in a name is written as \t, \n,
// \r or \\. The output is UTF-8.
//
//     uia_tree.exe TITLE [SECONDS [TYPE:NAME]]
//
// With TYPE:NAME (e.g. Edit:IP Address) it reads the tree again and again
// until a node of that control type has that name in two readings running,
// and prints the second (the first, where the second no longer shows it):
// a step of the program that shows for a moment only is read while it
// shows, with no process to start in between.
//
// Every call into UI Automation may wait for the other process, and a UI
// Automation that cannot carry a call between processes waits for ever: the
// walk runs on a thread of its own, bounded by SECONDS (30) in all, and the
// program ends with status 3, saying at which step, when the bound passes;
// with status 4, after the last reading, when no such node was seen by then.
// Status 2: no such window within the bound, or a call failed.
//
// The node API is loaded from uiautomationcore.dll at run time: MinGW-w64
// declares none of it and has no import library for it.

#include <windows.h>

#include <oleauto.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The parts of the flat UI Automation API this client calls, as the
// platform documents them.
DECLARE_HANDLE(UiaNode);

struct UiaConditionHead {
    int conditionType;
};

struct UiaCacheRequestBlock {
    UiaConditionHead *viewCondition;
    int scope;
    int *properties;
    int propertyCount;
    int *patterns;
    int patternCount;
    int elementMode;
};

using NodeFromHandle = HRESULT(WINAPI *)(HWND, UiaNode *);
using Navigate = HRESULT(WINAPI *)(UiaNode, int, UiaConditionHead *, UiaCacheRequestBlock *, SAFEARRAY **, BSTR *);
using GetPropertyValue = HRESULT(WINAPI *)(UiaNode, int, VARIANT *);
using NodeRelease = BOOL(WINAPI *)(UiaNode);
using ReservedNotSupportedValue = HRESULT(WINAPI *)(IUnknown **);
using NodeFromVariant = HRESULT(WINAPI *)(VARIANT *, UiaNode *);

constexpr int ConditionTypeTrue = 0;
constexpr int TreeScopeElement = 1;
constexpr int ElementModeFull = 1;
constexpr int NavigatePreviousSibling = 2;
constexpr int NavigateLastChild = 4;

constexpr int ControlTypeProperty = 30003;
constexpr int NameProperty = 30005;
constexpr int HasKeyboardFocusProperty = 30008;
constexpr int IsKeyboardFocusableProperty = 30009;
constexpr int IsPasswordProperty = 30019;

// Deep enough for any panel, and a bound on a tree that leads back into
// itself.
constexpr int MaxDepth = 12;
constexpr int MaxNodes = 400;

struct ControlTypeName {
    int id;
    const char *name;
};

const ControlTypeName ControlTypes[] = {
    { 50000, "Button" },
    { 50001, "Calendar" },
    { 50002, "CheckBox" },
    { 50003, "ComboBox" },
    { 50004, "Edit" },
    { 50005, "Hyperlink" },
    { 50006, "Image" },
    { 50007, "ListItem" },
    { 50008, "List" },
    { 50009, "Menu" },
    { 50010, "MenuBar" },
    { 50011, "MenuItem" },
    { 50012, "ProgressBar" },
    { 50013, "RadioButton" },
    { 50014, "ScrollBar" },
    { 50015, "Slider" },
    { 50016, "Spinner" },
    { 50017, "StatusBar" },
    { 50018, "Tab" },
    { 50019, "TabItem" },
    { 50020, "Text" },
    { 50021, "ToolBar" },
    { 50022, "ToolTip" },
    { 50023, "Tree" },
    { 50024, "TreeItem" },
    { 50025, "Custom" },
    { 50026, "Group" },
    { 50027, "Thumb" },
    { 50028, "DataGrid" },
    { 50029, "DataItem" },
    { 50030, "Document" },
    { 50031, "SplitButton" },
    { 50032, "Window" },
    { 50033, "Pane" },
    { 50034, "Header" },
    { 50035, "HeaderItem" },
    { 50036, "Table" },
    { 50037, "TitleBar" },
    { 50038, "Separator" },
};

struct Api {
    NodeFromHandle nodeFromHandle = nullptr;
    Navigate navigate = nullptr;
    GetPropertyValue getPropertyValue = nullptr;
    NodeRelease nodeRelease = nullptr;
    NodeFromVariant nodeFromVariant = nullptr;
    IUnknown *notSupported = nullptr;
};

// What the walking thread shares with the one that bounds it.
struct Walk {
    std::wstring title;
    std::string until;
    DWORD deadline = 0;
    // The last whole reading, and as much of the one under way as was
    // read, under the lock.
    CRITICAL_SECTION lock;
    std::string out;
    std::string partial;
    // The step under way, for the message when the bound passes; written
    // by the walking thread only.
    const char *volatile step = "starting";
    int status = 0;
};

template<typename T> bool load(HMODULE dll, const char *name, T *function)
{
    *function = reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(dll, name)));
    if (!*function)
        std::fprintf(stderr, "uia_tree: uiautomationcore.dll has no %s\n", name);
    return *function != nullptr;
}

std::string utf8(const wchar_t *text, int length)
{
    if (length <= 0)
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string result(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
    return result;
}

std::string escaped(const std::string &text)
{
    std::string result;
    for (char c : text) {
        switch (c) {
        case '\t':
            result += "\\t";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\\':
            result += "\\\\";
            break;
        default:
            result += c;
        }
    }
    return result;
}

class Reader {
public:
    Reader(const Api &api, Walk &walk) : m_api(api), m_walk(walk) { }

    const std::string &text() const { return m_text; }
    bool sawNode() const { return m_sawNode; }

    // Reads the node and everything below it into text(); false once a
    // call has failed (the reason is on stderr). Children are read from the
    // last to the first, and written first to last: a part that shows for a
    // moment is the last one in this program, so a reading that finds it
    // first and still finds it last (lastChild()) lies within the moment.
    bool read(UiaNode root)
    {
        std::string text;
        const bool ok = subtree(root, 0, &text);
        m_text = text;
        return ok;
    }

    // The first of the root's children read, as "TYPE:NAME".
    const std::string &firstRead() const { return m_firstRead; }

    // The root's last child now, as "TYPE:NAME".
    std::string lastChild(UiaNode root)
    {
        m_walk.step = "navigating to the last child";
        UiaNode child = next(root, NavigateLastChild);
        if (!child)
            return std::string();
        const std::string key = controlType(child) + ':' + name(child);
        m_api.nodeRelease(child);
        return key;
    }

private:
    bool subtree(UiaNode node, int depth, std::string *out)
    {
        if (++m_count > MaxNodes) {
            std::fprintf(stderr, "uia_tree: more than %d nodes\n", MaxNodes);
            return false;
        }
        const std::string type = controlType(node);
        const std::string named = name(node);
        if (!m_walk.until.empty() && type + ':' + named == m_walk.until)
            m_sawNode = true;
        if (depth == 1 && m_firstRead.empty())
            m_firstRead = type + ':' + named;
        std::string line = std::to_string(depth);
        line += '\t' + type;
        line += '\t' + escaped(named);
        line += '\t' + flag(node, IsKeyboardFocusableProperty, "reading IsKeyboardFocusable");
        line += '\t' + flag(node, HasKeyboardFocusProperty, "reading HasKeyboardFocus");
        line += '\t' + flag(node, IsPasswordProperty, "reading IsPassword");
        *out = line + '\n';
        // As much as was read, in the order read, for a bound that passes.
        m_readSoFar += line + '\n';
        EnterCriticalSection(&m_walk.lock);
        m_walk.partial = m_readSoFar;
        LeaveCriticalSection(&m_walk.lock);
        if (m_failed)
            return false;
        if (depth >= MaxDepth)
            return true;

        std::vector<std::string> children;
        m_walk.step = "navigating to a last child";
        UiaNode child = next(node, NavigateLastChild);
        while (child && !m_failed) {
            children.emplace_back();
            const bool ok = subtree(child, depth + 1, &children.back());
            m_walk.step = "navigating to a previous sibling";
            UiaNode sibling = ok ? next(child, NavigatePreviousSibling) : nullptr;
            m_api.nodeRelease(child);
            if (!ok)
                return false;
            child = sibling;
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            *out += *it;
        return !m_failed;
    }

    bool read(UiaNode node, int property, const char *step, VARIANT *value)
    {
        m_walk.step = step;
        VariantInit(value);
        const HRESULT hr = m_api.getPropertyValue(node, property, value);
        if (FAILED(hr)) {
            std::fprintf(stderr, "uia_tree: %s failed (0x%08lx)\n", step, static_cast<unsigned long>(hr));
            m_failed = true;
            return false;
        }
        return !(value->vt == VT_UNKNOWN && value->punkVal == m_api.notSupported);
    }

    std::string controlType(UiaNode node)
    {
        VARIANT value;
        if (!read(node, ControlTypeProperty, "reading ControlType", &value) || value.vt != VT_I4)
            return "-";
        for (const ControlTypeName &type : ControlTypes)
            if (type.id == value.lVal)
                return type.name;
        return std::to_string(value.lVal);
    }

    std::string name(UiaNode node)
    {
        VARIANT value;
        if (!read(node, NameProperty, "reading Name", &value) || value.vt != VT_BSTR || !value.bstrVal)
            return std::string();
        std::string result = utf8(value.bstrVal, int(SysStringLen(value.bstrVal)));
        VariantClear(&value);
        return result;
    }

    std::string flag(UiaNode node, int property, const char *step)
    {
        VARIANT value;
        if (!read(node, property, step, &value) || value.vt != VT_BOOL)
            return "-";
        return value.boolVal ? "1" : "0";
    }

    // The element in that direction, or null where there is none.
    UiaNode next(UiaNode node, int direction)
    {
        UiaConditionHead everything { ConditionTypeTrue };
        UiaCacheRequestBlock request { &everything, TreeScopeElement, nullptr, 0, nullptr, 0, ElementModeFull };
        SAFEARRAY *found = nullptr;
        BSTR structure = nullptr;
        const HRESULT hr = m_api.navigate(node, direction, &everything, &request, &found, &structure);
        if (structure)
            SysFreeString(structure);
        if (FAILED(hr)) {
            std::fprintf(stderr, "uia_tree: %s failed (0x%08lx)\n", m_walk.step, static_cast<unsigned long>(hr));
            m_failed = true;
            return nullptr;
        }
        if (!found)
            return nullptr;
        // One row per element found, the element itself in the first column.
        LONG first[2] = { 0, 0 };
        VARIANT element;
        VariantInit(&element);
        UiaNode result = nullptr;
        if (SUCCEEDED(SafeArrayGetElement(found, first, &element)))
            m_api.nodeFromVariant(&element, &result);
        // The node holds a reference of its own; the copy's is left to the
        // end of the process rather than risk releasing it twice.
        SafeArrayDestroy(found);
        return result;
    }

    const Api &m_api;
    Walk &m_walk;
    std::string m_text;
    std::string m_readSoFar;
    std::string m_firstRead;
    int m_count = 0;
    bool m_failed = false;
    bool m_sawNode = false;
};

bool loadApi(Api *api)
{
    HMODULE dll = LoadLibraryW(L"uiautomationcore.dll");
    if (!dll) {
        std::fprintf(stderr, "uia_tree: no uiautomationcore.dll\n");
        return false;
    }
    ReservedNotSupportedValue notSupported = nullptr;
    if (!load(dll, "UiaNodeFromHandle", &api->nodeFromHandle) || !load(dll, "UiaNavigate", &api->navigate)
        || !load(dll, "UiaGetPropertyValue", &api->getPropertyValue) || !load(dll, "UiaNodeRelease", &api->nodeRelease)
        || !load(dll, "UiaHUiaNodeFromVariant", &api->nodeFromVariant) || !load(dll, "UiaGetReservedNotSupportedValue", &notSupported))
        return false;
    return SUCCEEDED(notSupported(&api->notSupported));
}

DWORD WINAPI walkWindow(void *parameter)
{
    Walk &walk = *static_cast<Walk *>(parameter);
    walk.status = 2;
    walk.step = "starting COM";
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 0;
    Api api;
    walk.step = "loading uiautomationcore.dll";
    if (!loadApi(&api))
        return 0;

    walk.step = "finding the window";
    HWND window = nullptr;
    while (!(window = FindWindowW(nullptr, walk.title.c_str())) && GetTickCount() < walk.deadline)
        Sleep(100);
    if (!window) {
        std::fprintf(stderr, "uia_tree: no window titled as asked\n");
        return 0;
    }
    walk.step = "asking for the window's node";
    UiaNode root = nullptr;
    const HRESULT hr = api.nodeFromHandle(window, &root);
    if (FAILED(hr) || !root) {
        std::fprintf(stderr, "uia_tree: UiaNodeFromHandle failed (0x%08lx)\n", static_cast<unsigned long>(hr));
        return 0;
    }
    // A reading taken while the program changes may show some parts before
    // the change and some after. One counts that lies within the time the
    // node shows: the one after a reading that showed it, or one that found
    // it first and still finds it when done. Where the node was gone again
    // by then, the one reading that showed it counts.
    bool seen = false;
    std::string withNode;
    int readings = 0;
    for (;;) {
        Reader reader(api, walk);
        const DWORD started = GetTickCount();
        const bool ok = reader.read(root);
        ++readings;
        std::fprintf(stderr, "uia_tree: reading %d took %lu ms\n", readings, static_cast<unsigned long>(GetTickCount() - started));
        EnterCriticalSection(&walk.lock);
        walk.out = reader.text();
        LeaveCriticalSection(&walk.lock);
        if (!ok)
            break;
        if (walk.until.empty()
            || (reader.sawNode() && (seen || (reader.firstRead() == walk.until && reader.lastChild(root) == walk.until)))) {
            walk.status = 0;
            break;
        }
        if (seen && !reader.sawNode()) {
            std::fprintf(stderr, "uia_tree: the node showed in one reading only\n");
            EnterCriticalSection(&walk.lock);
            walk.out = withNode;
            LeaveCriticalSection(&walk.lock);
            walk.status = 0;
            break;
        }
        if (GetTickCount() >= walk.deadline) {
            std::fprintf(stderr, "uia_tree: no node of the type and name asked\n");
            walk.status = 4;
            break;
        }
        seen = reader.sawNode();
        if (seen)
            withNode = reader.text();
        walk.step = "waiting to read again";
        if (!seen)
            Sleep(50);
    }
    api.nodeRelease(root);
    return 0;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: uia_tree.exe TITLE [SECONDS [TYPE:NAME]]\n");
        return 2;
    }
    const DWORD seconds = argc >= 3 ? DWORD(_wtoi(argv[2])) : 30;
    Walk walk;
    InitializeCriticalSection(&walk.lock);
    walk.title = argv[1];
    if (argc == 4)
        walk.until = utf8(argv[3], int(wcslen(argv[3])));
    walk.deadline = GetTickCount() + seconds * 1000;

    HANDLE thread = CreateThread(nullptr, 0, walkWindow, &walk, 0, nullptr);
    if (!thread)
        return 2;
    // A little longer than the walk's own bound, so that a walk that ends
    // at the bound ends by itself.
    if (WaitForSingleObject(thread, seconds * 1000 + 2000) == WAIT_TIMEOUT) {
        EnterCriticalSection(&walk.lock);
        std::fputs(walk.out.empty() ? walk.partial.c_str() : walk.out.c_str(), stdout);
        std::fprintf(stdout, "uia_tree: no answer within %lu s while %s\n", static_cast<unsigned long>(seconds), walk.step);
        std::fflush(stdout);
        // The walking thread is stuck in a call that does not return: end
        // the process without waiting for it.
        TerminateProcess(GetCurrentProcess(), 3);
    }
    std::fputs(walk.out.c_str(), stdout);
    std::fflush(stdout);
    return walk.status;
}
