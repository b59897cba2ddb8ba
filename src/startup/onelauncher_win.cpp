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

// Who holds the folder: a process id and that process's start, since the system gives a
// gone process's id to later ones.
struct Holder
{
    DWORD pid = 0;
    FILETIME started = {};
};

bool startOf(HANDLE process, FILETIME *started)
{
    FILETIME exited, kernel, user;
    return GetProcessTimes(process, started, &exited, &kernel, &user);
}

// The holder named still runs: a process of that id, started when the holder was.
bool stillRuns(const Holder &holder)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, holder.pid);
    if (!process)
        return false;
    FILETIME started;
    DWORD status = 0;
    const bool same = startOf(process, &started) && CompareFileTime(&started, &holder.started) == 0
                      && GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
    CloseHandle(process);
    return same;
}
// Under Wine, where the Linux build may run in the same folder: the byte of this launcher's own
// file that both builds lock (see onelauncher.h). False where a launcher of the other build
// holds it; `held` gets the file, whose handle holds the lock.
bool lockAcrossBuilds(void **held)
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version"))
        return true;
    std::vector<wchar_t> own(MAX_PATH);
    DWORD length;
    while ((length = GetModuleFileNameW(nullptr, own.data(), DWORD(own.size()))) == own.size())
        own.resize(own.size() * 2);
    if (length == 0)
        return true;
    // For reading: a program's running image takes no writer. Wine then holds a read lock on the
    // Unix file, which the Linux build's write lock and this one never both hold.
    HANDLE file = CreateFileW(own.data(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    OVERLAPPED at = {};
    at.Offset = OneLauncherDetail::acrossBuildsByte;
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        *held = file;
        return true;
    }
    const bool taken = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(file);
    return !taken;
}
} // namespace

// A file in the player's temporary folder that only one launcher can open for writing; it
// names that launcher, by which a later one finds its windows.
OneLauncherPerFolder::Claim OneLauncherPerFolder::claim()
{
    if (m_key.isEmpty())
        return Claim::Held;
    const QString path = QDir::toNativeSeparators(QDir::tempPath() + QStringLiteral("/orvalet-")
                                                  + QString::fromLatin1(m_key) + QStringLiteral(".lock"));
    const auto name = reinterpret_cast<const wchar_t *>(path.utf16());
    bool taken = false, unlockable = false;
    Holder holder;
    // A holder that is ending, or has ended since, leaves the file to this launcher; one just
    // started has the file open before it has written itself into it, and one that ended leaves
    // its name behind: both are read again a moment later.
    const bool settled = OneLauncherDetail::tryForASecond([&] {
        HANDLE lock = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (lock != INVALID_HANDLE_VALUE) {
            Holder self;
            self.pid = GetCurrentProcessId();
            startOf(GetCurrentProcess(), &self.started);
            DWORD written = 0;
            WriteFile(lock, &self, sizeof self, &written, nullptr);
            SetEndOfFile(lock);
            m_lock = lock;
            return taken = true;
        }
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return unlockable = true;
        DWORD read = 0;
        HANDLE held = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held != INVALID_HANDLE_VALUE) {
            ReadFile(held, &holder, sizeof holder, &read, nullptr);
            CloseHandle(held);
        }
        return read == sizeof holder && stillRuns(holder);
    });
    if ((taken || unlockable) && !lockAcrossBuilds(&m_acrossBuilds)) {
        release();
        return Claim::HeldUnreached;
    }
    if (taken || unlockable)
        return Claim::Held;
    if (!settled)
        return Claim::HeldUnreached;
    bringForward(holder.pid);
    return Claim::AskedForward;
}

void OneLauncherPerFolder::release()
{
    if (m_acrossBuilds)
        CloseHandle(HANDLE(m_acrossBuilds));
    m_acrossBuilds = nullptr;
    if (m_lock)
        CloseHandle(HANDLE(m_lock));
    m_lock = nullptr;
}
