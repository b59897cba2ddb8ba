#include "desktop/xfocus.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// The X protocol by hand, over the X server's Unix socket. Wine's Winsock has no AF_UNIX (8.0
// answers WSAEAFNOSUPPORT), so the socket is Linux's own, asked for with Linux's system calls,
// which a Windows program under Wine makes as the Linux process it is.
namespace {

using Clock = std::chrono::steady_clock;
// Every step together: the window is already on the screen, and nothing here may hold it up.
constexpr std::chrono::milliseconds budget{250};

// A machine word: Windows' long has 32 bits.
using Word = long long;

#if defined(__x86_64__)
Word linuxCall(Word number, Word a = 0, Word b = 0, Word c = 0, Word d = 0)
{
    Word result;
    register Word r10 asm("r10") = d;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
}
#else
Word linuxCall(Word, Word = 0, Word = 0, Word = 0, Word = 0)
{
    return -38; // ENOSYS
}
#endif

enum : Word { sysRead = 0, sysWrite = 1, sysClose = 3, sysPoll = 7, sysSocket = 41, sysConnect = 42 };
constexpr Word eintr = -4, eagain = -11, einprogress = -115;

// Under Wine up to 10, on Linux, on a 64-bit PC, outside Steam's compatibility layer: where a
// program's own system calls reach Linux. Wine from 11.5 takes them for Windows' own, as
// Steam's does (its Winsock has AF_UNIX, which is not tried here).
bool linuxUnderWine()
{
#if !defined(__x86_64__)
    return false;
#else
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    using Version = const char *(CDECL *)();
    auto version = ntdll ? reinterpret_cast<Version>(
                               reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")))
                         : nullptr;
    const char *number = version ? version() : nullptr;
    if (!number || number[0] < '1' || number[0] > '9' || std::strtol(number, nullptr, 10) > 10)
        return false;
    using HostVersion = void(CDECL *)(const char **sysname, const char **release);
    auto hostVersion = reinterpret_cast<HostVersion>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_host_version")));
    if (!hostVersion)
        return false;
    const char *sysname = nullptr, *release = nullptr;
    hostVersion(&sysname, &release);
    if (!sysname || std::strcmp(sysname, "Linux") != 0)
        return false;
    SYSTEM_INFO system;
    GetNativeSystemInfo(&system);
    if (system.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_AMD64)
        return false;
    return !GetEnvironmentVariableW(L"STEAM_COMPAT_DATA_PATH", nullptr, 0)
           && !GetEnvironmentVariableW(L"SteamGameId", nullptr, 0);
#endif
}

std::wstring environment(const wchar_t *name)
{
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (!size)
        return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

// A file named by its Unix path, read through Wine's own mapping of Unix paths.
std::string readUnixFile(const std::string &unixPath, DWORD limit = 1 << 16)
{
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    using DosName = WCHAR *(CDECL *)(const char *);
    auto dosName = kernel32 ? reinterpret_cast<DosName>(
                                  reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "wine_get_dos_file_name")))
                            : nullptr;
    WCHAR *name = dosName ? dosName(unixPath.c_str()) : nullptr;
    if (!name)
        return {};
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    HeapFree(GetProcessHeap(), 0, name);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string text(limit, '\0');
    DWORD got = 0;
    if (!ReadFile(file, text.data(), limit, &got, nullptr))
        got = 0;
    CloseHandle(file);
    text.resize(got);
    return text;
}

std::string narrow(const std::wstring &text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(size - 1);
    return out;
}

struct Display
{
    std::string socket; // the Unix path
    std::string number;
    unsigned screen = 0;
};

// Only a display on this machine, as DISPLAY names it: ":N", ":N.S" or "unix:N".
bool parseDisplay(const std::string &name, Display &display)
{
    size_t colon = name.rfind(':');
    if (colon == std::string::npos || (colon != 0 && name.compare(0, colon, "unix") != 0))
        return false;
    std::string rest = name.substr(colon + 1);
    size_t dot = rest.find('.');
    display.number = rest.substr(0, dot);
    if (display.number.empty() || display.number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (dot != std::string::npos) {
        std::string screen = rest.substr(dot + 1);
        if (screen.empty() || screen.size() > 3 || screen.find_first_not_of("0123456789") != std::string::npos)
            return false;
        display.screen = unsigned(std::stoul(screen));
    }
    display.socket = "/tmp/.X11-unix/X" + display.number;
    return display.socket.size() < 108;
}

// The Unix home as Wine names it: "\??\" and a DOS path, or "\??\unix" and the Unix path.
std::string unixHome()
{
    const std::wstring home = environment(L"WINEHOMEDIR");
    if (home.rfind(L"\\??\\unix\\", 0) == 0) {
        std::string path = narrow(home.substr(8));
        for (char &c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    using UnixName = char *(CDECL *)(const WCHAR *);
    auto unixName = kernel32 ? reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(
                                   GetProcAddress(kernel32, "wine_get_unix_file_name")))
                             : nullptr;
    if (home.rfind(L"\\??\\", 0) != 0 || !unixName)
        return {};
    char *unix = unixName(home.substr(4).c_str());
    if (!unix)
        return {};
    std::string path = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return path;
}

// The MIT-MAGIC-COOKIE-1 of the display from the authority file, for this host or any;
// none where the file has none (a server that asks for none).
std::string cookieFor(const Display &display)
{
    std::string path = narrow(environment(L"XAUTHORITY"));
    if (path.empty()) {
        const std::string home = unixHome();
        if (home.empty())
            return {};
        path = home + "/.Xauthority";
    }
    const std::string file = readUnixFile(path);
    std::string host = readUnixFile("/proc/sys/kernel/hostname", 256);
    while (!host.empty() && (host.back() == '\n' || host.back() == '\0'))
        host.pop_back();
    size_t at = 0;
    auto field = [&](std::string &out) {
        if (at + 2 > file.size())
            return false;
        size_t length = (size_t(uint8_t(file[at])) << 8) | uint8_t(file[at + 1]);
        if (at + 2 + length > file.size())
            return false;
        out = file.substr(at + 2, length);
        at += 2 + length;
        return true;
    };
    std::string anyHost;
    while (at + 2 <= file.size()) {
        unsigned family = (unsigned(uint8_t(file[at])) << 8) | uint8_t(file[at + 1]);
        at += 2;
        std::string address, number, name, data;
        if (!field(address) || !field(number) || !field(name) || !field(data))
            break;
        constexpr unsigned local = 256, wild = 65535;
        if ((family != local && family != wild) || (!number.empty() && number != display.number)
            || name != "MIT-MAGIC-COOKIE-1")
            continue;
        if (family == local && address == host)
            return data;
        if (anyHost.empty())
            anyHost = data;
    }
    return anyHost;
}

// One connection to the X server, every step bounded by the one deadline.
class XConnection
{
public:
    explicit XConnection(Clock::time_point deadline) : m_deadline(deadline) {}
    ~XConnection()
    {
        if (m_socket >= 0)
            linuxCall(sysClose, m_socket);
    }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool open(const Display &display, const std::string &cookie)
    {
        constexpr Word unixFamily = 1, stream = 1, nonBlocking = 04000, closeOnExec = 02000000;
        m_socket = linuxCall(sysSocket, unixFamily, stream | nonBlocking | closeOnExec, 0);
        if (m_socket < 0)
            return false;
        struct
        {
            uint16_t family;
            char path[108];
        } address{};
        address.family = uint16_t(unixFamily);
        std::memcpy(address.path, display.socket.c_str(), display.socket.size());
        Word connected = linuxCall(sysConnect, m_socket, reinterpret_cast<Word>(&address), sizeof address);
        if (connected == einprogress || connected == eagain)
            connected = wait(4) ? 0 : -1;
        if (connected != 0)
            return false;
        const std::string name = cookie.empty() ? std::string() : "MIT-MAGIC-COOKIE-1";
        std::string setup{'l', 0, 11, 0, 0, 0};
        put16(setup, uint16_t(name.size()));
        put16(setup, uint16_t(cookie.size()));
        put16(setup, 0);
        setup += padded(name) + padded(cookie);
        std::string head;
        if (!send(setup) || !receive(head, 8) || head[0] != 1)
            return false;
        std::string body;
        if (!receive(body, size_t(get16(head, 6)) * 4))
            return false;
        return findRoot(body, display.screen);
    }

    uint32_t root() const { return m_root; }

    // A request and, for one that has a reply, its 32-byte head; false on an X error.
    bool ask(const std::string &request, std::string *reply = nullptr)
    {
        if (!send(request))
            return false;
        ++m_sequence;
        if (!reply)
            return true;
        for (;;) {
            std::string head;
            if (!receive(head, 32))
                return false;
            if (head[0] == 0) // an error
                return false;
            if (head[0] != 1) // an event, which a client gets unasked (MappingNotify)
                continue;
            std::string rest;
            if (!receive(rest, size_t(get32(head, 4)) * 4))
                return false;
            if (get16(head, 2) != (m_sequence & 0xffff))
                continue;
            *reply = head + rest;
            return true;
        }
    }

    static void put16(std::string &out, uint16_t value) { out.append(reinterpret_cast<const char *>(&value), 2); }
    static void put32(std::string &out, uint32_t value) { out.append(reinterpret_cast<const char *>(&value), 4); }
    static uint16_t get16(const std::string &in, size_t at)
    {
        uint16_t value;
        std::memcpy(&value, in.data() + at, 2);
        return value;
    }
    static uint32_t get32(const std::string &in, size_t at)
    {
        uint32_t value;
        std::memcpy(&value, in.data() + at, 4);
        return value;
    }
    static std::string padded(std::string text)
    {
        text.resize((text.size() + 3) / 4 * 4, '\0');
        return text;
    }

private:
    bool wait(short events)
    {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            struct
            {
                int fd;
                short events, revents;
            } poll{int(m_socket), events, 0};
            Word ready = linuxCall(sysPoll, reinterpret_cast<Word>(&poll), 1, Word(left));
            if (ready == eintr)
                continue;
            return ready == 1 && (poll.revents & events);
        }
    }
    bool send(const std::string &data)
    {
        size_t done = 0;
        while (done < data.size()) {
            Word sent = linuxCall(sysWrite, m_socket, reinterpret_cast<Word>(data.data() + done), Word(data.size() - done));
            if (sent > 0)
                done += size_t(sent);
            else if ((sent != eagain && sent != eintr) || !wait(4))
                return false;
        }
        return true;
    }
    bool receive(std::string &out, size_t size)
    {
        out.assign(size, '\0');
        size_t done = 0;
        while (done < size) {
            Word got = linuxCall(sysRead, m_socket, reinterpret_cast<Word>(out.data() + done), Word(size - done));
            if (got > 0)
                done += size_t(got);
            else if (got == 0 || (got != eagain && got != eintr) || !wait(1))
                return false;
        }
        return true;
    }
    // The root window of `screen` from the setup reply's body (after its first 8 bytes).
    bool findRoot(const std::string &body, unsigned screen)
    {
        if (body.size() < 32)
            return false;
        size_t at = 32 + (size_t(get16(body, 16)) + 3) / 4 * 4 + size_t(uint8_t(body[21])) * 8;
        for (unsigned i = 0; at + 40 <= body.size(); ++i) {
            if (i == screen) {
                m_root = get32(body, at);
                return true;
            }
            unsigned depths = uint8_t(body[at + 39]);
            at += 40;
            for (unsigned d = 0; d < depths && at + 8 <= body.size(); ++d)
                at += 8 + size_t(get16(body, at + 2)) * 24;
        }
        return false;
    }

    Clock::time_point m_deadline;
    Word m_socket = -1;
    uint32_t m_root = 0;
    uint32_t m_sequence = 0;
};

using X = XConnection;

bool atom(X &x, const std::string &name, uint32_t &out)
{
    std::string request{16, 1}; // InternAtom, only if it exists
    X::put16(request, uint16_t(2 + X::padded(name).size() / 4));
    X::put16(request, uint16_t(name.size()));
    X::put16(request, 0);
    request += X::padded(name);
    std::string reply;
    if (!x.ask(request, &reply))
        return false;
    out = X::get32(reply, 8);
    return true;
}

// The window a WINDOW-typed property of `window` names, 0 where it has none.
bool windowProperty(X &x, uint32_t window, uint32_t property, uint32_t &out)
{
    std::string request{20, 0}; // GetProperty
    X::put16(request, 6);
    X::put32(request, window);
    X::put32(request, property);
    X::put32(request, 33); // WINDOW
    X::put32(request, 0);
    X::put32(request, 1);
    std::string reply;
    if (!x.ask(request, &reply))
        return false;
    out = (reply[1] == 32 && X::get32(reply, 16) == 1 && reply.size() >= 36) ? X::get32(reply, 32) : 0;
    return true;
}

// Whether a window manager runs: one that says so (EWMH), or owns the screen's WM_Sn (ICCCM).
bool managerRuns(X &x, unsigned screen, bool &runs)
{
    uint32_t check = 0, selection = 0;
    if (!atom(x, "_NET_SUPPORTING_WM_CHECK", check) || !atom(x, "WM_S" + std::to_string(screen), selection))
        return false;
    runs = false;
    if (check) {
        uint32_t own = 0, self = 0;
        if (!windowProperty(x, x.root(), check, own))
            return false;
        // A manager that has gone leaves the root's property naming a window that is gone too.
        if (own && windowProperty(x, own, check, self) && self == own)
            runs = true;
    }
    if (!runs && selection) {
        std::string request{23, 0}; // GetSelectionOwner
        X::put16(request, 2);
        X::put32(request, selection);
        std::string reply;
        if (!x.ask(request, &reply))
            return false;
        runs = X::get32(reply, 8) != 0;
    }
    return true;
}

bool inputFocus(X &x, uint32_t &focus)
{
    std::string request{43, 0}; // GetInputFocus
    X::put16(request, 1);
    std::string reply;
    if (!x.ask(request, &reply))
        return false;
    focus = X::get32(reply, 8);
    return true;
}

// winex11 keeps the X window it draws a top-level window in as this property.
uint32_t xWindowOf(HWND window)
{
    return uint32_t(reinterpret_cast<uintptr_t>(GetPropW(window, L"__wine_x11_whole_window")));
}

// Whether `focus` is the X window of one of this process's own top-level windows.
bool ownWindow(uint32_t focus)
{
    struct Search
    {
        uint32_t focus;
        bool found;
    } search{focus, false};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto *search = reinterpret_cast<Search *>(context);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && xWindowOf(window) == search->focus)
                search->found = true;
            return !search->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

void XFocus::giveWhereNoWindowManager(HWND window)
{
    if (!window || !linuxUnderWine())
        return;
    const uint32_t own = xWindowOf(window);
    Display display;
    if (!own || !parseDisplay(narrow(environment(L"DISPLAY")), display))
        return;
    X x(Clock::now() + budget);
    bool managed = true;
    uint32_t focus = 0;
    if (!x.open(display, cookieFor(display)) || !managerRuns(x, display.screen, managed) || managed
        || !inputFocus(x, focus))
        return;
    // Only the keyboard that no other program's window has: None, PointerRoot, the root
    // (where the focus goes back when its window goes), or a window of the launcher's.
    constexpr uint32_t none = 0, pointerRoot = 1;
    if (focus == own || (focus != none && focus != pointerRoot && focus != x.root() && !ownWindow(focus)))
        return;
    std::string request{42, 1}; // SetInputFocus, back to PointerRoot when the window goes
    X::put16(request, 3);
    X::put32(request, own);
    X::put32(request, 0); // CurrentTime
    // GetInputFocus after it, so that an error (a window not yet mapped) comes back before the
    // connection closes.
    if (x.ask(request))
        inputFocus(x, focus);
}
