/* A C program of someone else's that uses the dial-up library through its header. */
#include <dunvell.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    char text[256];
    long set = Dunvell_SetCurrentConfig("Default");
    if (set != 0) {
        Dunvell_GetErrorString(set, text, sizeof text);
        fprintf(stderr, "Dunvell_SetCurrentConfig: %ld: %s\n", set, text);
        return 1;
    }
    if (Dunvell_GetErrorString(1009, text, sizeof text) != 0 || strlen(text) == 0) {
        fprintf(stderr, "no text for error 1009\n");
        return 1;
    }
    if (Dunvell_GetStateString(8192, text, (uint32_t)sizeof text) != 31) {
        fprintf(stderr, "no state text: the library's resources were not found\n");
        return 1;
    }
    printf("%s\n", text);
    return 0;
}
