/* A stand-in that costs next to nothing to start: notes its name and the wall-clock time in
 * microseconds in standins.log of the game folder, then lingers a little, as a program would. */
#define _GNU_SOURCE
#include <libgen.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    (void)argc;
    char self[4096], dir[4096];
    snprintf(self, sizeof self, "%s", argv[0]);
    snprintf(dir, sizeof dir, "%s", argv[0]);
    char *folder = dirname(dir);
    const char *name = basename(self);
    char log[4200];
    if (strcmp(basename(strdup(folder)), "Orvalet") == 0)
        snprintf(log, sizeof log, "%s/../standins.log", folder);
    else
        snprintf(log, sizeof log, "%s/standins.log", folder);
    FILE *f = fopen(log, "a");
    if (f) {
        fprintf(f, "%s %lld\n", name, (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000);
        fclose(f);
    }
    sleep(3);
    return 0;
}
