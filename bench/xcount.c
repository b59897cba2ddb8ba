/* Counts a program's start work up to its first window, in figures the host's speed does not
 * change: system calls (all threads), minor page faults, X round trips, and the memory of its
 * files that it has mapped. The program runs under ptrace; its X connection is read from its own
 * system calls (the bytes it writes and reads on the socket it connected to the X server), so no
 * proxy display is needed.
 *
 *   xcount CMD...   "<syscalls> <minor faults> <round trips> <requests>" up to the request that
 *                   maps its first top-level window, then "<syscalls> <minor faults> <round trips>"
 *                   up to its first drawing request after that map (the first frame), then
 *                   "<program file kB> <all files kB>" resident in its mappings at that frame.
 * A round trip is a read that brings a reply (or an error) after the program has written since
 * the last one: a turn in which it waited on the server. Counts start at the exec.
 * With XCOUNT_TRACE=1, each round trip up to the first frame is printed on stderr with the
 * requests written since the one before (major opcode, and minor for an extension's). */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

enum { maxThreads = 256, maxTopLevels = 64 };

static pid_t child;

static struct { pid_t tid; uint64_t nr, args[6]; int known; } threads[maxThreads];

static long syscalls, requests, roundTrips;
static int wroteSinceReply, xfd = -1;
static uint32_t root, topLevels[maxTopLevels];
static int nTopLevels, mapped, drawn;
static long mapSyscalls, mapFaults, mapRoundTrips, mapRequests, drawSyscalls, drawFaults, drawRoundTrips;
static long baseFaults;
static int tracing;
static char pending[4096];

/* The two directions of the X stream, each reassembled from what the calls carried. */
struct stream { unsigned char *buf; size_t len, cap; int setupDone; };
static struct stream out, in;

static long minor_faults(void)
{
    char path[64], line[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)child);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    long v = -1;
    if (fgets(line, sizeof line, f)) {
        const char *p = strrchr(line, ')'); /* the name may hold spaces */
        if (p)
            sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %ld", &v);
    }
    fclose(f);
    return v;
}

static uint32_t u32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
static uint16_t u16(const unsigned char *p) { return p[0] | p[1] << 8; }

static void take(struct stream *s, size_t n)
{
    memmove(s->buf, s->buf + n, s->len - n);
    s->len -= n;
}

static void note_request(const unsigned char *r, size_t n)
{
    requests++;
    const int op = r[0];
    if (tracing && !drawn && strlen(pending) < sizeof pending - 16)
        snprintf(pending + strlen(pending), 16, op >= 128 ? " %d.%d" : " %d", op, r[1]);
    if (op == 1 && n >= 12 && u32(r + 8) == root && nTopLevels < maxTopLevels) /* CreateWindow on the root */
        topLevels[nTopLevels++] = u32(r + 4);
    if (op == 8 && n >= 8 && !mapped) { /* MapWindow */
        for (int i = 0; i < nTopLevels; i++) {
            if (topLevels[i] == u32(r + 4)) {
                mapped = 1;
                mapSyscalls = syscalls;
                mapFaults = minor_faults() - baseFaults;
                mapRoundTrips = roundTrips;
                mapRequests = requests - 1;
            }
        }
    } else if (mapped && !drawn && op >= 62 && op <= 77 && op != 73) { /* CopyArea .. ImageText16, not GetImage */
        drawn = 1;
        drawSyscalls = syscalls;
        drawFaults = minor_faults() - baseFaults;
        drawRoundTrips = roundTrips;
    }
}

/* Little-endian clients only: this host's. */
static void parse_out(void)
{
    for (;;) {
        if (!out.setupDone) {
            if (out.len < 12)
                return;
            const size_t n = 12 + ((u16(out.buf + 6) + 3) & ~3u) + ((u16(out.buf + 8) + 3) & ~3u);
            if (out.len < n)
                return;
            take(&out, n);
            out.setupDone = 1;
            continue;
        }
        if (out.len < 4)
            return;
        size_t n = (size_t)u16(out.buf + 2) * 4;
        if (n == 0) { /* BIG-REQUESTS */
            if (out.len < 8)
                return;
            n = (size_t)u32(out.buf + 4) * 4;
        }
        if (n < 4 || out.len < n)
            return;
        note_request(out.buf, n);
        take(&out, n);
    }
}

