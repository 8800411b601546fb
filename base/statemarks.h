#pragma once
class SnapshotArchive;

// Marks on members of saved types, read by tools/savestate (docs/SAVESTATE.md). They are clang
// annotations, which the generator's front end sees; a GCC build drops them, so they never
// change a type's layout or its code.
#if defined(__clang__)
#define ZSTATE_MARK(text) [[clang::annotate(text)]]
#else
#define ZSTATE_MARK(text)
#endif

// Fixed by the machine's construction: recorded in the constants pass only.
#define ZSTATE_WIRED ZSTATE_MARK("state:wired")
// Rebuilt after a load, or only alive while the program runs (callbacks, hooks, caches).
#define ZSTATE_NOT_SAVED ZSTATE_MARK("state:skip")
// Bytes the machine's files fix (a ROM image, a table read from a file): a checksum in the
// constants pass, never saved.
#define ZSTATE_CONSTANT ZSTATE_MARK("state:constant")
// A pointer at an element of the named array member of the same object, saved as its index.
#define ZSTATE_INDEX(array) ZSTATE_MARK("state:index:" array)
// A pointer into ROM, saved as an offset from the named `qlm::rules::RomSpan` member (or
// pointer to one) of the same object.
#define ZSTATE_ROM_OFFSET(span) ZSTATE_MARK("state:rom:" span)
// An object owned through a pointer that a machine may or may not have: a presence byte, then
// the object's own fields.
#define ZSTATE_OPTIONAL ZSTATE_MARK("state:optional")
// A byte array that holds ROM and RAM together: only the listed RAM ranges are saved, written as
// "first,count;first,count" in elements.
#define ZSTATE_RAM(ranges) ZSTATE_MARK("state:ram:" ranges)
// A value later used as an index or a shift count: a stored value outside [low, high] is refused
// by the check pass. On an array of integers every element is checked; on a vector of records at
// most `high` records are accepted (`low` is 0).
#define ZSTATE_RANGE(low, high) ZSTATE_MARK("state:range:" #low "," #high)

// Not saved, and set back to its empty value by a load (a callback that belonged to the old run,
// a cache worked out again from the state).
#define ZSTATE_RESET ZSTATE_MARK("state:reset")
// Saved as it is; while it is non-zero the machine is in a passing state that cannot be saved,
// and the save is refused as busy with the text.
#define ZSTATE_BUSY(text) ZSTATE_MARK("state:busy:" text)
// Stored by a hand-written step: "ns::function" is called as function(ar, "member", owner),
// "ar.function" as ar.function("member", owner). For the few members whose stored form is not
// the member itself (a pointer into one of several lists, a pointer into an owner's array).
#define ZSTATE_STEP(function) ZSTATE_MARK("state:step:" function)

// On a class (or class template) that adds functions and no saved field to the classes deriving
// from it: the generated visitors visit its bases in its place, so a face shared by several
// boards puts no level of its own into their saved names. Its members may only be wired or not
// saved. Written between `class` and the name.
#define ZSTATE_FACE ZSTATE_MARK("state:face")

// Inside a class whose saved members are not all public: lets the generated visitor see them.
#define ZSTATE_VISITOR(type) friend void snapshotVisit(SnapshotArchive& ar, type& o)
