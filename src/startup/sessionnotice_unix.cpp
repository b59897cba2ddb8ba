#include "startup/sessionnotice.h"

#include "platform/eintr.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace SessionNotice {

namespace {
using Clock = std::chrono::steady_clock;

// The bus's wire format, in this machine's byte order (which the first byte names).
class Marshal
{
public:
    std::string bytes;

    void pad(size_t to)
    {
        while (bytes.size() % to)
            bytes.push_back('\0');
    }
    void byte(uint8_t value) { bytes.push_back(char(value)); }
    void u32(uint32_t value)
    {
        pad(4);
        bytes.append(reinterpret_cast<const char *>(&value), 4);
    }
    void text(const std::string &value) // s, o
    {
        u32(uint32_t(value.size()));
        bytes += value;
        bytes.push_back('\0');
    }
    void signature(const std::string &value) // g
    {
        byte(uint8_t(value.size()));
        bytes += value;
        bytes.push_back('\0');
    }
    // Where an array's length goes, filled in by `endArray` once its elements are in.
    size_t beginArray(size_t elementAlignment)
    {
        u32(0);
        const size_t at = bytes.size() - 4;
        pad(elementAlignment);
        return at;
    }
    void endArray(size_t at, size_t elementAlignment)
    {
        size_t start = at + 4;
        start += (elementAlignment - start % elementAlignment) % elementAlignment;
        const uint32_t length = uint32_t(bytes.size() - start);
        std::memcpy(&bytes[at], &length, 4);
    }
};

char byteOrder()
{
    const uint16_t probe = 1;
    return *reinterpret_cast<const char *>(&probe) == 1 ? 'l' : 'B';
}

std::string methodCall(uint32_t serial, const std::string &destination, const std::string &path,
                       const std::string &interface, const std::string &member,
                       const std::string &bodySignature = {}, const std::string &body = {})
{
    Marshal m;
    m.byte(uint8_t(byteOrder()));
    m.byte(1); // a method call
    m.byte(0);
    m.byte(1); // the protocol's version
    m.u32(uint32_t(body.size()));
    m.u32(serial);
    const size_t fields = m.beginArray(8);
    auto field = [&m](uint8_t code, const char *type, const std::string &value) {
        m.pad(8);
        m.byte(code);
        m.signature(type);
        if (type[0] == 'g')
            m.signature(value);
        else
            m.text(value);
    };
    field(1, "o", path);
    field(2, "s", interface);
    field(3, "s", member);
    field(6, "s", destination);
    if (!bodySignature.empty())
        field(8, "g", bodySignature);
    m.endArray(fields, 8);
    m.pad(8);
    return m.bytes + body;
}

std::string notifyBody(const std::string &summary, const std::string &body)
{
    Marshal m;
    m.text("Zelk Orvalet"); // the program's name
    m.u32(0);               // a new notice, replacing none
    m.text("dialog-error");
    m.text(summary);
    m.text(body);
    m.endArray(m.beginArray(4), 4); // no actions
    const size_t hints = m.beginArray(8);
    m.pad(8);
    m.text("urgency");
    m.signature("y");
    m.byte(2); // critical: it stays until the player closes it
    m.endArray(hints, 8);
    m.u32(uint32_t(-1)); // the service's own time
    return m.bytes;
}

std::string unescaped(const std::string &value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            out.push_back(char(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Reads exactly `size` bytes into `into` before the deadline.
bool readFully(int fd, char *into, size_t size, Clock::time_point deadline)
{
    while (size > 0) {
        pollfd p{fd, POLLIN, 0};
        if (retryOnEintr([&] { return ::poll(&p, 1, remainingMs(deadline)); }) <= 0)
            return false;
        const ssize_t got = retryOnEintr([&] { return ::recv(fd, into, size, 0); });
        if (got <= 0)
            return false;
        into += got;
        size -= size_t(got);
    }
    return true;
}

bool writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // No SIGPIPE where the bus has gone.
        const ssize_t put = retryOnEintr([&] { return ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL); });
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return true;
}

struct Reply
{
    uint8_t type = 0;
    std::optional<uint32_t> replyTo;
};

uint32_t u32At(const std::string &bytes, size_t at, bool swap)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return swap ? __builtin_bswap32(value) : value;
}

// The next message from the bus: its type and the serial it answers, if it says.
std::optional<Reply> readMessage(int fd, Clock::time_point deadline)
{
    std::string bytes(16, '\0');
    if (!readFully(fd, bytes.data(), 16, deadline))
        return std::nullopt;
    const bool swap = bytes[0] != byteOrder();
    const uint32_t bodyLength = u32At(bytes, 4, swap), fieldsLength = u32At(bytes, 12, swap);
    if (bodyLength > (1u << 24) || fieldsLength > (1u << 24))
        return std::nullopt;
    size_t total = 16 + fieldsLength;
    total += (8 - total % 8) % 8;
    total += bodyLength;
    bytes.resize(total);
    if (!readFully(fd, bytes.data() + 16, total - 16, deadline))
        return std::nullopt;
    Reply reply;
    reply.type = uint8_t(bytes[1]);
    size_t at = 16;
    const size_t end = 16 + fieldsLength;
    auto align = [&at](size_t to) { at += (to - at % to) % to; };
    while (at < end) {
        align(8);
        if (at + 3 > end)
            break;
        const uint8_t code = uint8_t(bytes[at]);
        const size_t typeLength = uint8_t(bytes[at + 1]);
        if (typeLength != 1 || at + 4 > end)
            break; // a field of one type each, as the protocol has them
        const char type = bytes[at + 2];
        at += 4;
        if (type == 'u' || type == 's' || type == 'o') {
            align(4);
            if (at + 4 > end)
                break;
            const uint32_t value = u32At(bytes, at, swap);
            at += 4;
            if (type == 'u') {
                if (code == 5)
                    reply.replyTo = value;
            } else {
                at += size_t(value) + 1;
            }
        } else if (type == 'g') {
            at += size_t(uint8_t(bytes[at])) + 2;
        } else {
            break;
        }
    }
    return reply;
}

// The socket of the first address that takes a connection, or -1.
int connectToBus(const std::vector<BusSocket> &sockets)
{
    for (const BusSocket &socket : sockets) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = socket.abstract ? 1 : 0;
        if (socket.name.size() + offset >= sizeof address.sun_path)
            continue;
        std::memcpy(address.sun_path + offset, socket.name.data(), socket.name.size());
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + socket.name.size() + (socket.abstract ? 0 : 1));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (retryOnEintr([&] { return ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length); }) == 0)
            return fd;
        ::close(fd);
    }
    return -1;
}

