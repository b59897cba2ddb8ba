// Preloaded into the launcher: a library's constructor that binds its messages' domain on a
// thread other than the main one (libgpg-error's, when the accessibility bridge loads libdbus)
// is held for a while inside the loader, as on a slow machine, so the main thread's work meets it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

char *bindtextdomain(const char *domain, const char *folder)
{
    static char *(*real)(const char *, const char *);
    if (!real)
        real = (char *(*)(const char *, const char *))dlsym(RTLD_NEXT, "bindtextdomain");
    if (syscall(SYS_gettid) != getpid())
        usleep(3000000);
    return real(domain, folder);
}
