/*
 * collect_test.cc --
 *
 *	The cycle collector as an extension sees it: a type of the
 *	extension's own (a plain Tcl_ObjType, not one of the library's)
 *	takes part through "morvane::collect", and its cycles are freed,
 *	also through Tcl lists; what C code holds is never touched.
 */

#include "core_fixture.h"

#include <cstring>

namespace {

/* A cell holds one value (or none); its values hold it with one count. */
struct Cell {
    Morvane_OpaqueObject opaque;
    int refCount;
    Tcl_Obj *held;
};

int cellsAlive = 0;

void FreeCellRep(Tcl_Obj *objPtr);
void DupCellRep(Tcl_Obj *, Tcl_Obj *) {}
void UpdateStringOfCell(Tcl_Obj *objPtr)
{
    static const char name[] = "<test::cell 0x00000000>";
    objPtr->bytes = static_cast<char *>(Tcl_Alloc(sizeof(name)));
    std::memcpy(objPtr->bytes, name, sizeof(name));
    objPtr->length = sizeof(name) - 1;
}
int SetCellFromAny(Tcl_Interp *, Tcl_Obj *) { return TCL_ERROR; }

/* On the heap: a type of another extension lies outside the library's
 * image, which the tests are linked into. */
const Tcl_ObjType *const cellTypePtr = new Tcl_ObjType{
	const_cast<char *>("test::cell"), FreeCellRep, DupCellRep,
	UpdateStringOfCell, SetCellFromAny, TCL_OBJTYPE_V0};

Cell *
CellOf(Tcl_Obj *objPtr)
{
    return static_cast<Cell *>(objPtr->internalRep.twoPtrValue.ptr1);
}

void
ReleaseCell(Cell *cellPtr)
{
    if (--cellPtr->refCount > 0) {
	return;
    }
    Morvane_FreeOpaqueObject(&cellPtr->opaque);
    if (cellPtr->held) {
	Tcl_DecrRefCount(cellPtr->held);
    }
    delete cellPtr;
    cellsAlive--;
}

void
FreeCellRep(Tcl_Obj *objPtr)
{
    ReleaseCell(CellOf(objPtr));
    objPtr->typePtr = nullptr;
}

/* A new cell value (reference count 0), holding nothing yet. */
Tcl_Obj *
NewCell()
{
    Cell *cellPtr = new Cell{{nullptr, nullptr}, 1, nullptr};
    cellsAlive++;
    Morvane_InitOpaqueObject(&cellPtr->opaque, cellTypePtr);
    Tcl_Obj *objPtr = Tcl_NewObj();
    Tcl_InvalidateStringRep(objPtr);
    objPtr->internalRep.twoPtrValue.ptr1 = cellPtr;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = cellTypePtr;
    return objPtr;
}

void
Hold(Tcl_Obj *cellObj, Tcl_Obj *valuePtr)
{
    Tcl_IncrRefCount(valuePtr);
    CellOf(cellObj)->held = valuePtr;
}

/* The collect interface of cells. */
Tcl_Size
CellHolders(Morvane_OpaqueObject *opaque)
{
    return reinterpret_cast<Cell *>(opaque)->refCount;
}
void
CellHeld(Morvane_OpaqueObject *opaque, Morvane_HeldObjProc *visitProc,
	void *clientData)
{
    Cell *cellPtr = reinterpret_cast<Cell *>(opaque);
    if (cellPtr->held) {
	visitProc(cellPtr->held, clientData);
    }
}
void
CellClear(Morvane_OpaqueObject *opaque)
{
    Cell *cellPtr = reinterpret_cast<Cell *>(opaque);
    Tcl_Obj *heldPtr = cellPtr->held;
    cellPtr->held = nullptr;
    if (heldPtr) {
	Tcl_DecrRefCount(heldPtr);
    }
}
void
CellHold(Morvane_OpaqueObject *opaque)
{
    reinterpret_cast<Cell *>(opaque)->refCount++;
}
void
CellRelease(Morvane_OpaqueObject *opaque)
{
    ReleaseCell(reinterpret_cast<Cell *>(opaque));
}

Morvane_CollectInterface cellCollect = {CellHolders, CellHeld, CellClear,
	CellHold, CellRelease};

class CollectTest : public InterpTest {
protected:
    void SetUp() override
    {
	InterpTest::SetUp();
	static bool once = false;
	if (!once) {
	    once = true;
	    Morvane_ObjTypeSetInterface(cellTypePtr, "morvane::collect",
		    &cellCollect);
	}
	Eval("morvane::collect");
	cellsAlive = 0;
    }
};

TEST_F(CollectTest, ACellHoldingItselfIsFreed)
{
    Tcl_Obj *cell = NewCell();
    Hold(cell, cell);
    EXPECT_EQ(Eval("morvane::collect"), "1");
    EXPECT_EQ(cellsAlive, 0);
}

TEST_F(CollectTest, CellsHoldingEachOtherThroughAListAreFreed)
{
    Tcl_Obj *a = NewCell();
    Tcl_Obj *b = NewCell();
    Tcl_Obj *list = Tcl_NewListObj(1, &b);
    Hold(a, list);
    Hold(b, a);
    EXPECT_EQ(Eval("morvane::collect"), "2");
    EXPECT_EQ(cellsAlive, 0);
}

TEST_F(CollectTest, WhatCHoldsStaysWithWhatItLeadsTo)
{
    Tcl_Obj *a = NewCell();
    Tcl_Obj *b = NewCell();
    Hold(a, b);
    Hold(b, a);
    {
	ObjRef held(b);
	EXPECT_EQ(Eval("morvane::collect"), "0");
	EXPECT_EQ(cellsAlive, 2);
	EXPECT_EQ(CellOf(CellOf(b)->held)->held, b);
    }
    EXPECT_EQ(Eval("morvane::collect"), "2");
    EXPECT_EQ(cellsAlive, 0);
}

TEST_F(CollectTest, ACellHeldOutsideByAListIsReachable)
{
    Tcl_Obj *a = NewCell();
    Hold(a, a);
    ObjRef outside(Tcl_NewListObj(1, &a));
    EXPECT_EQ(Eval("morvane::collect"), "0");
    EXPECT_EQ(cellsAlive, 1);
    Tcl_Obj *empty = Tcl_NewObj();
    Tcl_ListObjReplace(nullptr, outside, 0, 1, 1, &empty);
    EXPECT_EQ(Eval("morvane::collect"), "1");
    EXPECT_EQ(cellsAlive, 0);
}

} // namespace
