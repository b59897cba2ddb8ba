/* The stand-in for the game and the minimizers inside a root with no Qt (tests/noqt_root.sh):
 * static, so it needs nothing there. Like tools/helpers/standin.cpp it notes "NAME MS PID" in
 * standins.log of the game folder and then lingers STANDIN_LINGER_MS (4000 by default). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    (void)argc;
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", argv[0]);
    char *slash = strrchr(folder, '/');
    const char *name = slash ? slash + 1 : argv[0];
    char own[256];
    snprintf(own, sizeof own, "%s", name);
    if (slash)
        *slash = '\0';
    else
        strcpy(folder, ".");
    size_t length = strlen(folder);
    if (length >= 8 && strcmp(folder + length - 8, "/Orvalet") == 0)
        folder[length - 8] = '\0';
    char log[4200], line[400];
    snprintf(log, sizeof log, "%s/standins.log", folder);
    int n = snprintf(line, sizeof line, "%s %lld %ld\n", own,
                     (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000, (long)getpid());
    /* One write per line, so lines of programs started close together never mix. */
    int fd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd >= 0) {
        if (write(fd, line, (size_t)n) != n)
            perror("rootstandin");
        close(fd);
    }
    const char *linger = getenv("STANDIN_LINGER_MS");
    long ms = linger ? atol(linger) : 4000;
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000};
    nanosleep(&wait, NULL);
    return 0;
}
