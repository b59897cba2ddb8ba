#include "startup/onelauncher.h"
#include "startup/onelauncher_p.h"

#include <QDir>

#include <vector>

#include <windows.h>

namespace {
struct Windows
{
    DWORD pid = 0;
    std::vector<HWND> fromTop;
};

BOOL CALLBACK collect(HWND window, LPARAM found)
{
    auto *windows = reinterpret_cast<Windows *>(found);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == windows->pid && IsWindowVisible(window))
        windows->fromTop.push_back(window);
    return TRUE;
}

// Every window of the running launcher to the front in the order they stand, so a dialog or
// box stays above the prompt, and the keyboard to the topmost one that takes input: a box
// the player must answer disables the windows below it.
void bringForward(DWORD pid)
{
    Windows windows;
    windows.pid = pid;
    EnumWindows(collect, reinterpret_cast<LPARAM>(&windows)); // from the top of the stack down
    for (auto window = windows.fromTop.rbegin(); window != windows.fromTop.rend(); ++window) {
        if (IsIconic(*window))
            ShowWindow(*window, SW_RESTORE);
        SetWindowPos(*window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    for (HWND window : windows.fromTop) {
        if (IsWindowEnabled(window)) {
            SetForegroundWindow(window);
            return;
        }
    }
}
} // namespace

// A file in the player's temporary folder that only one launcher can open for writing; it
// holds that launcher's process id, by which a later one finds its windows.
bool OneLauncherPerFolder::claim()
{
    if (m_key.isEmpty())
        return true;
    const QString path = QDir::toNativeSeparators(QDir::tempPath() + QStringLiteral("/orvalet-")
                                                  + QString::fromLatin1(m_key) + QStringLiteral(".lock"));
    const auto name = reinterpret_cast<const wchar_t *>(path.utf16());
    HANDLE lock = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
        const DWORD pid = GetCurrentProcessId();
        DWORD written = 0;
        WriteFile(lock, &pid, sizeof pid, &written, nullptr);
        SetEndOfFile(lock);
        m_lock = lock;
        return true;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION)
        return true;
    // The holder writes its process id right after it opens the file: a start just then finds
    // a new file empty and reads again a moment later, but a file an earlier holder left gives
    // that holder's id at once.
    DWORD pid = 0;
    const bool known = OneLauncherDetail::tryForASecond([name, &pid] {
        DWORD read = 0;
        HANDLE held = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held != INVALID_HANDLE_VALUE) {
            ReadFile(held, &pid, sizeof pid, &read, nullptr);
            CloseHandle(held);
        }
        return read == sizeof pid;
    });
    if (known)
        bringForward(pid);
    return false;
}

void OneLauncherPerFolder::release()
{
    if (m_lock)
        CloseHandle(HANDLE(m_lock));
    m_lock = nullptr;
}
