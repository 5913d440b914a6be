// A stand-in for arpping.exe and eflash.exe built the way vendors build
// theirs: the Win32 API and the C++ standard library only, linked statically,
// as a 64-bit and as a 32-bit Windows program. The Qt stand-in (standin.cpp)
// covers the tools' output; this one covers how a vendor's program runs:
// protected against debuggers, with its own crash handling, raising and
// handling exceptions as it works, starting helpers of its own.
//
// Acts as the tool named by its file name (starting with "arpping" or
// "eflash", any case). It never opens a socket. Its script is the file
// <tool>.script beside it (arpping.script, eflash.script); without one it
// runs the defaults. Every file it writes lies beside it too.
//
// Script lines, "key [values]", any order, "#" starts a comment:
//   mac TEXT          arpping: answers "Reply <ip> TEXT", exit 0; without it
//                     "No response from <ip>", exit 1
//   progress N...     eflash: "Writing flash: Complete: N%" lines (default
//                     0, 10, ..., 100)
//   delay MS          pause before every progress line after the first
//   refuse-debugger   when IsDebuggerPresent(): "ERROR: debugger detected",
//                     exit 1, before anything else
//   crash-filter      installs an unhandled-exception filter that writes
//                     crash-note.txt ("crash 0x<code>") and leaves the rest
//                     to the system
//   exceptions N      raises N exceptions and handles them itself, spread
//                     over the progress lines; writes its own run time, from
//                     its start to its end, in microseconds to runtime.txt
//   child             starts a copy of itself that sleeps until it is ended,
//                     and writes that copy's process id to child.pid
//   crash             an access violation after the output
//   hang              sleeps after the output until it is ended
//   exit N            exit code (default 0)
// eflash copies its payload (the argument before "--verbose") to
// received.bin before any output; one it cannot read gives
// "ERROR: cannot read <path>", exit 1.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ours to raise and to handle; any other exception goes on as usual.
constexpr DWORD HandledCode = 0xE0424C31;

std::string folder;

struct Script {
    std::string mac;
    bool hasMac = false;
    std::vector<int> progress { 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 };
    DWORD delayMs = 0;
    bool refuseDebugger = false;
    bool crashFilter = false;
    long exceptions = 0;
    bool child = false;
    bool crash = false;
    bool hang = false;
    int exitCode = 0;
};

std::string besideMe(const std::string &name)
{
    return folder + "\\" + name;
}

bool writeFile(const std::string &name, const std::string &text)
{
    std::ofstream out(besideMe(name), std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out.flush());
}

// Each write reaches the pipe on its own; a reader that went away ends the
// tool with a failure.
void say(const std::string &text)
{
    DWORD written = 0;
    if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), DWORD(text.size()), &written, nullptr) || written != text.size())
        ExitProcess(1);
}

[[noreturn]] void sayLast(const std::string &text, int code)
{
    say(text);
    ExitProcess(UINT(code));
}

Script readScript(const std::string &tool)
{
    Script script;
    std::ifstream in(besideMe(tool + ".script"));
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        if (key == "mac") {
            script.hasMac = bool(words >> script.mac);
        } else if (key == "progress") {
            script.progress.assign(std::istream_iterator<int>(words), std::istream_iterator<int>());
        } else if (key == "delay") {
            words >> script.delayMs;
        } else if (key == "refuse-debugger") {
            script.refuseDebugger = true;
        } else if (key == "crash-filter") {
            script.crashFilter = true;
        } else if (key == "exceptions") {
            words >> script.exceptions;
        } else if (key == "child") {
            script.child = true;
        } else if (key == "crash") {
            script.crash = true;
        } else if (key == "hang") {
            script.hang = true;
        } else if (key == "exit") {
            words >> script.exitCode;
        }
    }
    return script;
}

