/*
 * equalCommand.cc --
 *
 *	morvane::equal <a> <b>: whether two values have the same contents, as
 *	their plain forms (morvane::plain) compare, without making those forms.
 *	A container's plain form is the list of its elements, or of its keys
 *	and values in walk order, so containers are compared entry by entry:
 *	an element that is a container again is compared by its own entries,
 *	a key or an element that is no container by its string. A value that
 *	is no container, compared with a container, is read as the list its
 *	plain form would be (a value that is no list then differs). Two hash
 *	objects, whose order is their own and not the program's, are equal
 *	when they hold the same keys with equal values, in any order.
 *
 *	Containers that hold themselves are compared as the endless values
 *	they stand for: a pair of containers met again while they are being
 *	compared is taken as equal, so that two cycles of the same contents
 *	are equal. A container is equal to itself. The comparison keeps its
 *	own stack, so nesting of any depth takes no C stack; it runs no
 *	script, so nothing changes the containers while they are walked.
 */

#include "containerInt.h"
#include "nestedContainer.h"
#include "objRef.h"

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using morvane::NestedKind;
using morvane::ObjRef;

/*
 * One side of a comparison in progress: the elements of a container as
 * its plain form lists them (keys as they stand, then values), or of a
 * value read as a list.
 */
class Side {
public:
    Side() = default;
    ~Side()
    {
	if (it_) {
	    it_->interfacePtr->freeProc(it_);
	}
    }
    Side(const Side &) = delete;
    Side &operator=(const Side &) = delete;

    /* Walks a container; false when it cannot be walked. */
    bool OpenContainer(Tcl_Obj *containerPtr, bool keyed)
    {
	holder_.Reset(containerPtr);
	Morvane_ContainerInterface *interfacePtr =
		MorvaneContainerOf(nullptr, containerPtr);
	it_ = (interfacePtr && interfacePtr->beginProc)
		? interfacePtr->beginProc(nullptr, containerPtr) : nullptr;
	keyed_ = keyed;
	return it_ != nullptr;
    }

    /* Reads a value as a list; false when it is none. */
    bool OpenList(Tcl_Obj *valuePtr)
    {
	holder_.Reset(valuePtr);
	return Tcl_ListObjGetElements(nullptr, valuePtr, &count_, &elements_)
		== TCL_OK;
    }

    /*
     * The next element (held by the side until the next call), or NULL at
     * the end. *keyPtr tells a key, which is compared as it stands.
     */
    Tcl_Obj *Next(bool *keyPtr)
    {
	*keyPtr = false;
	if (it_ == nullptr) {
	    return next_ < count_ ? elements_[next_++] : nullptr;
	}
	const Morvane_IteratorInterface *ops = it_->interfacePtr;
	if (ops->equalProc(it_, nullptr)) {
	    return nullptr;
	}
	if (keyed_ && !keyGiven_) {
	    keyGiven_ = true;
	    *keyPtr = true;
	    current_.Reset(ops->indexProc(it_));
	    return current_.Get();
	}
	keyGiven_ = false;
	current_.Reset(ops->readProc(it_));
	ops->nextProc(it_);
	return current_.Get();
    }

    Morvane_Iterator *Iterator() const { return it_; }

private:
    ObjRef holder_;			/* What is walked or read. */
    Morvane_Iterator *it_ = nullptr;	/* A container's walk, or NULL. */
    bool keyed_ = false;
    bool keyGiven_ = false;		/* Keyed: the entry's key came. */
    Tcl_Obj **elements_ = nullptr;	/* A list's elements. */
    Tcl_Size count_ = 0;
    Tcl_Size next_ = 0;
    ObjRef current_;			/* The element last given. */
};

/*
 * Two containers, or a container and a list, compared element by element;
 * or two hashes, compared key by key: the first walked, the second asked.
 */
struct Frame {
    Side first;
    Side second;
    ObjRef otherHash;		/* Hashes: the second, which is asked. */
    Morvane_ContainerInterface *otherInterface = nullptr; /* Its methods. */
    ObjRef otherValue;		/* Hashes: its value last asked for. */
};

/* What an element is for the comparison. */
struct Operand {
    Tcl_Obj *valuePtr;		/* The element. */
    ObjRef container;		/* The container it stands for, if any. */
    NestedKind kind = NestedKind::PLAIN;
};

bool
IsHash(Tcl_Obj *containerPtr)
{
    return std::strcmp(containerPtr->typePtr->name, "morvane::hash") == 0;
}