static void parse_in(void)
{
    for (;;) {
        if (!in.setupDone) {
            if (in.len < 8)
                return;
            const size_t n = 8 + (size_t)u16(in.buf + 6) * 4;
            if (in.len < n)
                return;
            if (in.buf[0] == 1 && n >= 48) {
                const unsigned char *s = in.buf + 40 + ((u16(in.buf + 24) + 3) & ~3u) + 8 * in.buf[29];
                if (s + 4 <= in.buf + n)
                    root = u32(s);
            }
            roundTrips++;
            wroteSinceReply = 0;
            take(&in, n);
            in.setupDone = 1;
            continue;
        }
        if (in.len < 32)
            return;
        const int type = in.buf[0] & 0x7f;
        size_t n = 32;
        if (type == 1 || type == 35) /* a reply, a generic event */
            n += (size_t)u32(in.buf + 4) * 4;
        if (in.len < n)
            return;
        if ((type == 0 || type == 1) && wroteSinceReply) {
            roundTrips++;
            wroteSinceReply = 0;
            if (tracing && !drawn) {
                fprintf(stderr, "round trip %ld:%s\n", roundTrips, pending);
                pending[0] = 0;
            }
        }
        take(&in, n);
    }
}

static void append(struct stream *s, const void *data, size_t n)
{
    if (s->len + n > s->cap) {
        s->cap = (s->len + n) * 2;
        s->buf = realloc(s->buf, s->cap);
        if (!s->buf)
            exit(3);
    }
    memcpy(s->buf + s->len, data, n);
    s->len += n;
}

/* Copies up to n bytes the program's iovecs hold into the stream. */
static void feed_iov(pid_t tid, struct stream *s, uint64_t iovAddr, uint64_t count, size_t n)
{
    struct iovec local, remote;
    for (uint64_t i = 0; i < count && n > 0; i++) {
        struct iovec v;
        local = (struct iovec){&v, sizeof v};
        remote = (struct iovec){(void *)(uintptr_t)(iovAddr + i * sizeof v), sizeof v};
        if (process_vm_readv(tid, &local, 1, &remote, 1, 0) != (ssize_t)sizeof v)
            return;
        size_t part = v.iov_len < n ? v.iov_len : n;
        unsigned char *tmp = malloc(part ? part : 1);
        local = (struct iovec){tmp, part};
        if (process_vm_readv(tid, &local, 1, &v, 1, 0) == (ssize_t)part)
            append(s, tmp, part);
        free(tmp);
        n -= part;
    }
}

static void feed_buf(pid_t tid, struct stream *s, uint64_t addr, size_t n)
{
    struct iovec v = {(void *)(uintptr_t)addr, n};
    unsigned char *tmp = malloc(n ? n : 1);
    struct iovec local = {tmp, n};
    if (process_vm_readv(tid, &local, 1, &v, 1, 0) == (ssize_t)n)
        append(s, tmp, n);
    free(tmp);
}

static void feed_msg(pid_t tid, struct stream *s, uint64_t msgAddr, size_t n)
{
    struct msghdr m;
    struct iovec local = {&m, sizeof m}, remote = {(void *)(uintptr_t)msgAddr, sizeof m};
    if (process_vm_readv(tid, &local, 1, &remote, 1, 0) == (ssize_t)sizeof m)
        feed_iov(tid, s, (uintptr_t)m.msg_iov, m.msg_iovlen, n);
}

static int is_x_socket(pid_t tid, uint64_t addr, uint64_t len)
{
    struct sockaddr_un sa;
    memset(&sa, 0, sizeof sa);
    if (len > sizeof sa)
        len = sizeof sa;
    struct iovec local = {&sa, len}, remote = {(void *)(uintptr_t)addr, len};
    if (process_vm_readv(tid, &local, 1, &remote, 1, 0) != (ssize_t)len || sa.sun_family != AF_UNIX)
        return 0;
    /* An abstract name starts with a zero byte. */
    const char *p = sa.sun_path[0] ? sa.sun_path : sa.sun_path + 1;
    return memmem(p, sizeof sa.sun_path - 1, ".X11-unix/X", 11) != NULL;
}

static void on_exit_of(pid_t tid, uint64_t nr, const uint64_t *a, int64_t rv)
{
    if (nr == SYS_connect && rv == 0 && is_x_socket(tid, a[1], a[2])) {
        xfd = (int)a[0];
        return;
    }
    if (rv <= 0 || xfd < 0 || (int)a[0] != xfd)
        return;
    switch (nr) {
    case SYS_writev: feed_iov(tid, &out, a[1], a[2], rv); break;
    case SYS_sendmsg: feed_msg(tid, &out, a[1], rv); break;
    case SYS_write: case SYS_sendto: feed_buf(tid, &out, a[1], rv); break;
    case SYS_readv: feed_iov(tid, &in, a[1], a[2], rv); break;
    case SYS_recvmsg: feed_msg(tid, &in, a[1], rv); break;
    case SYS_read: case SYS_recvfrom: feed_buf(tid, &in, a[1], rv); break;
    default: return;
    }
    if (nr == SYS_writev || nr == SYS_sendmsg || nr == SYS_write || nr == SYS_sendto) {
        wroteSinceReply = 1;
        parse_out();
    } else {
        parse_in();
    }
}

