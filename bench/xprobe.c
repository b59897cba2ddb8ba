/* Watches a program from outside, through the X server: when its first window maps, when that
 * window is drawn (its last DAMAGE event within 500 ms of the map), how much memory the program
 * holds a second later, and how fast it answers clicks.
 *
 *   xprobe map CMD...          "<exec->map ms> <exec->drawn ms> <Rss kB> <Private_Dirty kB> <read kB>
 *                              <minor faults> <CPU ms>"
 *                              (read: what the program read from disk up to then; faults and CPU:
 *                              of the program and every process below it at the map, and with
 *                              XPROBE_ALSO=NAME of each process started since whose program is
 *                              NAME: Wine runs a Windows program in a process of its own, which
 *                              leaves the tree)
 *   xprobe launch X Y CMD...   clicks X,Y in the first window;
 *                              "<click us> <window gone us> <exit us> <status>"
 *   xprobe help X Y CMD...     clicks X,Y in the first window; "<click->map ms> <click->drawn ms>"
 * Times in the launch mode are wall-clock microseconds, to set beside the stand-ins' stamps; the
 * click comes XPROBE_READ_MS milliseconds after the map (300 by default), as a player reads.
 * With XPROBE_COLD=1 (root), the page cache is dropped just before the program starts, as after
 * a boot; what the probe itself has mapped (Xlib, xcb) stays. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { drawnWindowMs = 500 };

static int damageEvent;

static double now_ms(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* Windows may be gone before their damage object is made: that is no fault of the probe. */
static int ignore_errors(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    return 0;
}

/* Waits for the next event, or until the deadline; returns 0 on timeout. */
static int next_event(Display *d, XEvent *e, double deadline_ms)
{
    while (!XPending(d)) {
        const double left = deadline_ms - now_ms(CLOCK_MONOTONIC);
        if (left <= 0)
            return 0;
        struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, (int)left + 1);
    }
    XNextEvent(d, e);
    return 1;
}

/* Every new top-level window gets a damage object before it can map, so no drawing is missed;
 * returns the first one mapped, with its time in *mapped. */
static Window next_map(Display *d, double deadline_ms, double *mapped)
{
    XEvent e;
    while (next_event(d, &e, deadline_ms)) {
        if (e.type == CreateNotify && !e.xcreatewindow.override_redirect)
            XDamageCreate(d, e.xcreatewindow.window, XDamageReportRawRectangles);
        else if (e.type == MapNotify && !e.xmap.override_redirect) {
            *mapped = now_ms(CLOCK_MONOTONIC);
            return e.xmap.window;
        }
    }
    return 0;
}

/* The time of the last damage on w within the window after its map. */
static double last_damage(Display *d, Window w, double mapped)
{
    double last = mapped;
    XEvent e;
    while (next_event(d, &e, mapped + drawnWindowMs)) {
        if (e.type == damageEvent + XDamageNotify && ((XDamageNotifyEvent *)&e)->drawable == w)
            last = now_ms(CLOCK_MONOTONIC);
    }
    return last;
}

/* Rss and Private_Dirty: what the program holds, and what it alone adds to the system. */
static void memory(pid_t pid, long *rss, long *dirty)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
    FILE *f = fopen(path, "r");
    *rss = *dirty = -1;
    if (!f)
        return;
    while (fgets(line, sizeof line, f)) {
        sscanf(line, "Rss: %ld", rss);
        sscanf(line, "Private_Dirty: %ld", dirty);
    }
    fclose(f);
}

