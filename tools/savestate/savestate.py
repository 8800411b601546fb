#!/usr/bin/python3
"""Generates the save-state visitors of our saved types from their declarations.

Reads tools/savestate/targets.txt: each line names an output stem, a header and the types whose
`snapshotVisit` overloads go to <stem>.cpp; the rows of `schemaSizeTable` for them go to
<stem>.inc. Members are visited in declaration order under their own names; pointers and
references must carry a mark from base/statemarks.h. See docs/SAVESTATE.md.

  savestate.py [--root DIR]           regenerate every target
  savestate.py --check [--root DIR]   compare with the committed files; 1 when one is stale
  savestate.py --schm TYPE --header H [--root DIR]
                                      print TYPE's field list (path kind form count)
"""

import argparse
import os
import subprocess
import sys

import clang.cindex as ci

LIBCLANG_CANDIDATES = [
    "/usr/lib/llvm-14/lib/libclang-14.so.1",
    "/usr/lib/llvm-14/lib/libclang.so.1",
    "/usr/lib/x86_64-linux-gnu/libclang-14.so.1",
]

VECTOR_MAXIMUM = "0x10000000u"


class GeneratorError(Exception):
    pass


def configure_libclang():
    for path in LIBCLANG_CANDIDATES:
        if os.path.exists(path):
            ci.Config.set_library_file(path)
            return
    # Else whatever the bindings find on their own.


TK = ci.TypeKind
SCALARS = {
    TK.BOOL: "bool",
    TK.UCHAR: "u8",
    TK.CHAR_U: "u8",
    TK.SCHAR: "i8",
    TK.CHAR_S: "i8",
    TK.USHORT: "u16",
    TK.SHORT: "i16",
    TK.UINT: "u32",
    TK.INT: "i32",
    TK.ULONG: "u64",
    TK.LONG: "i64",
    TK.ULONGLONG: "u64",
    TK.LONGLONG: "i64",
    TK.FLOAT: "f32",
    TK.DOUBLE: "f64",
}
RANGED_KINDS = {"u8": "std::uint8_t", "i32": "std::int32_t", "u32": "std::uint32_t"}
INTEGER_KINDS = {"u8": "std::uint8_t", "i8": "std::int8_t", "u16": "std::uint16_t", "i16": "std::int16_t",
                 "i32": "std::int32_t", "u32": "std::uint32_t"}


def marks_of(cursor):
    out = []
    for c in cursor.get_children():
        if c.kind == ci.CursorKind.ANNOTATE_ATTR and c.spelling.startswith("state:"):
            out.append(c.spelling[len("state:"):])
    return out


def face_of(decl):
    """The declaration to read a face from (the template of a specialization), or None when decl
    is no face. A specialization the code only uses lists none of its members, its template does."""
    if "face" not in marks_of(decl):
        return None
    template = ci.conf.lib.clang_getSpecializedCursorTemplate(decl)
    if template is not None and not template.kind.is_invalid():
        return template
    return decl


def scalar_kind(t):
    t = t.get_canonical()
    if t.kind == TK.ENUM:
        return scalar_kind(t.get_declaration().enum_type)
    k = SCALARS.get(t.kind)
    if k is None:
        return None
    if t.kind in (TK.LONG, TK.ULONG) and t.get_size() == 4:
        return "long" if t.kind == TK.LONG else "ulong"
    return k


def array_shape(t):
    """(element type, total count) of a fixed array, nested arrays flattened."""
    t = t.get_canonical()
    count = 1
    while t.kind == TK.CONSTANTARRAY:
        count *= t.element_count
        t = t.element_type.get_canonical()
    return t, count


def pair_kind(t):
    """The scalar kind of a std::pair of two equal scalars; None for anything else."""
    t = t.get_canonical()
    if template_name(t) != "std::pair":
        return None
    a, b = t.get_template_argument_type(0), t.get_template_argument_type(1)
    k = scalar_kind(a)
    if k is None or k != scalar_kind(b) or k in ("bool", "long", "ulong") or t.get_size() != 2 * a.get_size():
        return None
    return k


