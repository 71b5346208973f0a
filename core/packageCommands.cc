/*
 * packageCommands.cc --
 *
 *	Creating the packages' commands in ::morvane and importing them
 *	without ever replacing a command that is already there.
 */

#include "core/packageCommands.h"
#include "coreInt.h"

#include "core/tclPrivate.h"

#include <cstring>
#include <string>

namespace morvane {

namespace {

const char kLibraryNamespace[] = "::morvane";

/*
 * Commands that are reached by their full names only: the wildcard import
 * of the vector package passes over them too. Their short names are too
 * common to take in a program's namespace; lmap's would hide Tcl's own
 * lmap there, whose words mean other things.
 */
const char *const kNeverImported[] = {"keep", "release", "lmap", "name",
    "collect", nullptr};

bool
NeverImported(const char *name)
{
    for (const char *const *p = kNeverImported; *p; p++) {
	if (std::strcmp(name, *p) == 0) {
	    return true;
	}
    }
    return false;
}

/*
 * Whether the program wants imports: ::morvane::import, when it exists, is
 * a boolean. -1 with a message when it is something else.
 */
int
ImportsWanted(Tcl_Interp *interp)
{
    Tcl_Obj *valuePtr = Tcl_GetVar2Ex(interp, "::morvane::import", nullptr,
	    TCL_GLOBAL_ONLY);
    if (valuePtr == nullptr) {
	return 1;
    }
    int wanted;
    if (Tcl_GetBooleanFromObj(interp, valuePtr, &wanted) != TCL_OK) {
	Tcl_AppendResult(interp, " (in ::morvane::import)", (char *) nullptr);
	return -1;
    }
    return wanted;
}

/*
 * Imports ::morvane::<name> into the current namespace unless a command of
 * that name is there already (also one imported before).
 */
void
ImportOne(Tcl_Interp *interp, const char *name)
{
    Tcl_Namespace *targetPtr = Tcl_GetCurrentNamespace(interp);
    if (NeverImported(name)
	    || Tcl_FindCommand(interp, name, targetPtr, TCL_NAMESPACE_ONLY)) {
	return;
    }
    std::string pattern = std::string(kLibraryNamespace) + "::" + name;
    Tcl_Obj *savedPtr = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(savedPtr);
    if (Tcl_Import(interp, targetPtr, pattern.c_str(), 0) != TCL_OK) {
	/* ::morvane itself, or a loop through other imports: no import. */
	Tcl_SetObjResult(interp, savedPtr);
    }
    Tcl_DecrRefCount(savedPtr);
}

/* Imports every command of ::morvane, in the order of its table. */
void
ImportAll(Tcl_Interp *interp, Tcl_Namespace *libraryPtr)
{
    Tcl_HashTable *tablePtr = &reinterpret_cast<Namespace *>(libraryPtr)
	    ->cmdTable;
    Tcl_Obj *namesPtr = Tcl_NewListObj(0, nullptr);
    Tcl_IncrRefCount(namesPtr);
    Tcl_HashSearch search;
    for (Tcl_HashEntry *entryPtr = Tcl_FirstHashEntry(tablePtr, &search);
	    entryPtr; entryPtr = Tcl_NextHashEntry(&search)) {
	Tcl_ListObjAppendElement(nullptr, namesPtr, Tcl_NewStringObj(
		static_cast<const char *>(Tcl_GetHashKey(tablePtr, entryPtr)),
		-1));
    }
    /* The table is walked first: an import may change it (loops). */
    Tcl_Size count;
    Tcl_Obj **names;
    Tcl_ListObjGetElements(nullptr, namesPtr, &count, &names);
    for (int i = 0; i < count; i++) {
	ImportOne(interp, Tcl_GetString(names[i]));
    }
    Tcl_DecrRefCount(namesPtr);
}

} // namespace

Tcl_Namespace *
LibraryNamespace(Tcl_Interp *interp)
{
    Tcl_Namespace *nsPtr = Tcl_FindNamespace(interp, kLibraryNamespace,
	    nullptr, TCL_GLOBAL_ONLY);
    if (nsPtr == nullptr) {
	nsPtr = Tcl_CreateNamespace(interp, kLibraryNamespace, nullptr,
		nullptr);
    }
    return nsPtr;
}

int
InstallPackageCommands(Tcl_Interp *interp, const PackageCommand *commands,
	std::size_t count, Import import, ClientData clientData)
{
    int wanted = ImportsWanted(interp);
    if (wanted < 0) {
	return TCL_ERROR;
    }
    Tcl_Namespace *libraryPtr = LibraryNamespace(interp);
    if (libraryPtr == nullptr) {
	return TCL_ERROR;
    }
    for (std::size_t i = 0; i < count; i++) {
	std::string name = std::string(kLibraryNamespace) + "::"
		+ commands[i].name;
	if (commands[i].nreProcPtr) {
	    Tcl_NRCreateCommand(interp, name.c_str(), commands[i].proc,
		    *commands[i].nreProcPtr, clientData, nullptr);
	} else {
	    Tcl_CreateObjCommand(interp, name.c_str(), commands[i].proc,
		    clientData, nullptr);
	}
    }
    /* Each runs in its interpreter's name domain. */
    Morvane_ConfineCommands(interp);
    if (!wanted) {
	return TCL_OK;
    }
    switch (import) {
    case Import::Own:
	for (std::size_t i = 0; i < count; i++) {
	    ImportOne(interp, commands[i].name);
	}
	break;
    case Import::All:
	ImportAll(interp, libraryPtr);
	break;
    case Import::None:
	break;
    }
    return TCL_OK;
}

} // namespace morvane
