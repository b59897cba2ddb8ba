#include "launch/programs/createprocess.h"

#include <windows.h>

#include <vector>

namespace {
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

Result startMinimized(const std::wstring &path, const std::wstring &folder)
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
                        folder.c_str(), &startup, &process)) {
        const DWORD error = GetLastError();
        return {error, systemText(error)};
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

} // namespace CreateProcessStart