def array_length(t):
    """The element count of a fixed array or std::array member; None for anything else."""
    t = t.get_canonical()
    if t.kind == TK.CONSTANTARRAY:
        return t.element_count
    if template_name(t) == "std::array":
        return t.get_size() // t.get_template_argument_type(0).get_canonical().get_size()
    return None


def template_name(t):
    spelling = t.get_canonical().spelling
    return spelling.split("<", 1)[0] if "<" in spelling else None


def qualified_name(decl):
    parts = []
    c = decl
    while c is not None and c.kind != ci.CursorKind.TRANSLATION_UNIT:
        if c.spelling:
            parts.append(c.spelling)
        c = c.semantic_parent
    return "::".join(reversed(parts))


class Generator:
    def __init__(self, root):
        self.root = root
        self.index = ci.Index.create()
        self.parsed = {}

    def parse(self, header):
        # Most targets read the same header: parsing it once is most of a --check run's time.
        if header not in self.parsed:
            self.parsed[header] = self.parse_uncached(header)
        return self.parsed[header]

    def parse_uncached(self, header):
        path = os.path.join(self.root, header)
        args = ["-x", "c++", "-std=c++20", "-I" + self.root, "-fsyntax-only"]
        tu = self.index.parse(path, args=args)
        errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        if errors:
            raise GeneratorError("%s: %s" % (header, "; ".join(str(d) for d in errors[:3])))
        return tu

    def find_type(self, tu, name):
        want = name.split("::")

        def search(cursor, depth):
            for c in cursor.get_children():
                try:
                    kind = c.kind
                except ValueError:  # a kind newer than these bindings; never one of ours
                    continue
                if c.spelling != want[depth]:
                    continue
                if depth + 1 == len(want):
                    if kind in (ci.CursorKind.CLASS_DECL, ci.CursorKind.STRUCT_DECL) and c.is_definition():
                        return c
                elif kind in (ci.CursorKind.NAMESPACE, ci.CursorKind.CLASS_DECL, ci.CursorKind.STRUCT_DECL):
                    found = search(c, depth + 1)
                    if found is not None:
                        return found
            return None

        found = search(tu.cursor, 0)
        if found is not None:
            return found
        raise GeneratorError("type %s not found" % name)

    # One step per member: (code lines, schema entries relative to the member's group).
    def members(self, decl):
        steps = []
        errors = []
        owner = qualified_name(decl)
        fields = {}
        for c in decl.get_children():
            if c.kind == ci.CursorKind.FIELD_DECL:
                fields[c.spelling] = c
        for c in decl.get_children():
            if c.kind == ci.CursorKind.CXX_BASE_SPECIFIER:
                base = c.type.get_declaration()
                face = face_of(base)
                if face is not None:
                    try:
                        steps += self.face_members(owner, face)
                    except GeneratorError as e:
                        errors.append(str(e))
                    continue
                tag = "^" + qualified_name(base)
                steps.append(("base", tag, base))
            elif c.kind == ci.CursorKind.FIELD_DECL:
                try:
                    steps.append(self.member(owner, c, fields))
                except GeneratorError as e:
                    errors.append(str(e))
        if errors:
            raise GeneratorError("\n".join(errors))
        return steps

    # A face adds functions and no saved field: its bases stand in its place, at the level of the
    # class that derives from it, so the saved names are the ones the class had without the face.
    def face_members(self, owner, face):
        steps = []
        for c in face.get_children():
            if c.kind == ci.CursorKind.CXX_BASE_SPECIFIER:
                base = c.type.get_declaration()
                inner = face_of(base)
                if inner is not None:
                    steps += self.face_members(owner, inner)
                else:
                    steps.append(("base", "^" + qualified_name(base), base))
            elif c.kind == ci.CursorKind.FIELD_DECL:
                marks = marks_of(c)
                where = "%s::%s (face %s)" % (owner, c.spelling, face.spelling)
                if marks == ["wired"]:
                    steps.append(("wired", c.spelling, c.type.get_canonical().kind == TK.CONSTANTARRAY))
                elif marks in (["skip"], ["reset"]):
                    steps.append((marks[0], c.spelling))
                else:
                    raise GeneratorError("%s: a face holds no saved field" % where)
        return steps

    def member(self, owner, c, fields):
        name = c.spelling
        where = "%s::%s" % (owner, name)
        marks = marks_of(c)
        t = c.type.get_canonical()
        is_pointer = t.kind in (TK.POINTER, TK.LVALUEREFERENCE, TK.RVALUEREFERENCE)
        elem, count = array_shape(t)
        tmpl = template_name(t)
        mark = marks[0] if marks else None
        if len(marks) > 1:
            raise GeneratorError("%s carries more than one state mark" % where)
        if mark == "skip":
            return ("skip", name)
        if mark == "reset":
            return ("reset", name)
        if mark and mark.startswith("step:"):
            return ("step", name, mark[len("step:"):])
        if mark and mark.startswith("busy:"):
            k = scalar_kind(t)
            if k is None or t.kind == TK.CONSTANTARRAY:
                raise GeneratorError("%s: a busy mark needs a scalar member" % where)
            return ("busy", name, mark[len("busy:"):])
        if mark == "wired":
            return ("wired", name, t.kind == TK.CONSTANTARRAY)
        if mark == "constant":
            return ("constant", name)
        if mark == "optional":
            if not (is_pointer or tmpl == "std::unique_ptr"):
                raise GeneratorError("%s is marked optional but holds no pointer" % where)
            return ("optional", name)
        if mark and mark.startswith("index:"):
            array = mark[len("index:"):]
            target = fields.get(array)
            length = array_length(target.type) if target is not None else None
            if tmpl == "std::array" and t.get_template_argument_type(0).get_canonical().kind == TK.POINTER:
                if length is None:
                    raise GeneratorError("%s: index mark needs an array member '%s'" % (where, array))
                pointers = t.get_size() // t.get_template_argument_type(0).get_canonical().get_size()
                return ("indices", name, array, length, pointers)
            if not is_pointer or length is None:
                raise GeneratorError("%s: index mark needs a pointer and an array member '%s'" % (where, array))
            return ("index", name, array, length)
        if mark and mark.startswith("rom:"):
            span = mark[len("rom:"):]
            target = fields.get(span)
            if not is_pointer or target is None:
                raise GeneratorError("%s: ROM offset mark needs a pointer and a span member '%s'" % (where, span))
            via_pointer = target.type.get_canonical().kind == TK.POINTER
            return ("rom", name, span, via_pointer)
        if mark and mark.startswith("ram:"):
            ranges = []
            for part in mark[len("ram:"):].split(";"):
                first, n = (int(v, 0) for v in part.split(","))
                ranges.append((first, n))
            if template_name(t) == "std::vector":
                k = scalar_kind(t.get_template_argument_type(0))
                if k not in ("u8", "i8"):
                    raise GeneratorError("%s: RAM ranges need an array of bytes" % where)
                for first, n in ranges:
                    if first < 0 or n <= 0:
                        raise GeneratorError("%s: RAM range %d,%d lies outside the member" % (where, first, n))
                return ("ramvector", name, k, ranges)
            if template_name(t) == "std::array":
                elem = t.get_template_argument_type(0)
                count = t.get_size() // elem.get_canonical().get_size()
            k = scalar_kind(elem)
            if k not in ("u8", "i8") or (t.kind != TK.CONSTANTARRAY and template_name(t) != "std::array"):
                raise GeneratorError("%s: RAM ranges need an array of bytes" % where)
            for first, n in ranges:
                if first < 0 or n <= 0 or first + n > count:
                    raise GeneratorError("%s: RAM range %d,%d lies outside the member" % (where, first, n))
            return ("ram", name, k, ranges)
        if is_pointer:
            raise GeneratorError(
                "%s is a pointer or reference without a mark (wired, index, ROM offset or optional)" % where)
        if tmpl == "std::function":
            raise GeneratorError("%s is a std::function without a mark (not saved)" % where)
        if mark and mark.startswith("range:"):
            low, high = (v.strip() for v in mark[len("range:"):].split(",", 1))
            if tmpl == "std::vector":
                arg = t.get_template_argument_type(0)
                if arg.get_canonical().kind != TK.RECORD or low != "0":
                    raise GeneratorError("%s: a range mark on a vector needs records and a low of 0" % where)
                return ("recordvector", name, arg.get_canonical().get_declaration(), high)
            if tmpl == "std::pair":
                k = pair_kind(t)
                if k not in INTEGER_KINDS:
                    raise GeneratorError("%s: a range mark needs integer members" % where)
                return ("rangedarray", name, k, low, high, 2, True)
            if tmpl == "std::array":
                arg = t.get_template_argument_type(0)
                k = scalar_kind(arg) or pair_kind(arg)
                n_elems = t.get_size() // arg.get_canonical().get_size() * (2 if pair_kind(arg) else 1)
                if k not in INTEGER_KINDS:
                    raise GeneratorError("%s: a range mark needs integer members" % where)
                return ("rangedarray", name, k, low, high, n_elems, True)
            k = scalar_kind(elem)
            if t.kind == TK.CONSTANTARRAY or k not in RANGED_KINDS:
                if k not in INTEGER_KINDS:
                    raise GeneratorError("%s: a range mark needs integer members" % where)
                return ("rangedarray", name, k, low, high, count, t.kind == TK.CONSTANTARRAY)
            return ("ranged", name, k, low, high)
        if mark is not None:
            raise GeneratorError("%s carries an unknown mark '%s'" % (where, mark))
        if tmpl == "std::pair" and pair_kind(t):
            return ("flat", name, pair_kind(t), 2)
        nested = t.get_template_argument_type(0) if tmpl == "std::array" else None
        if nested is not None and template_name(nested) == "std::array":
            inner = nested.get_template_argument_type(0)
            k = scalar_kind(inner)
            if k is not None and k not in ("bool", "long", "ulong"):
                return ("flat", name, k, t.get_size() // inner.get_canonical().get_size())
        if tmpl == "std::array" and pair_kind(t.get_template_argument_type(0)):
            arg = t.get_template_argument_type(0)
            return ("flat", name, pair_kind(arg), 2 * (t.get_size() // arg.get_canonical().get_size()))
        if tmpl == "std::array":
            arg = t.get_template_argument_type(0)
            k = scalar_kind(arg)
            n_elems = t.get_size() // arg.get_canonical().get_size()
            if k is None and arg.get_canonical().kind == TK.RECORD and template_name(arg) is None:
                return ("records", name, arg.get_canonical().get_declaration(), n_elems)
            if k is None or k in ("long", "ulong"):
                raise GeneratorError("%s: a std::array of %s has no generated form" % (where, arg.spelling))
            return ("field", name, k, t.get_size() // arg.get_canonical().get_size(), True)
        if tmpl == "std::vector":
            arg = t.get_template_argument_type(0)
            if arg.get_canonical().kind == TK.RECORD and template_name(arg) is None:
                return ("recordvector", name, arg.get_canonical().get_declaration(), VECTOR_MAXIMUM)
            k = scalar_kind(arg)
            if k is None or k == "bool":
                raise GeneratorError("%s: a vector of %s has no generated form" % (where, arg.spelling))
            return ("vector", name, k)
        k = scalar_kind(elem)
        if k is not None:
            if k in ("long", "ulong"):
                return ("longfield", name, "i64" if k == "long" else "u64", count)
            if t.kind == TK.ULONG and template_name(c.type) is None and c.type.spelling in ("size_t", "std::size_t"):
                return ("sizet", name)
            return ("field", name, k, count, False)
        if elem.kind == TK.RECORD:
            if tmpl is not None:
                raise GeneratorError("%s: %s has no generated form; mark it" % (where, t.spelling))
            decl = elem.get_declaration()
            if t.kind == TK.CONSTANTARRAY:
                if t.element_type.get_canonical().kind == TK.CONSTANTARRAY:
                    # Flattened: element [i][j] of an N x M array is entry i * M + j.
                    return ("flatrecords", name, decl, count)
                return ("records", name, decl, count)
            return ("record", name, decl)
        raise GeneratorError("%s: %s has no generated form; mark it" % (where, t.spelling))

    # ---- code ----
    def visitor(self, decl):
        name = qualified_name(decl)
        lines = ["void snapshotVisit(SnapshotArchive& ar, %s& o)" % name, "{"]
        for s in self.members(decl):
            lines += ["    " + l for l in self.code(s)]
        if len(lines) == 2:
            # Nothing of the type is saved; its group is still written where it is a base.
            lines += ["    (void)ar;", "    (void)o;"]
        lines.append("}")
        return lines

    def code(self, s):
        kind = s[0]
        if kind == "base":
            return ['ar.pushName("%s");' % s[1], "snapshotVisit(ar, static_cast<%s&>(o));" % qualified_name(s[2]),
                    "ar.popName();"]
        n = s[1]
        if kind == "skip":
            return []
        if kind == "reset":
            return ["if (ar.mode == SnapshotArchive::Load && !ar.failed)", "    o.%s = {};" % n]
        if kind == "step":
            if s[2].startswith("ar."):
                return ['%s("%s", o);' % (s[2], n)]
            return ['%s(ar, "%s", o);' % (s[2], n)]
        if kind == "busy":
            return ['ar.field("%s", o.%s);' % (n, n),
                    "if (ar.mode == SnapshotArchive::Save && o.%s && !ar.failed)" % n,
                    '    ar.failBusy("%s");' % s[2]]
        if kind == "indices":
            return ['ar.pushName("%s");' % n, "for (std::uint32_t i = 0; i < %du; ++i) {" % s[4],
                    "    ar.pushIndex(i);", '    ar.pointerIntoArray("v", o.%s[i], std::data(o.%s), %du);' % (n, s[2], s[3]),
                    "    ar.popName();", "}", "ar.popName();"]
        if kind == "ramvector":
            return ['savestate_detail::ramRanges(ar, "%s", o.%s, {%s});' %
                    (n, n, ", ".join("{%du, %du}" % r for r in s[3]))]
        if kind == "rangedarray":
            return ['savestate_detail::rangedArray(ar, "%s", o.%s, %s, %s);' % (n, n, s[3], s[4])]
        if kind == "flat":
            return ['savestate_detail::flatField(ar, "%s", o.%s);' % (n, n)]
        if kind == "recordvector":
            return ['ar.recordVector("%s", o.%s, %s);' % (n, n, s[3])]
        if kind == "flatrecords":
            return ['ar.pushName("%s");' % n, "for (std::uint32_t i = 0; i < %du; ++i) {" % s[3],
                    "    ar.pushIndex(i);", "    ar.visit(savestate_detail::flatElement(o.%s, i));" % n,
                    "    ar.popName();", "}", "ar.popName();"]
        if kind == "wired":
            value = ("reinterpret_cast<std::uintptr_t>(&o.%s)" % n) if s[2] else \
                "savestate_detail::wiredValue(o.%s)" % n
            return ["if (ar.mode == SnapshotArchive::Constants)",
                    '    ar.wired("%s", "wired", %s);' % (n, value)]
        if kind == "constant":
            return ['savestate_detail::constant(ar, "%s", o.%s);' % (n, n)]
        if kind == "optional":
            return ['ar.objectPresence("%s", o.%s);' % (n, n)]
        if kind == "index":
            return ['ar.pointerIntoArray("%s", o.%s, o.%s, %du);' % (n, n, s[2], s[3])]
        if kind == "rom":
            return ['ar.romOffset("%s", o.%s, %so.%s);' % (n, n, "" if s[3] else "&", s[2])]
        if kind == "ram":
            return ['ar.field("%s@%d", &o.%s[%d], %du);' % (n, first, n, first, cnt) for first, cnt in s[3]]
        if kind == "ranged":
            return ['savestate_detail::ranged<%s>(ar, "%s", o.%s, %s, %s);' % (RANGED_KINDS[s[2]], n, n, s[3], s[4])]
        if kind == "vector":
            return ['ar.vector("%s", o.%s, %s);' % (n, n, VECTOR_MAXIMUM)]
        if kind == "longfield":
            return ['ar.rangeChecked("%s", o.%s);' % (n, n)]
        if kind == "sizet":
            return ["{", "    std::uint64_t wide = o.%s;" % n, '    ar.field("%s", wide);' % n,
                    "    if (ar.mode == SnapshotArchive::Load && !ar.failed)",
                    "        o.%s = static_cast<std::size_t>(wide);" % n, "}"]
        if kind == "field":
            if s[4]:
                return ['ar.field("%s", o.%s.data(), %du);' % (n, n, s[3])]
            return ['ar.field("%s", o.%s);' % (n, n)]
        if kind == "record":
            return ['ar.pushName("%s");' % n, "ar.visit(o.%s);" % n, "ar.popName();"]
        if kind == "records":
            return ['ar.pushName("%s");' % n, "for (std::uint32_t i = 0; i < %du; ++i) {" % s[3],
                    "    ar.pushIndex(i);", "    ar.visit(o.%s[i]);" % n, "    ar.popName();", "}",
                    "ar.popName();"]
        raise AssertionError(kind)

    # ---- field list, as the describe pass lists it ----
    def schema(self, decl, prefix=""):
        out = []
        join = lambda p, n: (p + "." + n) if p else n
        for s in self.members(decl):
            kind = s[0]
            if kind == "base":
                out += self.schema(s[2], join(prefix, s[1]))
                continue
            n = s[1]
            p = join(prefix, n)
            if kind in ("skip", "wired", "constant", "reset"):
                continue
            if kind == "step":
                # Written by hand: --schm cannot list what a special step stores.
                out.append((p, "step", 0, 0))
                continue
            if kind == "busy":
                out.append((p, scalar_kind([c for c in decl.get_children() if c.spelling == n][0].type), 0, 1))
                continue
            if kind == "indices":
                out += [("%s[%d].v" % (p, i), "i32", 2, 1) for i in range(s[4])]
                continue
            if kind == "ramvector":
                out += [(p + "@%d" % first, s[2], 0, cnt) for first, cnt in s[3]]
                continue
            if kind == "rangedarray":
                out.append((p, s[2], 0, s[5]))
                continue
            if kind == "flat":
                out.append((p, s[2], 0, s[3]))
                continue
            if kind == "recordvector":
                out.append((p, "group", 1, 0))
                out += self.schema(s[2], p + "[]")
                continue
            if kind == "flatrecords":
                for i in range(s[3]):
                    out += self.schema(s[2], "%s[%d]" % (p, i))
                continue
            if kind == "optional":
                out.append((p, "u8", 4, 1))
                target = None
                for c in decl.get_children():
                    if c.kind == ci.CursorKind.FIELD_DECL and c.spelling == n:
                        target = c.type.get_canonical()
                pointee = target.get_pointee() if target.kind == TK.POINTER else target.get_template_argument_type(0)
                out += self.schema(pointee.get_canonical().get_declaration(), p)
            elif kind == "index":
                out.append((p, "i32", 2, 1))
            elif kind == "rom":
                out.append((p, "i64", 0, 1))
            elif kind == "ram":
                out += [(p + "@%d" % first, s[2], 0, cnt) for first, cnt in s[3]]
            elif kind == "ranged":
                out.append((p, s[2], 0, 1))
            elif kind == "vector":
                out.append((p, s[2], 1, 0))
            elif kind == "longfield":
                out.append((p, s[2], 0, 1))
            elif kind == "sizet":
                out.append((p, "u64", 0, 1))
            elif kind == "field":
                out.append((p, s[2], 0, s[3]))
            elif kind == "record":
                out += self.schema(s[2], p)
            elif kind == "records":
                for i in range(s[3]):
                    out += self.schema(s[2], "%s[%d]" % (p, i))
        return out

    def generate(self, stem, header, types, includes):
        tu = self.parse(header)
        decls = [self.find_type(tu, t) for t in types]
        base = os.path.basename(stem)
        hdr = ["// Generated by tools/savestate/savestate.py from %s: do not edit." % header, "#pragma once",
               '#include "%s"' % header, '#include "base/snapshot/snapshotarchive.h"', ""]
        cpp = [
            "// Generated by tools/savestate/savestate.py from %s: do not edit." % header,
            '#include "%s.h"' % stem,
        ] + ['#include "%s"' % i for i in includes] + [
            '#include "base/snapshot/savestategen.h"',
            "",
        ]
        inc = ["// Generated by tools/savestate/savestate.py from %s: do not edit." % header]
        errors = []
        for d in decls:
            name = qualified_name(d)
            hdr.append("void snapshotVisit(SnapshotArchive& ar, %s& o);" % name)
            try:
                cpp += self.visitor(d) + [""]
            except GeneratorError as e:
                errors.append(str(e))
            inc.append('SchemaSizeRow{"%s", sizeof(%s), sizeof(%s), %d},' % (name, name, name, d.type.get_size()))
        if errors:
            raise GeneratorError("\n".join(errors))
        return {stem + ".h": self.formatted("\n".join(hdr) + "\n", stem + ".h"),
                stem + ".cpp": self.formatted("\n".join(cpp).rstrip() + "\n", stem + ".cpp"),
                stem + ".inc": self.formatted("\n".join(inc) + "\n", stem + ".cpp")}

    def formatted(self, text, name):
        # In the tree's own format, so that the committed output passes the format check as is.
        r = subprocess.run(["clang-format", "--assume-filename=" + os.path.join(self.root, name)], input=text,
                           capture_output=True, text=True, cwd=self.root)
        if r.returncode != 0:
            raise GeneratorError("clang-format failed: " + r.stderr.strip())
        return r.stdout


def read_targets(root):
    targets = []
    with open(os.path.join(root, "tools/savestate/targets.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].split()
            if line:
                types = [t for t in line[2:] if not t.startswith("+")]
                includes = [t[1:] for t in line[2:] if t.startswith("+")]
                targets.append((line[0], line[1], types, includes))
    return targets


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--schm")
    ap.add_argument("--header")
    ap.add_argument("--targets", help="a targets file other than tools/savestate/targets.txt")
    a = ap.parse_args()
    configure_libclang()
    gen = Generator(a.root)
    try:
        if a.schm:
            tu = gen.parse(a.header)
            for path, kind, form, count in gen.schema(gen.find_type(tu, a.schm)):
                print("%s %s %d %d" % (path, kind, form, count))
            return 0
        stale = []
        for stem, header, types, includes in read_targets(a.root):
            for rel, text in gen.generate(stem, header, types, includes).items():
                path = os.path.join(a.root, rel)
                if a.check:
                    old = open(path).read() if os.path.exists(path) else None
                    if old != text:
                        stale.append(rel)
                else:
                    with open(path + ".tmp", "w") as f:
                        f.write(text)
                    os.replace(path + ".tmp", path)
        if stale:
            print("savestate: stale generated files: %s (run tools/savestate/savestate.py)" % ", ".join(stale),
                  file=sys.stderr)
            return 1
        return 0
    except GeneratorError as e:
        print("savestate: error: %s" % e, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