/* Bytes the program has read from disk (not from the page cache), in kB. */
static long disk_read(pid_t pid)
{
    char path[64], line[256];
    long bytes = -1;
    snprintf(path, sizeof path, "/proc/%d/io", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        sscanf(line, "read_bytes: %ld", &bytes);
    fclose(f);
    return bytes < 0 ? -1 : bytes / 1024;
}

static pid_t parent_of(pid_t pid)
{
    char path[64], line[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE *f = fopen(path, "r");
    int ppid = -1;
    if (f) {
        if (fgets(line, sizeof line, f)) {
            const char *p = strrchr(line, ')'); /* the name may hold spaces */
            if (p)
                sscanf(p + 2, "%*c %d", &ppid);
        }
        fclose(f);
    }
    return ppid;
}

static int below(pid_t pid, pid_t top)
{
    for (int depth = 0; pid > 1 && depth < 64; depth++) {
        if (pid == top)
            return 1;
        pid = parent_of(pid);
    }
    return 0;
}

/* Whether the process runs a program named name (its argv[0]'s last part, either slash). */
static int runs(pid_t pid, const char *name)
{
    char path[64], arg[4096];
    snprintf(path, sizeof path, "/proc/%d/cmdline", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return 0;
    const size_t n = fread(arg, 1, sizeof arg - 1, f);
    fclose(f);
    arg[n] = 0;
    const char *base = arg;
    for (const char *p = arg; *p; p++)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return strcasecmp(base, name) == 0;
}

enum { maxEarlier = 256 };
static pid_t earlier[maxEarlier];
static int nEarlier;

/* The processes that already ran the other program before the start are not its. */
static void note_earlier(const char *name)
{
    DIR *proc = opendir("/proc");
    struct dirent *e;
    while (proc && (e = readdir(proc)) && nEarlier < maxEarlier) {
        const pid_t pid = (pid_t)atoi(e->d_name);
        if (pid > 0 && runs(pid, name))
            earlier[nEarlier++] = pid;
    }
    if (proc)
        closedir(proc);
}

static int counted(pid_t pid, pid_t top, const char *also)
{
    if (below(pid, top))
        return 1;
    if (!also || !runs(pid, also))
        return 0;
    for (int i = 0; i < nEarlier; i++)
        if (earlier[i] == pid)
            return 0;
    return 1;
}

/* Minor faults (all threads, /proc/PID/stat) and CPU time (each thread's schedstat, in ns) of
 * top, the processes below it, and those that run also. */
static void tree_work(pid_t top, const char *also, long *faults, double *cpuMs)
{
    *faults = 0;
    *cpuMs = 0;
    DIR *proc = opendir("/proc");
    if (!proc)
        return;
    struct dirent *e;
    while ((e = readdir(proc))) {
        const pid_t pid = (pid_t)atoi(e->d_name);
        if (pid <= 0 || !counted(pid, top, also))
            continue;
        char path[300], line[1024];
        snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
        FILE *f = fopen(path, "r");
        if (f) {
            long v = 0;
            const char *p = fgets(line, sizeof line, f) ? strrchr(line, ')') : NULL;
            if (p && sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %ld", &v) == 1)
                *faults += v;
            fclose(f);
        }
        snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
        DIR *tasks = opendir(path);
        if (!tasks)
            continue;
        struct dirent *t;
        while ((t = readdir(tasks))) {
            if (t->d_name[0] == '.')
                continue;
            snprintf(path, sizeof path, "/proc/%d/task/%s/schedstat", (int)pid, t->d_name);
            FILE *s = fopen(path, "r");
            unsigned long long ns = 0;
            if (s) {
                if (fscanf(s, "%llu", &ns) == 1)
                    *cpuMs += ns / 1e6;
                fclose(s);
            }
        }
        closedir(tasks);
    }
    closedir(proc);
}

static int drop_page_cache(void)
{
    sync();
    FILE *f = fopen("/proc/sys/vm/drop_caches", "w");
    if (!f)
        return -1;
    const int ok = fputs("3\n", f) >= 0;
    return fclose(f) == 0 && ok ? 0 : -1;
}

static void click(Display *d, Window w, int x, int y)
{
    int rx, ry;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: xprobe map|launch X Y|help X Y CMD...\n");
        return 2;
    }
    const char *mode = argv[1];
    int first = 2, x = 0, y = 0;
    if (strcmp(mode, "map") != 0) {
        x = atoi(argv[2]);
        y = atoi(argv[3]);
        first = 4;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xprobe: no display\n");
        return 2;
    }
    int damageError;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError)) {
        fprintf(stderr, "xprobe: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    const char *cold = getenv("XPROBE_COLD");
    if (cold && strcmp(cold, "1") == 0 && drop_page_cache() != 0) {
        fprintf(stderr, "xprobe: the page cache cannot be dropped (root only)\n");
        return 2;
    }

    if (getenv("XPROBE_ALSO"))
        note_earlier(getenv("XPROBE_ALSO"));
    const double start = now_ms(CLOCK_MONOTONIC);
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[first], argv + first);
        _exit(127);
    }
    double mapped = 0;
    Window w = next_map(d, start + 10000, &mapped);
    if (!w) {
        kill(pid, SIGKILL);
        waitpid(pid, NULL, 0);
        fprintf(stderr, "xprobe: %s never mapped a window\n", argv[first]);
        return 1;
    }

    int status = 0;
    if (strcmp(mode, "map") == 0) {
        long faults;
        double cpuMs;
        tree_work(pid, getenv("XPROBE_ALSO"), &faults, &cpuMs);
        const double drawn = last_damage(d, w, mapped);
        usleep((useconds_t)((mapped + 1000 - now_ms(CLOCK_MONOTONIC)) * 1000));
        long rss, dirty;
        memory(pid, &rss, &dirty);
        printf("%.2f %.2f %ld %ld %ld %ld %.2f\n", mapped - start, drawn - start, rss, dirty, disk_read(pid), faults, cpuMs);
    } else if (strcmp(mode, "launch") == 0) {
        const char *read = getenv("XPROBE_READ_MS");
        usleep((useconds_t)(read ? atoi(read) : 300) * 1000); /* let it settle, as a player would */
        /* Above a box another program put over it (Wine's, while it sets a prefix up). */
        XRaiseWindow(d, w);
        XSync(d, False);
        const double clicked = now_ms(CLOCK_REALTIME);
        click(d, w, x, y);
        /* What the player sees end: the window unmapped, or destroyed with the program. */
        double gone = 0;
        XEvent e;
        while (!gone && next_event(d, &e, now_ms(CLOCK_MONOTONIC) + 10000)) {
            if ((e.type == UnmapNotify && e.xunmap.window == w) || (e.type == DestroyNotify && e.xdestroywindow.window == w))
                gone = now_ms(CLOCK_REALTIME);
        }
        waitpid(pid, &status, 0);
        const double ended = now_ms(CLOCK_REALTIME);
        printf("%.0f %.0f %.0f %d\n", clicked * 1000, (gone ? gone : ended) * 1000, ended * 1000,
               WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        pid = 0;
    } else {
        last_damage(d, w, mapped);
        usleep(300 * 1000);
        XSync(d, False);
        while (XPending(d)) { /* what the settling left behind is not the dialog's */
            XEvent e;
            XNextEvent(d, &e);
        }
        const double clicked = now_ms(CLOCK_MONOTONIC);
        click(d, w, x, y);
        double shown = 0;
        Window help = next_map(d, clicked + 5000, &shown);
        if (!help) {
            fprintf(stderr, "xprobe: nothing mapped after the click\n");
            status = 1;
            printf("nan nan\n");
        } else {
            printf("%.2f %.2f\n", shown - clicked, last_damage(d, help, shown) - clicked);
        }
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, NULL, 0);
    }
    XCloseDisplay(d);
    return status == 0 ? 0 : 1;
}
