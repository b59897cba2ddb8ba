#include "launch/programs/createprocess.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <vector>

namespace {
constexpr unsigned long elevationRequired = 740; // ERROR_ELEVATION_REQUIRED, not in MinGW's headers

std::wstring systemText(DWORD error)
{
    wchar_t *buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", length);
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    return text.empty() ? L"error " + std::to_wstring(error) : text;
}
unsigned long createMinimized(const std::wstring &path, const std::wstring &folder)
{
    // The program's own path as its whole command line, quoted for a path with blanks; it
    // may be written to by CreateProcessW, so it lives in a buffer of its own.
    std::wstring quoted = L"\"" + path + L"\"";
    std::vector<wchar_t> commandLine(quoted.begin(), quoted.end());
    commandLine.push_back(L'\0');

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINIMIZED;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process))
        return GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// CreateProcessW never asks for elevation; the shell does. The minimizers' names do not end
// in .exe, so the program's class is named: the shell would pick a handler by the extension.
unsigned long shellMinimized(const std::wstring &path, const std::wstring &folder)
{
    // The shell wants COM on the calling thread; the GUI thread has it already.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // Its own box for a failure would come before the launcher's.
    info.fMask = SEE_MASK_CLASSNAME | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpFile = path.c_str();
    info.lpDirectory = folder.c_str();
    info.lpClass = L"exefile";
    info.nShow = SW_SHOWMINIMIZED;
    const unsigned long error = ShellExecuteExW(&info) ? 0 : GetLastError();
    if (SUCCEEDED(com))
        CoUninitialize();
    return error;
}

// The processor this Windows itself runs on, whatever the launcher's own build.
USHORT nativeMachine()
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    using IsWow64Process2 = BOOL(WINAPI *)(HANDLE, USHORT *, USHORT *); // Windows 10 1709 on
    if (const auto query = reinterpret_cast<IsWow64Process2>(
            reinterpret_cast<void *>(GetProcAddress(kernel, "IsWow64Process2")))) {
        USHORT process = 0, native = 0;
        if (query(GetCurrentProcess(), &process, &native) && native != IMAGE_FILE_MACHINE_UNKNOWN)
            return native;
    }
    SYSTEM_INFO system = {};
    GetNativeSystemInfo(&system);
    switch (system.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return IMAGE_FILE_MACHINE_AMD64;
    case PROCESSOR_ARCHITECTURE_ARM64: return IMAGE_FILE_MACHINE_ARM64;
    case PROCESSOR_ARCHITECTURE_INTEL: return IMAGE_FILE_MACHINE_I386;
    default: return IMAGE_FILE_MACHINE_UNKNOWN;
    }
}
} // namespace

namespace CreateProcessStart {

bool runsMachine(unsigned short machine)
{
    if (machine == IMAGE_FILE_MACHINE_UNKNOWN)
        return false;
    const USHORT native = nativeMachine();
    if (machine == native || native == IMAGE_FILE_MACHINE_UNKNOWN)
        return true;
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // Windows 11 says for every processor, x64 emulation on ARM64 included.
    using GetMachineTypeAttributes = HRESULT(WINAPI *)(USHORT, int *);
    if (const auto attributes = reinterpret_cast<GetMachineTypeAttributes>(
            reinterpret_cast<void *>(GetProcAddress(kernel, "GetMachineTypeAttributes")))) {
        int found = 0;
        if (SUCCEEDED(attributes(machine, &found)))
            return found & 1; // UserEnabled
    }
#if defined(_M_X64) || defined(__x86_64__)
    // The launcher's own processor runs wherever the launcher does.
    if (machine == IMAGE_FILE_MACHINE_AMD64)
        return true;
#endif
    using IsWow64GuestMachineSupported = HRESULT(WINAPI *)(USHORT, BOOL *); // Windows 10 1709 on
    if (const auto guest = reinterpret_cast<IsWow64GuestMachineSupported>(
            reinterpret_cast<void *>(GetProcAddress(kernel, "IsWow64GuestMachineSupported")))) {
        BOOL supported = FALSE;
        if (SUCCEEDED(guest(machine, &supported)))
            return supported;
    }
    // Older systems: 32-bit x86 beside x64.
    return machine == IMAGE_FILE_MACHINE_I386 && native == IMAGE_FILE_MACHINE_AMD64;
}

bool missesThe32BitPart(unsigned long error)
{
    return nativeMachine() != IMAGE_FILE_MACHINE_I386 && (error == 216 || error == 1359);
}

bool runsInWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

Result startMinimized(const std::wstring &path, const std::wstring &folder, const Roads &roads)
{
    unsigned long error = roads.create ? roads.create(path, folder) : createMinimized(path, folder);
    if (error != elevationRequired)
        return {error, error == 0 ? std::wstring() : systemText(error)};
    error = roads.shell ? roads.shell(path, folder) : shellMinimized(path, folder);
    if (error == ERROR_CANCELLED) // the player said no to the consent prompt
        return {error, L"it must run as an administrator, and that was declined"};
    return {error, error == 0 ? std::wstring() : systemText(error)};
}

} // namespace CreateProcessStart
