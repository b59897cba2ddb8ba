/* The floor: a bare Xlib window of the prompt's size. */
#include <X11/Xlib.h>
#include <unistd.h>

int main(void)
{
    Display *d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 309, 52, 0, 0, 0xf0f0f0);
    XStoreName(d, w, "Start Zelk MP with minimizer?");
    XMapWindow(d, w);
    XFlush(d);
    for (;;)
        pause();
}
