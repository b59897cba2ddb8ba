/* Stands in for the game and the minimizers as a real Windows program, built 32-bit as the
 * game is. It appends one line about its start to standins.log in the game folder (its own
 * folder, or the parent of "Orvalet"), shows a window titled after the program it plays and
 * stays running for STANDIN_LINGER_MS milliseconds (default 10000), or until that window is
 * closed. The line, fields separated by tabs:
 *   <name> stamp=<Unix ms> argc=<n> show=<wShowWindow> useshowwindow=<0|1>
 *          sees=<names of other stand-ins' visible windows, comma-separated, or -> cwd=<folder>
 *          [loaded=<file the DLL came from, or ->]
 * where the paths are Unix paths when running under Wine, else Windows paths. With
 * STANDIN_LOAD=<DLL name> it loads that DLL by name first, as a game loads its renderer, and
 * names the file it got. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <stdlib.h>
#include <wchar.h>

#define CLASS_NAME L"OrvaletStandin"
#define TITLE_PREFIX L"Stand-in: "

static unsigned long long unixMs(void)
{
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const unsigned long long ticks = ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime;
    return (ticks - 116444736000000000ULL) / 10000;
}

/* Appends UTF-16 text to a growing UTF-8 line. */
static void appendText(char *line, size_t size, const wchar_t *text)
{
    const size_t used = strlen(line);
    if (used + 1 >= size)
        return;
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, line + used, (int)(size - used), NULL, NULL);
    if (n == 0)
        line[used] = '\0';
}

static void appendNumber(char *line, size_t size, const wchar_t *key, unsigned long long value)
{
    wchar_t text[64];
    _snwprintf(text, 64, L"\t%ls=%llu", key, value);
    text[63] = L'\0';
    appendText(line, size, text);
}

/* The names of the other stand-ins whose windows are visible (a minimized window is visible). */
static void appendSeen(char *line, size_t size, const wchar_t *self)
{
    appendText(line, size, L"\tsees=");
    int seen = 0;
    HWND window = NULL;
    while ((window = FindWindowExW(NULL, window, CLASS_NAME, NULL)) != NULL) {
        wchar_t title[MAX_PATH];
        if (!IsWindowVisible(window) || GetWindowTextW(window, title, MAX_PATH) == 0)
            continue;
        const size_t prefix = wcslen(TITLE_PREFIX);
        if (wcsncmp(title, TITLE_PREFIX, prefix) != 0 || wcscmp(title + prefix, self) == 0)
            continue;
        if (seen++)
            appendText(line, size, L",");
        appendText(line, size, title + prefix);
    }
    if (!seen)
        appendText(line, size, L"-");
}

/* Under Wine, the Unix path of a file or folder, so tests compare it with what they made. */
static void appendPath(char *line, size_t size, const wchar_t *key, const wchar_t *folder)
{
    typedef char *(CDECL *UnixName)(const wchar_t *);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    UnixName unixName = kernel ? (UnixName)(void *)GetProcAddress(kernel, "wine_get_unix_file_name") : NULL;
    appendText(line, size, L"\t");
    appendText(line, size, key);
    appendText(line, size, L"=");
    char *unix = unixName ? unixName(folder) : NULL;
    if (unix) {
        const size_t used = strlen(line);
        lstrcpynA(line + used, unix, (int)(size - used));
        HeapFree(GetProcessHeap(), 0, unix);
    } else {
        appendText(line, size, folder);
    }
}

static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show)
{
    (void)previous;
    (void)commandLine;
    const unsigned long long startedAt = unixMs();

    STARTUPINFOW startup;
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv)
        LocalFree(argv);

    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    wchar_t *slash = wcsrchr(self, L'\\');
    const wchar_t *name = slash ? slash + 1 : self;

    wchar_t folder[MAX_PATH];
    if (GetCurrentDirectoryW(MAX_PATH, folder) == 0)
        folder[0] = L'\0';

    char line[4 * MAX_PATH * 3];
    line[0] = '\0';
    appendText(line, sizeof line, name);
    appendNumber(line, sizeof line, L"stamp", startedAt);
    appendNumber(line, sizeof line, L"argc", (unsigned long long)argc);
    appendNumber(line, sizeof line, L"show", startup.wShowWindow);
    appendNumber(line, sizeof line, L"useshowwindow", (startup.dwFlags & STARTF_USESHOWWINDOW) ? 1 : 0);
    appendSeen(line, sizeof line, name);
    appendPath(line, sizeof line, L"cwd", folder);
    const wchar_t *load = _wgetenv(L"STANDIN_LOAD");
    if (load && *load) {
        wchar_t loaded[MAX_PATH];
        const HMODULE dll = LoadLibraryW(load);
        if (dll && GetModuleFileNameW(dll, loaded, MAX_PATH))
            appendPath(line, sizeof line, L"loaded", loaded);
        else
            appendText(line, sizeof line, L"\tloaded=-");
    }
    appendText(line, sizeof line, L"\n");

    /* The game folder: the parent of "Orvalet", else the program's own folder. */
    wchar_t logPath[MAX_PATH];
    lstrcpynW(logPath, self, MAX_PATH);
    wchar_t *end = wcsrchr(logPath, L'\\');
    if (end) {
        *end = L'\0';
        wchar_t *parent = wcsrchr(logPath, L'\\');
        if (parent && _wcsicmp(parent + 1, L"Orvalet") == 0)
            *parent = L'\0';
    }
    if (wcslen(logPath) + 16 < MAX_PATH)
        wcscat(logPath, L"\\standins.log");
    /* One append of the whole line, so lines of programs started close together never mix. */
    HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (log != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(log, line, (DWORD)strlen(line), &written, NULL);
        CloseHandle(log);
    }

    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = CLASS_NAME;
    windowClass.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    RegisterClassW(&windowClass);
    wchar_t title[MAX_PATH + 16];
    _snwprintf(title, MAX_PATH + 16, L"%ls%ls", TITLE_PREFIX, name);
    title[MAX_PATH + 15] = L'\0';
    HWND window = CreateWindowExW(0, CLASS_NAME, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  320, 120, NULL, NULL, instance, NULL);
    if (!window)
        return 3;
    /* The first ShowWindow of a process takes the state its starter asked for. */
    ShowWindow(window, show);

    const wchar_t *linger = _wgetenv(L"STANDIN_LINGER_MS");
    const UINT lingerMs = linger && *linger ? (UINT)wcstoul(linger, NULL, 10) : 10000;
    SetTimer(window, 1, lingerMs, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == window) {
            DestroyWindow(window);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
