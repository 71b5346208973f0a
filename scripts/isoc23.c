/*
 * isoc23.c --
 *
 *	The C23 forms of strtol, strtoul, strtoull and sscanf that static
 *	libraries built with glibc 2.38 or newer call, defined over the
 *	older functions for linking them with an older C library. They
 *	differ only in also reading a "0b" prefix when the base is 0 or 2.
 */

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

long
__isoc23_strtol(const char *string, char **endPtr, int base)
{
    return strtol(string, endPtr, base);
}

unsigned long
__isoc23_strtoul(const char *string, char **endPtr, int base)
{
    return strtoul(string, endPtr, base);
}

unsigned long long
__isoc23_strtoull(const char *string, char **endPtr, int base)
{
    return strtoull(string, endPtr, base);
}

int
__isoc23_sscanf(const char *string, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int count = vsscanf(string, format, args);
    va_end(args);
    return count;
}
