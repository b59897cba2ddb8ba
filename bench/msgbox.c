/* The Windows peer of the launcher's prompt: a plain program that asks the same question in a
 * system message box, nothing before it. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR command, int show)
{
    (void)instance;
    (void)previous;
    (void)command;
    (void)show;
    return MessageBoxW(NULL, L"Start Zelk MP with minimizer? (Win 2000/NT/XP vers.)", L"Orvalet", MB_YESNO);
}
