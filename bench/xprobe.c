/* Watches a program from outside, through the X server: when its first window maps, how much
 * memory it holds a second later, and how fast it answers clicks.
 *
 *   xprobe map CMD...          "<exec->map ms> <VmRSS kB> <VmHWM kB>"
 *   xprobe launch X Y CMD...   clicks X,Y in the first window; "<click us> <exit us> <status>"
 *   xprobe help X Y CMD...     clicks X,Y in the first window; "<click->next map ms>"
 * Times in the launch mode are wall-clock microseconds, to set beside the stand-ins' stamps. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static Window next_map(Display *d, double deadline_ms)
{
    while (now_ms(CLOCK_MONOTONIC) < deadline_ms) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect)
                return e.xmap.window;
        }
        usleep(200);
    }
    return 0;
}

static void memory(pid_t pid, long *rss, long *hwm)
{
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *f = fopen(path, "r");
    *rss = *hwm = -1;
    if (!f)
        return;
    while (fgets(line, sizeof line, f)) {
        sscanf(line, "VmRSS: %ld", rss);
        sscanf(line, "VmHWM: %ld", hwm);
    }
    fclose(f);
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
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    const double start = now_ms(CLOCK_MONOTONIC);
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[first], argv + first);
        _exit(127);
    }
    Window w = next_map(d, start + 10000);
    const double mapped = now_ms(CLOCK_MONOTONIC);
    if (!w) {
        kill(pid, SIGKILL);
        fprintf(stderr, "xprobe: %s never mapped a window\n", argv[first]);
        return 1;
    }

    int status = 0;
    if (strcmp(mode, "map") == 0) {
        usleep(1000 * 1000);
        long rss, hwm;
        memory(pid, &rss, &hwm);
        printf("%.2f %ld %ld\n", mapped - start, rss, hwm);
    } else if (strcmp(mode, "launch") == 0) {
        usleep(300 * 1000); /* let it settle, as a player would */
        const double clicked = now_ms(CLOCK_REALTIME);
        click(d, w, x, y);
        waitpid(pid, &status, 0);
        const double ended = now_ms(CLOCK_REALTIME);
        printf("%.0f %.0f %d\n", clicked * 1000, ended * 1000, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        pid = 0;
    } else {
        usleep(300 * 1000);
        const double clicked = now_ms(CLOCK_MONOTONIC);
        click(d, w, x, y);
        Window help = next_map(d, clicked + 5000);
        const double shown = now_ms(CLOCK_MONOTONIC);
        if (!help) {
            fprintf(stderr, "xprobe: nothing mapped after the click\n");
            status = 1;
        }
        printf("%.2f\n", shown - clicked);
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, NULL, 0);
    }
    XCloseDisplay(d);
    return status == 0 ? 0 : 1;
}
