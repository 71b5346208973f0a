/*
 * objRef.h --
 *
 *	A holder for one reference to a Tcl value, so that early returns
 *	cannot leak it. Shared by the container, vector and sequence packages.
 */

#ifndef MORVANE_OBJREF_H
#define MORVANE_OBJREF_H

#include <tcl.h>

namespace morvane {

class ObjRef {
public:
    ObjRef() = default;
    explicit ObjRef(Tcl_Obj *objPtr) : objPtr_(objPtr) {
	if (objPtr_) {
	    Tcl_IncrRefCount(objPtr_);
	}
    }
    ~ObjRef() { Reset(nullptr); }
    ObjRef(const ObjRef &) = delete;
    ObjRef &operator=(const ObjRef &) = delete;
    /* Moving passes the reference on (so holders can live in containers). */
    ObjRef(ObjRef &&other) noexcept : objPtr_(other.objPtr_) {
	other.objPtr_ = nullptr;
    }

    /* Takes a reference to the new value before dropping the old one. */
    void Reset(Tcl_Obj *objPtr) {
	if (objPtr) {
	    Tcl_IncrRefCount(objPtr);
	}
	if (objPtr_) {
	    Tcl_DecrRefCount(objPtr_);
	}
	objPtr_ = objPtr;
    }
    Tcl_Obj *Get() const { return objPtr_; }

private:
    Tcl_Obj *objPtr_ = nullptr;
};

} // namespace morvane

#endif /* MORVANE_OBJREF_H */
