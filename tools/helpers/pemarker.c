/* A marker DLL: a mod in the game folder under a system DLL's name. When a process loads it,
 * it appends one line to markers.log in its own folder: the loading program's file name and
 * its own, separated by a tab. It exports nothing; a program that resolves its imports from
 * it fails to start, as it would on a mod built for another program. Built 32- and 64-bit. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <string.h>
#include <wchar.h>

static const wchar_t *baseName(const wchar_t *path)
{
    const wchar_t *slash = wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t program[MAX_PATH], dll[MAX_PATH], log[MAX_PATH + 16];
    if (!GetModuleFileNameW(NULL, program, MAX_PATH) || !GetModuleFileNameW(self, dll, MAX_PATH))
        return TRUE;
    wcscpy(log, dll);
    wchar_t *slash = wcsrchr(log, L'\\');
    if (!slash)
        return TRUE;
    wcscpy(slash + 1, L"markers.log");
    wchar_t text[2 * MAX_PATH + 4];
    _snwprintf(text, 2 * MAX_PATH + 4, L"%ls\t%ls\n", baseName(program), baseName(dll));
    text[2 * MAX_PATH + 3] = L'\0';
    char line[6 * MAX_PATH + 12];
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, line, (int)sizeof line, NULL, NULL);
    /* One append of the whole line, so lines of processes loading at once never mix. */
    HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (n > 1 && file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line, (DWORD)(n - 1), &written, NULL);
    }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return TRUE;
}