static int slot(pid_t tid)
{
    int free = -1;
    for (int i = 0; i < maxThreads; i++) {
        if (threads[i].tid == tid)
            return i;
        if (free < 0 && threads[i].tid == 0)
            free = i;
    }
    if (free >= 0) {
        threads[free].tid = tid;
        threads[free].known = 0;
    }
    return free;
}

static long file_kb(int programOnly)
{
    char path[64], exe[4096], line[4096];
    snprintf(path, sizeof path, "/proc/%d/exe", (int)child);
    const ssize_t e = readlink(path, exe, sizeof exe - 1);
    exe[e > 0 ? e : 0] = 0;
    snprintf(path, sizeof path, "/proc/%d/smaps", (int)child);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    long total = 0, kb;
    int counted = 0;
    while (fgets(line, sizeof line, f)) {
        unsigned long inode;
        char name[4096];
        name[0] = 0;
        if (sscanf(line, "%*x-%*x %*s %*x %*x:%*x %lu %4095[^\n]", &inode, name) >= 1 && strchr(line, '-') < strchr(line, ' ')) {
            const char *n = name;
            while (*n == ' ')
                n++;
            counted = inode != 0 && (!programOnly || strcmp(n, exe) == 0);
        } else if (counted && sscanf(line, "Rss: %ld kB", &kb) == 1) {
            total += kb;
        }
    }
    fclose(f);
    return total;
}

static volatile sig_atomic_t late;

/* Before the map, a program that never maps is ended; after it, one that never draws (a bare
 * window with a background) is counted without a frame. */
static void on_alarm(int sig)
{
    (void)sig;
    late = 1;
    if (!mapped)
        kill(child, SIGKILL);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: xcount CMD...\n");
        return 2;
    }
    const char *trace = getenv("XCOUNT_TRACE");
    tracing = trace && strcmp(trace, "1") == 0;
    child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, 0, 0);
        raise(SIGSTOP);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_alarm; /* no SA_RESTART: the wait returns */
    sigaction(SIGALRM, &sa, NULL);
    alarm(30);
    int st;
    waitpid(child, &st, 0);
    ptrace(PTRACE_SETOPTIONS, child, 0,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ptrace(PTRACE_SYSCALL, child, 0, 0);
    int execed = 0, armed = 0;
    long exeKb = -1, filesKb = -1;
    for (;;) {
        const pid_t tid = waitpid(-1, &st, __WALL);
        if (tid < 0) {
            if (errno == EINTR && !(late && mapped))
                continue;
            break;
        }
        if (WIFEXITED(st) || WIFSIGNALED(st)) {
            if (tid == child)
                break;
            continue;
        }
        int sig = 0;
        const int s = WSTOPSIG(st);
        if (s == (SIGTRAP | 0x80)) {
            struct __ptrace_syscall_info info;
            const int i = slot(tid);
            if (ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) > 0 && i >= 0) {
                if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                    if (execed)
                        syscalls++;
                    threads[i].nr = info.entry.nr;
                    memcpy(threads[i].args, info.entry.args, sizeof threads[i].args);
                    threads[i].known = 1;
                } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && threads[i].known) {
                    threads[i].known = 0;
                    on_exit_of(tid, threads[i].nr, threads[i].args, info.exit.rval);
                }
            }
            if (mapped && !drawn && !armed) {
                armed = 1;
                alarm(1);
            }
            if (drawn && exeKb < 0) {
                exeKb = file_kb(1);
                filesKb = file_kb(0);
                break;
            }
        } else if (s == SIGTRAP && (st >> 16) == PTRACE_EVENT_EXEC) {
            execed = 1; /* the last exec counts: a wrapper's (env) work is not the program's */
            syscalls = 0;
            baseFaults = minor_faults();
        } else if (s == SIGTRAP && (st >> 16) != 0) {
            /* other events: a new thread */
        } else if (s == SIGSTOP && slot(tid) >= 0 && tid != child) {
            /* a new thread's first stop */
        } else {
            sig = s;
        }
        ptrace(PTRACE_SYSCALL, tid, 0, sig);
    }
    if (mapped && !drawn) {
        exeKb = file_kb(1);
        filesKb = file_kb(0);
    }
    kill(child, SIGKILL);
    while (waitpid(-1, &st, __WALL) > 0 || errno == EINTR) {
    }
    if (!mapped) {
        fprintf(stderr, "xcount: %s mapped no window\n", argv[1]);
        return 1;
    }
    printf("%ld %ld %ld %ld", mapSyscalls, mapFaults, mapRoundTrips, mapRequests);
    if (drawn)
        printf(" %ld %ld %ld", drawSyscalls, drawFaults, drawRoundTrips);
    else
        printf(" nan nan nan");
    printf(" %ld %ld\n", exeKb, filesKb);
    return 0;
}
