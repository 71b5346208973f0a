/*
 * client.h --
 *
 *	A small extension that uses the library the way a third party does:
 *	built against morvane.h and the static stub library only. Each source
 *	file adds its commands (in ::client) through a registration object,
 *	so that the files stay independent of one another.
 */

#ifndef MORVANE_CLIENT_H
#define MORVANE_CLIENT_H

#include "morvane.h"

struct ClientPart {
    typedef int (InitProc)(Tcl_Interp *interp);
    ClientPart(const char *name, InitProc *init);
    const char *name;
    InitProc *init;
    ClientPart *next;
};

#endif