bool authenticate(int fd, Clock::time_point deadline)
{
    // EXTERNAL: the bus knows the user from the socket; the id is sent as hex of its digits.
    static const char hex[] = "0123456789abcdef";
    std::string id;
    for (char digit : std::to_string(::getuid())) {
        id.push_back(hex[uint8_t(digit) >> 4]);
        id.push_back(hex[uint8_t(digit) & 15]);
    }
    if (!writeAll(fd, std::string(1, '\0') + "AUTH EXTERNAL " + id + "\r\n"))
        return false;
    std::string line;
    while (line.size() < 512 && (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0)) {
        char c;
        if (!readFully(fd, &c, 1, deadline))
            return false;
        line.push_back(c);
    }
    return line.rfind("OK ", 0) == 0;
}
} // namespace

std::vector<BusSocket> sessionBus(const char *address, const char *runtimeFolder)
{
    std::vector<BusSocket> sockets;
    if (address && *address) {
        const std::string all(address);
        size_t from = 0;
        while (from <= all.size()) {
            const size_t to = std::min(all.find(';', from), all.size());
            const std::string entry = all.substr(from, to - from);
            from = to + 1;
            if (entry.rfind("unix:", 0) != 0)
                continue;
            size_t keyAt = 5;
            while (keyAt < entry.size()) {
                const size_t keyEnd = std::min(entry.find(',', keyAt), entry.size());
                const std::string pair = entry.substr(keyAt, keyEnd - keyAt);
                keyAt = keyEnd + 1;
                const size_t equals = pair.find('=');
                if (equals == std::string::npos)
                    continue;
                const std::string key = pair.substr(0, equals), value = unescaped(pair.substr(equals + 1));
                if (key == "path" || key == "abstract")
                    sockets.push_back({value, key == "abstract"});
            }
        }
        return sockets;
    }
    if (runtimeFolder && *runtimeFolder) {
        const std::string path = std::string(runtimeFolder) + "/bus";
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            sockets.push_back({path, false});
    }
    return sockets;
}

bool show(const std::string &summary, const std::string &body, std::chrono::milliseconds wait)
{
    const auto deadline = Clock::now() + wait;
    const int fd = connectToBus(sessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR")));
    if (fd < 0)
        return false;
    bool shown = false;
    if (authenticate(fd, deadline)) {
        // The bus takes no other call before Hello; both go at once, and the answer to the
        // second is awaited.
        const std::string calls = "BEGIN\r\n"
            + methodCall(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello")
            + methodCall(2, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", "susssasa{sv}i", notifyBody(summary, body));
        if (writeAll(fd, calls)) {
            while (const std::optional<Reply> reply = readMessage(fd, deadline)) {
                if (reply->replyTo == 2u && (reply->type == 2 || reply->type == 3)) {
                    shown = reply->type == 2; // a return, not an error
                    break;
                }
            }
        }
    }
    ::close(fd);
    return shown;
}

} // namespace SessionNotice
