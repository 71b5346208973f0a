/*
 * packageCommands.h --
 *
 *	How every package of the library puts its commands in place: created
 *	in ::morvane whichever namespace or procedure loads the package, and
 *	imported into the namespace that loads it, unless the program has
 *	declined imports (::morvane::import false) or the name already names a
 *	command there. A script's own procedure or another package's command
 *	is never replaced; the library's command stays reachable by its full
 *	name.
 */

#ifndef MORVANE_PACKAGE_COMMANDS_H
#define MORVANE_PACKAGE_COMMANDS_H

#include <tcl.h>

#include <cstddef>

namespace morvane {

struct PackageCommand {
    const char *name;			/* Its name in ::morvane. */
    Tcl_ObjCmdProc *proc;
    Tcl_ObjCmdProc *const *nreProcPtr;	/* Non-recursive form, or NULL. */
};

/* What a package imports into the namespace that loads it. */
enum class Import {
    Own,	/* its own commands */
    All,	/* every command of ::morvane present now */
    None,	/* nothing */
};

/*
 * Creates the commands, each with the client data given, and makes the
 * imports. TCL_ERROR, with a message, only when ::morvane::import holds
 * something other than a boolean; then nothing is created.
 */
int InstallPackageCommands(Tcl_Interp *interp, const PackageCommand *commands,
	std::size_t count, Import import, ClientData clientData);

template <std::size_t N>
inline int
InstallPackageCommands(Tcl_Interp *interp,
	const PackageCommand (&commands)[N], Import import = Import::Own,
	ClientData clientData = nullptr)
{
    return InstallPackageCommands(interp, commands, N, import, clientData);
}

/* ::morvane, made when it is missing (a script may have made it first). */
Tcl_Namespace *LibraryNamespace(Tcl_Interp *interp);

} // namespace morvane

#endif /* MORVANE_PACKAGE_COMMANDS_H */