bool
SameString(Tcl_Obj *aPtr, Tcl_Obj *bPtr)
{
    if (aPtr == bPtr) {
	return true;
    }
    Tcl_Size aLength, bLength;
    const char *a = Tcl_GetStringFromObj(aPtr, &aLength);
    const char *b = Tcl_GetStringFromObj(bPtr, &bLength);
    return aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

class Comparison {
public:
    /* Whether the values are equal. */
    bool Run(Tcl_Obj *aPtr, Tcl_Obj *bPtr)
    {
	if (!Pair(aPtr, false, bPtr, false)) {
	    return false;
	}
	while (!stack_.empty()) {
	    Frame &top = *stack_.back();
	    Tcl_Obj *a, *b;
	    bool aKey, bKey;
	    if (top.otherHash.Get()) {
		if (!NextOfHashes(top, &a, &b)) {
		    return false;
		}
		aKey = bKey = false;
	    } else {
		a = top.first.Next(&aKey);
		b = top.second.Next(&bKey);
		if ((a == nullptr) != (b == nullptr)) {
		    return false;
		}
	    }
	    if (a == nullptr) {
		stack_.pop_back();
		continue;
	    }
	    if (!Pair(a, aKey, b, bKey)) {
		return false;
	    }
	}
	return true;
    }

private:
    /*
     * Compares two elements at once when neither is a container (or when
     * both are the same one, or a pair already being compared); else
     * starts comparing their entries. False when they differ.
     */
    bool Pair(Tcl_Obj *aPtr, bool aKey, Tcl_Obj *bPtr, bool bKey)
    {
	/* A key is compared by its string, and so is what it is compared
	 * with: reading a key as a list would convert a container that is
	 * also a key to a list, and lose it. */
	if (aKey || bKey) {
	    return SameString(aPtr, bPtr);
	}
	Operand a, b;
	Classify(&a, aPtr);
	Classify(&b, bPtr);
	if (!a.container.Get() && !b.container.Get()) {
	    return SameString(aPtr, bPtr);
	}
	if (a.container.Get() && b.container.Get()) {
	    void *aRecord = morvane::NestedRecordOf(a.container.Get());
	    void *bRecord = morvane::NestedRecordOf(b.container.Get());
	    if (aRecord == bRecord
		    || !assumed_.insert({aRecord, bRecord}).second) {
		return true;
	    }
	}
	auto framePtr = std::make_unique<Frame>();
	if (a.container.Get() && b.container.Get()
		&& IsHash(a.container.Get()) && IsHash(b.container.Get())) {
	    if (!SameLength(a.container.Get(), b.container.Get())
		    || !framePtr->first.OpenContainer(a.container.Get(), true)) {
		return false;
	    }
	    framePtr->otherHash.Reset(b.container.Get());
	    framePtr->otherInterface =
		    MorvaneContainerOf(nullptr, b.container.Get());
	} else if (!Open(framePtr->first, a) || !Open(framePtr->second, b)) {
	    return false;
	}
	stack_.push_back(std::move(framePtr));
	return true;
    }

    static void Classify(Operand *operandPtr, Tcl_Obj *valuePtr)
    {
	operandPtr->valuePtr = valuePtr;
	operandPtr->container.Reset(morvane::NestedContainerFor(valuePtr,
		&operandPtr->kind));
    }

    static bool Open(Side &side, const Operand &operand)
    {
	if (operand.container.Get()) {
	    return side.OpenContainer(operand.container.Get(),
		    operand.kind == NestedKind::KEYED);
	}
	return side.OpenList(operand.valuePtr);
    }

    static bool SameLength(Tcl_Obj *aPtr, Tcl_Obj *bPtr)
    {
	Tcl_Size aLength, bLength;
	return Morvane_ContainerObjLength(nullptr, aPtr, &aLength) == TCL_OK
		&& Morvane_ContainerObjLength(nullptr, bPtr, &bLength) == TCL_OK
		&& aLength == bLength;
    }

    /*
     * The next value of the walked hash and the other's value under the
     * same key; both NULL at the end. False when the other lacks the key.
     */
    static bool NextOfHashes(Frame &frame, Tcl_Obj **aPtr, Tcl_Obj **bPtr)
    {
	Morvane_Iterator *it = frame.first.Iterator();
	const Morvane_IteratorInterface *ops = it->interfacePtr;
	if (ops->equalProc(it, nullptr)) {
	    *aPtr = *bPtr = nullptr;
	    return true;
	}
	bool key;
	ObjRef keyHold(frame.first.Next(&key));
	*aPtr = frame.first.Next(&key);
	Tcl_Obj *otherPtr = frame.otherHash.Get();
	Morvane_ContainerInterface *interfacePtr = frame.otherInterface;
	int exists = 0;
	if (interfacePtr == nullptr || interfacePtr->existsProc(nullptr,
		otherPtr, keyHold.Get(), &exists) != TCL_OK || !exists) {
	    return false;
	}
	frame.otherValue.Reset(interfacePtr->getProc(nullptr, otherPtr,
		keyHold.Get()));
	*bPtr = frame.otherValue.Get();
	return *bPtr != nullptr;
    }

    std::vector<std::unique_ptr<Frame>> stack_;
    std::set<std::pair<void *, void *>> assumed_;	/* Pairs begun. */
};

} // namespace

int
Morvane_EqualObjCmd(ClientData, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "<a> <b>");
	return TCL_ERROR;
    }
    if (Morvane_NameLeadsNowhere(interp, objv[1])
	    || Morvane_NameLeadsNowhere(interp, objv[2])) {
	return TCL_ERROR;
    }
    Comparison comparison;
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(
	    comparison.Run(objv[1], objv[2])));
    return TCL_OK;
}