LONG WINAPI writeCrashNote(EXCEPTION_POINTERS *info)
{
    char note[32];
    std::snprintf(note, sizeof note, "crash 0x%08lX\n", static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    HANDLE file = CreateFileA(besideMe("crash-note.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, note, DWORD(std::strlen(note)), &written, nullptr);
        FlushFileBuffers(file);
        CloseHandle(file);
    }
    // What a vendor's crash log does: note it, then let the system end us.
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI handleOurs(EXCEPTION_POINTERS *info)
{
    return info->ExceptionRecord->ExceptionCode == HandledCode ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

void raiseHandled(long count)
{
    for (long i = 0; i < count; ++i)
        RaiseException(HandledCode, 0, 0, nullptr);
}

void startChild(const std::string &self)
{
    std::string commandLine = "\"" + self + "\" --helper-sleep";
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created {};
    if (!CreateProcessA(self.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &created))
        sayLast("ERROR: cannot start the helper\r\n", 1);
    writeFile("child.pid", std::to_string(created.dwProcessId) + "\n");
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
}

[[noreturn]] void crash()
{
    volatile int *volatile nowhere = nullptr;
    *nowhere = 0;
    ExitProcess(3);
}

[[noreturn]] void hang()
{
    for (;;)
        Sleep(INFINITE);
}

std::string argumentBefore(const std::vector<std::string> &args, const std::string &flag)
{
    const auto it = std::find(args.begin(), args.end(), flag);
    return it != args.end() && it != args.begin() ? *(it - 1) : std::string();
}

bool copyPayload(const std::string &payload)
{
    std::ifstream in(payload, std::ios::binary);
    if (payload.empty() || !in)
        return false;
    std::ofstream out(besideMe("received.bin"), std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return bool(out.flush());
}

[[noreturn]] void finish(const Script &script)
{
    if (script.crash)
        crash();
    if (script.hang)
        hang();
    ExitProcess(UINT(script.exitCode));
}

[[noreturn]] void arpping(const Script &script, const std::vector<std::string> &args)
{
    const std::string ip = args.empty() ? std::string() : args.back();
    if (script.hasMac)
        sayLast("Reply " + ip + " " + script.mac + "\r\n", 0);
    sayLast("No response from " + ip + "\r\n", 1);
}

[[noreturn]] void eflash(const Script &script, const std::vector<std::string> &args)
{
    const std::string payload = argumentBefore(args, "--verbose");
    if (!copyPayload(payload))
        sayLast("ERROR: cannot read " + payload + "\r\n", 1);
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    const long lines = long(std::max<size_t>(1, script.progress.size()));
    for (size_t i = 0; i < script.progress.size(); ++i) {
        if (i > 0 && script.delayMs > 0)
            Sleep(script.delayMs);
        raiseHandled(script.exceptions / lines + (i == 0 ? script.exceptions % lines : 0));
        say("Writing flash: Complete: " + std::to_string(script.progress[i]) + "%\r\n");
    }
    if (script.progress.empty())
        raiseHandled(script.exceptions);
    if (script.exceptions > 0) {
        QueryPerformanceCounter(&end);
        writeFile("runtime.txt", std::to_string((end.QuadPart - begin.QuadPart) * 1000000 / frequency.QuadPart) + "\n");
    }
    finish(script);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "--helper-sleep")
        hang();

    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string self(path, length);
    const size_t slash = self.find_last_of("\\/");
    folder = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    const std::string name = lower(self.substr(slash + 1));
    const std::string tool = name.rfind("arpping", 0) == 0 ? "arpping" : name.rfind("eflash", 0) == 0 ? "eflash" : "";
    if (tool.empty()) {
        const std::string usage = "vendortool: run me as arpping.exe or eflash.exe\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), usage.data(), DWORD(usage.size()), &written, nullptr);
        return 2;
    }

    const Script script = readScript(tool);
    if (script.refuseDebugger && IsDebuggerPresent())
        sayLast("ERROR: debugger detected\r\n", 1);
    if (script.crashFilter)
        SetUnhandledExceptionFilter(writeCrashNote);
    if (script.exceptions > 0)
        AddVectoredExceptionHandler(1, handleOurs);
    if (script.child)
        startChild(self);
    if (tool == "arpping")
        arpping(script, args);
    eflash(script, args);
}
