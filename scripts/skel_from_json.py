#!/usr/bin/env python3
"""Writes a skeleton JSON file (format 4.x) as a binary skeleton file (.skel,
format 4.2), so that every JSON fixture of ours can have a binary twin that
must load to the same skeleton data.

    scripts/skel_from_json.py INPUT.json OUTPUT.skel [--no-nonessential]

The layout is the binary format's as we know it: big-endian floats, varints
lowest group first, a string table for names referred to by index, and the
sections in their fixed order (bones, slots, the four constraint kinds,
skins, events, animations). Values the JSON leaves out take the JSON
defaults before they are written, so the binary always holds them
explicitly where the layout has no "absent" form. Inputs the binary layout
cannot hold (3.x files, point attachments, a mesh whose triangle count does
not follow from its hull) stop the writer with a message naming them.
"""
import base64
import json
import struct
import sys

BLEND = {"normal": 0, "additive": 1, "multiply": 2, "screen": 3}
INHERIT = {"normal": 0, "onlyTranslation": 1, "noRotationOrReflection": 2, "noScale": 3,
           "noScaleOrReflection": 4}
ATTACHMENT_TYPE = {"region": 0, "boundingbox": 1, "mesh": 2, "linkedmesh": 3, "path": 4, "point": 5,
                   "clipping": 6}
SPACING = {"length": 0, "fixed": 1, "percent": 2, "proportional": 3}
ROTATE = {"tangent": 0, "chain": 1, "chainScale": 2}
SEQUENCE_MODE = {"hold": 0, "once": 1, "loop": 2, "pingpong": 3, "onceReverse": 4, "loopReverse": 5,
                 "pingpongReverse": 6}
# Bone timelines: (type, value keys with their defaults)
BONE_TIMELINES = {
    "rotate": (0, [("value", 0)]), "translate": (1, [("x", 0), ("y", 0)]),
    "translatex": (2, [("value", 0)]), "translatey": (3, [("value", 0)]),
    "scale": (4, [("x", 1), ("y", 1)]), "scalex": (5, [("value", 1)]), "scaley": (6, [("value", 1)]),
    "shear": (7, [("x", 0), ("y", 0)]), "shearx": (8, [("value", 0)]), "sheary": (9, [("value", 0)]),
}
PHYSICS_TIMELINES = {"inertia": 0, "strength": 1, "damping": 2, "mass": 4, "wind": 5, "gravity": 6, "mix": 7}
PHYSICS_GLOBALS = ["inertiaGlobal", "strengthGlobal", "dampingGlobal", "massGlobal", "windGlobal",
                   "gravityGlobal", "mixGlobal"]


class SkelError(Exception):
    pass


def colour_bytes(text, default):
    """Hex RRGGBB[AA] as bytes; a missing alpha pair reads as FF."""
    text = text or default
    if len(text) == 6:
        text += "ff"
    if len(text) != 8:
        raise SkelError(f"colour {text!r} is not RRGGBB or RRGGBBAA")
    return bytes.fromhex(text)


class Writer:
    def __init__(self):
        self.out = bytearray()
        self.strings = []
        self.string_index = {}

    def u8(self, v):
        self.out.append(v & 0xFF)

    def boolean(self, v):
        self.u8(1 if v else 0)

    def i32(self, v):
        self.out += struct.pack(">i", v)

    def f32(self, v):
        self.out += struct.pack(">f", float(v))

    def varint(self, v):
        if v < 0:
            raise SkelError(f"varint {v} is negative")
        while True:
            byte = v & 0x7F
            v >>= 7
            if v:
                self.u8(byte | 0x80)
            else:
                self.u8(byte)
                return

    def svarint(self, v):
        self.varint((v << 1) ^ (v >> 63) if v < 0 else v << 1)

    def string(self, s):
        if s is None:
            self.varint(0)
            return
        data = s.encode("utf-8")
        self.varint(len(data) + 1)
        self.out += data

    def sref(self, s):
        if s is None:
            self.varint(0)
            return
        if s not in self.string_index:
            self.string_index[s] = len(self.strings)
            self.strings.append(s)
        self.varint(self.string_index[s] + 1)

    def rgba(self, text, default="ffffffff"):
        self.out += colour_bytes(text, default)

    def rgb(self, text, default):
        self.out += colour_bytes(text, default)[:3]


class Skeleton:
    """Name-to-index maps of the loaded JSON, with errors that name the missing element."""

    def __init__(self, doc):
        self.doc = doc
        self.bones = [b["name"] for b in doc.get("bones", [])]
        self.slots = [s["name"] for s in doc.get("slots", [])]
        self.ik = [c["name"] for c in doc.get("ik", [])]
        self.transform = [c["name"] for c in doc.get("transform", [])]
        self.path = [c["name"] for c in doc.get("path", [])]
        self.physics = [c["name"] for c in doc.get("physics", [])]
        skins = doc.get("skins", [])
        if isinstance(skins, dict):
            raise SkelError("skins as an object (a 3.x file): the binary writer takes 4.x files only")
        self.default_skin = next((s for s in skins if s.get("name") == "default"), None)
        self.named_skins = [s for s in skins if s.get("name") != "default"]
        # The default skin is skin 0 whether or not the file has one.
        self.skins = ["default"] + [s["name"] for s in self.named_skins]
        self.events = list(doc.get("events", {}).keys())

    @staticmethod
    def index(names, name, what):
        try:
            return names.index(name)
        except ValueError:
            raise SkelError(f"{what} {name!r} is not defined") from None


def write_vertices(w, att, vertex_count):
    vertices = att.get("vertices", [])
    if len(vertices) == 2 * vertex_count:
        for v in vertices:
            w.f32(v)
        return
    i = 0
    for _ in range(vertex_count):
        k = int(vertices[i])
        i += 1
        w.varint(k)
        for _ in range(k):
            w.varint(int(vertices[i]))
            w.f32(vertices[i + 1])
            w.f32(vertices[i + 2])
            w.f32(vertices[i + 3])
            i += 4
    if i != len(vertices):
        raise SkelError(f"weighted vertices of {vertex_count} vertices hold {len(vertices)} numbers")


def is_weighted(att, vertex_count):
    return len(att.get("vertices", [])) != 2 * vertex_count


def write_attachment(w, sk, key, att, slot_index, nonessential):
    kind = att.get("type", "region")
    if kind not in ATTACHMENT_TYPE:
        raise SkelError(f"attachment {key!r} has the unknown type {kind!r}")
    if kind == "point":
        raise SkelError(f"attachment {key!r}: point attachments have no known binary layout")
    flags = ATTACHMENT_TYPE[kind]
    name = att.get("name")
    has_name = name is not None and name != key
    if has_name:
        flags |= 0x08
    if kind in ("region", "mesh", "linkedmesh"):
        if att.get("path") is not None:
            flags |= 0x10
        if att.get("color") is not None:
            flags |= 0x20
        if att.get("sequence") is not None:
            flags |= 0x40
        if kind == "region" and att.get("rotation", 0) != 0:
            flags |= 0x80
        if kind == "mesh" and is_weighted(att, len(att["uvs"]) // 2):
            flags |= 0x80
        if kind == "linkedmesh" and att.get("timelines", att.get("deform", True)):
            flags |= 0x80
    else:
        vertex_count = att["vertexCount"]
        weighted = is_weighted(att, vertex_count)
        if kind in ("boundingbox", "clipping") and weighted:
            flags |= 0x10
        if kind == "path":
            if att.get("closed", False):
                flags |= 0x10
            if att.get("constantSpeed", True):
                flags |= 0x20
            if weighted:
                flags |= 0x40
    w.u8(flags)
    if has_name:
        w.sref(name)

    if kind in ("region", "mesh", "linkedmesh"):
        if flags & 0x10:
            w.sref(att["path"])
        if flags & 0x20:
            w.rgba(att["color"])
        if flags & 0x40:
            seq = att["sequence"]
            w.varint(seq["count"])
            w.varint(seq.get("start", 1))
            w.varint(seq.get("digits", 0))
            w.varint(seq.get("setup", 0))
    if kind == "region":
        if flags & 0x80:
            w.f32(att["rotation"])
        for field, default in (("x", 0), ("y", 0), ("scaleX", 1), ("scaleY", 1), ("width", 32),
                               ("height", 32)):
            w.f32(att.get(field, default))
    elif kind == "mesh":
        uvs = att["uvs"]
        vertex_count = len(uvs) // 2
        hull = att.get("hull", 0)
        triangles = att["triangles"]
        if len(triangles) != 3 * (2 * vertex_count - hull - 2):
            raise SkelError(f"mesh {key!r}: {len(triangles) // 3} triangles, but {vertex_count} vertices "
                            f"with a hull of {hull} make {2 * vertex_count - hull - 2}")
        w.varint(hull)
        w.varint(vertex_count)
        write_vertices(w, att, vertex_count)
        for uv in uvs:
            w.f32(uv)
        for t in triangles:
            w.varint(t)
        if nonessential:
            edges = att.get("edges", [])
            w.varint(len(edges))
            for e in edges:
                w.varint(e)
            w.f32(att.get("width", 0))
            w.f32(att.get("height", 0))
    elif kind == "linkedmesh":
        w.varint(sk.index(sk.skins, att.get("skin", "default"), "skin"))
        w.sref(att["parent"])
        if nonessential:
            w.f32(att.get("width", 0))
            w.f32(att.get("height", 0))
    elif kind == "boundingbox":
        w.varint(att["vertexCount"])
        write_vertices(w, att, att["vertexCount"])
        if nonessential:
            w.rgba(att.get("color"), "60f000ff")
    elif kind == "clipping":
        end = att.get("end")
        # No end slot is written as the clipping slot itself: both mean "to the last slot".
        w.varint(sk.index(sk.slots, end, "slot") if end is not None else slot_index)
        w.varint(att["vertexCount"])
        write_vertices(w, att, att["vertexCount"])
        if nonessential:
            w.rgba(att.get("color"), "ce3a3aff")
    elif kind == "path":
        w.varint(att["vertexCount"])
        write_vertices(w, att, att["vertexCount"])
        lengths = att.get("lengths", [0] * (att["vertexCount"] // 3))
        if len(lengths) != att["vertexCount"] // 3:
            raise SkelError(f"path {key!r}: {len(lengths)} lengths for {att['vertexCount']} vertices")
        for length in lengths:
            w.f32(length)
        if nonessential:
            w.rgba(att.get("color"), "ff7f00ff")


def write_slot_list(w, sk, skin, nonessential):
    attachments = skin.get("attachments", {}) if skin else {}
    w.varint(len(attachments))
    for slot_name, entries in attachments.items():
        slot_index = sk.index(sk.slots, slot_name, "slot")
        w.varint(slot_index)
        w.varint(len(entries))
        for key, att in entries.items():
            w.sref(key)
            write_attachment(w, sk, key, att, slot_index, nonessential)


def curve_values(key, count):
    """The segment from this key to the next: ('linear'|'stepped'|'bezier', floats)."""
    curve = key.get("curve")
    if curve is None:
        return "linear", []
    if curve == "stepped":
        return "stepped", []
    if not isinstance(curve, list) or len(curve) != 4 * count:
        raise SkelError(f"a curve of {curve!r} where {4 * count} numbers are expected")
    return "bezier", curve


def write_curved(w, keys, count, values_of):
    """The curved timeline body: frames with their values, each later frame carrying the curve of
    the segment that ends at it."""
    w.varint(len(keys))
    beziers = sum(count for k in keys[:-1] if curve_values(k, count)[0] == "bezier")
    w.varint(beziers)
    for i, key in enumerate(keys):
        w.f32(key.get("time", 0))
        values_of(key)
        if i > 0:
            kind, floats = curve_values(keys[i - 1], count)
            w.u8({"linear": 0, "stepped": 1, "bezier": 2}[kind])
            for f in floats:
                w.f32(f)


def write_animation(w, sk, name, anim):
    w.string(name)
    body = Writer()
    body.strings, body.string_index = w.strings, w.string_index
    timelines = 0

    slots = anim.get("slots", {})
    body.varint(len(slots))
    for slot_name, kinds in slots.items():
        body.varint(sk.index(sk.slots, slot_name, "slot"))
        body.varint(len(kinds))
        for kind, keys in kinds.items():
            timelines += 1
            if kind == "attachment":
                body.u8(0)
                body.varint(len(keys))
                for key in keys:
                    body.f32(key.get("time", 0))
                    body.sref(key.get("name"))
            elif kind == "rgba":
                body.u8(1)
                write_curved(body, keys, 4, lambda k: body.rgba(k.get("color")))
            elif kind == "rgb":
                body.u8(2)
                write_curved(body, keys, 3, lambda k: body.rgb(k.get("color"), "ffffff"))
            elif kind == "rgba2":
                body.u8(3)
                write_curved(body, keys, 7, lambda k: (body.rgba(k.get("light")), body.rgb(k.get("dark"), "000000")))
            elif kind == "rgb2":
                body.u8(4)
                write_curved(body, keys, 6, lambda k: (body.rgb(k.get("light"), "ffffff"),
                                                       body.rgb(k.get("dark"), "000000")))
            elif kind == "alpha":
                body.u8(5)
                write_curved(body, keys, 1, lambda k: body.f32(k.get("value", 1)))
            else:
                raise SkelError(f"animation {name!r}: slot timeline {kind!r} is not a 4.x slot timeline")

    bones = anim.get("bones", {})
    body.varint(len(bones))
    for bone_name, kinds in bones.items():
        body.varint(sk.index(sk.bones, bone_name, "bone"))
        body.varint(len(kinds))
        for kind, keys in kinds.items():
            timelines += 1
            if kind == "inherit":
                body.u8(10)
                body.varint(len(keys))
                for key in keys:
                    body.f32(key.get("time", 0))
                    body.u8(INHERIT[key.get("inherit", "normal")])
                continue
            if kind not in BONE_TIMELINES:
                raise SkelError(f"animation {name!r}: bone timeline {kind!r} is not a 4.x bone timeline")
            type_id, fields = BONE_TIMELINES[kind]
            body.u8(type_id)
            write_curved(body, keys, len(fields), lambda k: [body.f32(k.get(n, d)) for n, d in fields])

    ik = anim.get("ik", {})
    body.varint(len(ik))
    for constraint, keys in ik.items():
        timelines += 1
        body.varint(sk.index(sk.ik, constraint, "IK constraint"))
        body.varint(len(keys))
        body.varint(sum(2 for k in keys[:-1] if curve_values(k, 2)[0] == "bezier"))
        for i, key in enumerate(keys):
            mix = key.get("mix", 1)
            softness = key.get("softness", 0)
            flags = 0
            if mix != 0:
                flags |= 0x01
            if mix != 1:
                flags |= 0x02
            if softness != 0:
                flags |= 0x04
            if key.get("bendPositive", True):
                flags |= 0x08
            if key.get("compress", False):
                flags |= 0x10
            if key.get("stretch", False):
                flags |= 0x20
            curve, floats = curve_values(keys[i - 1], 2) if i > 0 else ("linear", [])
            flags |= {"linear": 0, "stepped": 0x40, "bezier": 0x80}[curve]
            body.u8(flags)
            body.f32(key.get("time", 0))
            if flags & 0x03 == 0x03:
                body.f32(mix)
            if flags & 0x04:
                body.f32(softness)
            for f in floats:
                body.f32(f)

    transform = anim.get("transform", {})
    body.varint(len(transform))
    for constraint, keys in transform.items():
        timelines += 1
        body.varint(sk.index(sk.transform, constraint, "transform constraint"))

        def transform_values(key):
            mix_x = key.get("mixX", 1)
            mix_scale_x = key.get("mixScaleX", 1)
            for v in (key.get("mixRotate", 1), mix_x, key.get("mixY", mix_x), mix_scale_x,
                      key.get("mixScaleY", mix_scale_x), key.get("mixShearY", 1)):
                body.f32(v)
        write_curved(body, keys, 6, transform_values)

    paths = anim.get("path", {})
    body.varint(len(paths))
    for constraint, kinds in paths.items():
        body.varint(sk.index(sk.path, constraint, "path constraint"))
        body.varint(len(kinds))
        for kind, keys in kinds.items():
            timelines += 1
            if kind == "position":
                body.u8(0)
                write_curved(body, keys, 1, lambda k: body.f32(k.get("value", 0)))
            elif kind == "spacing":
                body.u8(1)
                write_curved(body, keys, 1, lambda k: body.f32(k.get("value", 0)))
            elif kind == "mix":
                body.u8(2)

                def path_mix(key):
                    mix_x = key.get("mixX", 1)
                    for v in (key.get("mixRotate", 1), mix_x, key.get("mixY", mix_x)):
                        body.f32(v)
                write_curved(body, keys, 3, path_mix)
            else:
                raise SkelError(f"animation {name!r}: path timeline {kind!r} is not known")

    physics = anim.get("physics", {})
    body.varint(len(physics))
    for constraint, kinds in physics.items():
        body.varint(0 if constraint == "" else sk.index(sk.physics, constraint, "physics constraint") + 1)
        body.varint(len(kinds))
        for kind, keys in kinds.items():
            timelines += 1
            if kind == "reset":
                body.u8(8)
                body.varint(len(keys))
                for key in keys:
                    body.f32(key.get("time", 0))
            elif kind in PHYSICS_TIMELINES:
                body.u8(PHYSICS_TIMELINES[kind])
                write_curved(body, keys, 1, lambda k: body.f32(k.get("value", 0)))
            else:
                raise SkelError(f"animation {name!r}: physics timeline {kind!r} is not known")

    attachments = anim.get("attachments", {})
    if "deform" in anim:
        attachments = {skin: {slot: {att: {"deform": keys} for att, keys in atts.items()}
                              for slot, atts in slots_.items()}
                       for skin, slots_ in anim["deform"].items()}
    body.varint(len(attachments))
    for skin_name, skin_slots in attachments.items():
        body.varint(sk.index(sk.skins, skin_name, "skin"))
        body.varint(len(skin_slots))
        for slot_name, atts in skin_slots.items():
            body.varint(sk.index(sk.slots, slot_name, "slot"))
            entries = [(att, kind, keys) for att, kinds in atts.items() for kind, keys in kinds.items()]
            body.varint(len(entries))
            for att, kind, keys in entries:
                timelines += 1
                body.sref(att)
                if kind == "deform":
                    body.u8(0)
                    write_deform(body, keys)
                elif kind == "sequence":
                    body.u8(1)
                    body.varint(len(keys))
                    delay = 0
                    for key in keys:
                        # The export leaves a delay out when it equals the key before's.
                        delay = key.get("delay", delay)
                        body.f32(key.get("time", 0))
                        body.i32(key.get("index", 0) << 4 | SEQUENCE_MODE[key.get("mode", "hold")])
                        body.f32(delay)
                else:
                    raise SkelError(f"animation {name!r}: attachment timeline {kind!r} is not known")

    draw_order = anim.get("drawOrder", anim.get("draworder"))
    body.varint(len(draw_order) if draw_order else 0)
    if draw_order:
        timelines += 1
        for key in draw_order:
            body.f32(key.get("time", 0))
            offsets = key.get("offsets", [])
            body.varint(len(offsets))
            for entry in offsets:
                body.varint(sk.index(sk.slots, entry["slot"], "slot"))
                body.varint(entry.get("offset", 0) & 0xFFFFFFFF)

    events = anim.get("events", [])
    body.varint(len(events))
    if events:
        timelines += 1
        definitions = sk.doc.get("events", {})
        for key in events:
            definition = definitions.get(key["name"])
            if definition is None:
                raise SkelError(f"animation {name!r}: event {key['name']!r} is not defined")
            body.f32(key.get("time", 0))
            body.varint(sk.events.index(key["name"]))
            body.svarint(int(key.get("int", definition.get("int", 0))))
            body.f32(key.get("float", definition.get("float", 0)))
            body.boolean("string" in key)
            if "string" in key:
                body.string(key["string"])
            if definition.get("audio") is not None:
                body.f32(key.get("volume", definition.get("volume", 1)))
                body.f32(key.get("balance", definition.get("balance", 0)))

    w.varint(timelines)
    w.out += body.out


def write_deform(w, keys):
    w.varint(len(keys))
    w.varint(sum(1 for k in keys[:-1] if curve_values(k, 1)[0] == "bezier"))
    for i, key in enumerate(keys):
        w.f32(key.get("time", 0))
        if i > 0:
            kind, floats = curve_values(keys[i - 1], 1)
            w.u8({"linear": 0, "stepped": 1, "bezier": 2}[kind])
            for f in floats:
                w.f32(f)
        vertices = key.get("vertices", [])
        w.varint(len(vertices))
        if vertices:
            w.varint(key.get("offset", 0))
            for v in vertices:
                w.f32(v)


def write_constraints(w, sk, doc):
    w.varint(len(sk.ik))
    for c in doc.get("ik", []):
        w.string(c["name"])
        w.varint(c.get("order", 0))
        w.varint(len(c["bones"]))
        for b in c["bones"]:
            w.varint(sk.index(sk.bones, b, "bone"))
        w.varint(sk.index(sk.bones, c["target"], "bone"))
        mix = c.get("mix", 1)
        softness = c.get("softness", 0)
        flags = 0
        for bit, on in ((0x01, c.get("skin", False)), (0x02, c.get("bendPositive", True)),
                        (0x04, c.get("compress", False)), (0x08, c.get("stretch", False)),
                        (0x10, c.get("uniform", False)), (0x20, mix != 0), (0x40, mix != 1),
                        (0x80, softness != 0)):
            if on:
                flags |= bit
        w.u8(flags)
        if flags & 0x60 == 0x60:
            w.f32(mix)
        if flags & 0x80:
            w.f32(softness)

    w.varint(len(sk.transform))
    for c in doc.get("transform", []):
        w.string(c["name"])
        w.varint(c.get("order", 0))
        w.varint(len(c["bones"]))
        for b in c["bones"]:
            w.varint(sk.index(sk.bones, b, "bone"))
        w.varint(sk.index(sk.bones, c["target"], "bone"))
        offsets = [c.get(k, 0) for k in ("rotation", "x", "y", "scaleX", "scaleY")]
        flags1 = (0x01 if c.get("skin") else 0) | (0x02 if c.get("local") else 0) | \
                 (0x04 if c.get("relative") else 0)
        for i, v in enumerate(offsets):
            if v != 0:
                flags1 |= 0x08 << i
        w.u8(flags1)
        for v in offsets:
            if v != 0:
                w.f32(v)
        mix_x = c.get("mixX", 1)
        mix_scale_x = c.get("mixScaleX", 1)
        rest = [c.get("shearY", 0), c.get("mixRotate", 1), mix_x, c.get("mixY", mix_x), mix_scale_x,
                c.get("mixScaleY", mix_scale_x), c.get("mixShearY", 1)]
        flags2 = 0
        for i, v in enumerate(rest):
            if v != 0:
                flags2 |= 1 << i
        w.u8(flags2)
        for v in rest:
            if v != 0:
                w.f32(v)

    w.varint(len(sk.path))
    for c in doc.get("path", []):
        w.string(c["name"])
        w.varint(c.get("order", 0))
        w.boolean(c.get("skin", False))
        w.varint(len(c["bones"]))
        for b in c["bones"]:
            w.varint(sk.index(sk.bones, b, "bone"))
        w.varint(sk.index(sk.slots, c["target"], "slot"))
        rotation = c.get("rotation", 0)
        flags = (1 if c.get("positionMode", "percent") == "percent" else 0) | \
                SPACING[c.get("spacingMode", "length")] << 1 | ROTATE[c.get("rotateMode", "tangent")] << 3
        if rotation != 0:
            flags |= 0x80
        w.u8(flags)
        if rotation != 0:
            w.f32(rotation)
        mix_x = c.get("mixX", 1)
        for v in (c.get("position", 0), c.get("spacing", 0), c.get("mixRotate", 1), mix_x, c.get("mixY", mix_x)):
            w.f32(v)

    w.varint(len(sk.physics))
    for c in doc.get("physics", []):
        w.string(c["name"])
        w.varint(c.get("order", 0))
        w.varint(sk.index(sk.bones, c["bone"], "bone"))
        channels = [c.get(k, 0) for k in ("x", "y", "rotate", "scaleX", "shearX")]
        limit = c.get("limit", 5000)
        mass = c.get("mass", 1)
        flags1 = 0x01 if c.get("skin") else 0
        for i, v in enumerate(channels):
            if v != 0:
                flags1 |= 0x02 << i
        if limit != 5000:
            flags1 |= 0x40
        if mass != 1:
            flags1 |= 0x80
        w.u8(flags1)
        for v in channels:
            if v != 0:
                w.f32(v)
        if flags1 & 0x40:
            w.f32(limit)
        w.u8(int(c.get("fps", 60)))
        for v in (c.get("inertia", 1), c.get("strength", 100), c.get("damping", 1)):
            w.f32(v)
        if flags1 & 0x80:
            w.f32(1 / mass)
        w.f32(c.get("wind", 0))
        w.f32(c.get("gravity", 0))
        mix = c.get("mix", 1)
        flags2 = 0
        for i, key in enumerate(PHYSICS_GLOBALS):
            if c.get(key, False):
                flags2 |= 1 << i
        if mix != 1:
            flags2 |= 0x80
        w.u8(flags2)
        if mix != 1:
            w.f32(mix)


def skel_from_json(doc, nonessential=True):
    version = doc.get("skeleton", {}).get("spine", "4.2")
    if not version.startswith("4."):
        raise SkelError(f"version {version}: the binary writer takes 4.x files only")
    sk = Skeleton(doc)
    w = Writer()

    w.varint(len(sk.bones))
    for i, bone in enumerate(doc.get("bones", [])):
        w.string(bone["name"])
        if i > 0:
            parent = bone.get("parent")
            if parent is None:
                raise SkelError(f"bone {bone['name']!r} has no parent: only the first bone may be a root")
            index = sk.index(sk.bones, parent, "bone")
            if index >= i:
                raise SkelError(f"bone {bone['name']!r} comes before its parent {parent!r}")
            w.varint(index)
        for field, default in (("rotation", 0), ("x", 0), ("y", 0), ("scaleX", 1), ("scaleY", 1),
                               ("shearX", 0), ("shearY", 0), ("length", 0)):
            w.f32(bone.get(field, default))
        w.varint(INHERIT[bone.get("inherit", bone.get("transform", "normal"))])
        w.boolean(bone.get("skin", False))
        if nonessential:
            w.rgba(bone.get("color"), "9b9b9bff")
            w.string(bone.get("icon"))
            w.boolean(True)

    w.varint(len(sk.slots))
    for slot in doc.get("slots", []):
        w.string(slot["name"])
        w.varint(sk.index(sk.bones, slot["bone"], "bone"))
        w.rgba(slot.get("color"))
        dark = slot.get("dark")
        w.out += b"\xff\xff\xff\xff" if dark is None else b"\x00" + colour_bytes(dark, "000000")[:3]
        w.sref(slot.get("attachment"))
        w.varint(BLEND[slot.get("blend", "normal")])
        if nonessential:
            w.boolean(True)

    write_constraints(w, sk, doc)

    write_slot_list(w, sk, sk.default_skin, nonessential)
    w.varint(len(sk.named_skins))
    for skin in sk.named_skins:
        w.string(skin["name"])
        if nonessential:
            w.rgba(skin.get("color"), "fe9e4fff")
        for names, kind in ((sk.bones, "bones"), (sk.ik, "ik"), (sk.transform, "transform"),
                            (sk.path, "path"), (sk.physics, "physics")):
            listed = skin.get(kind, [])
            w.varint(len(listed))
            for n in listed:
                w.varint(sk.index(names, n, kind[:-1] if kind == "bones" else kind + " constraint"))
        write_slot_list(w, sk, skin, nonessential)

    events = doc.get("events", {})
    w.varint(len(events))
    for name, definition in events.items():
        w.string(name)
        w.svarint(int(definition.get("int", 0)))
        w.f32(definition.get("float", 0))
        w.string(definition.get("string", ""))
        w.string(definition.get("audio"))
        if definition.get("audio") is not None:
            w.f32(definition.get("volume", 1))
            w.f32(definition.get("balance", 0))

    animations = doc.get("animations", {})
    w.varint(len(animations))
    for name, anim in animations.items():
        write_animation(w, sk, name, anim)

    head = Writer()
    skeleton = doc.get("skeleton", {})
    hash_text = skeleton.get("hash", "")
    try:
        hash_bytes = base64.b64decode(hash_text + "=" * (-len(hash_text) % 4))
    except ValueError:
        hash_bytes = b""
    head.out += hash_bytes[:8].ljust(8, b"\0")
    head.string(version)
    for field in ("x", "y", "width", "height"):
        head.f32(skeleton.get(field, 0))
    head.f32(skeleton.get("referenceScale", 100))
    head.boolean(nonessential)
    if nonessential:
        head.f32(skeleton.get("fps", 30))
        head.string(skeleton.get("images"))
        head.string(skeleton.get("audio"))
    head.varint(len(w.strings))
    for s in w.strings:
        head.string(s)
    return bytes(head.out + w.out)


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    if len(args) != 2 or any(a != "--no-nonessential" for a in argv if a.startswith("--")):
        sys.exit("usage: skel_from_json.py INPUT.json OUTPUT.skel [--no-nonessential]")
    with open(args[0], encoding="utf-8") as f:
        doc = json.load(f)
    try:
        data = skel_from_json(doc, nonessential="--no-nonessential" not in argv)
    except SkelError as e:
        sys.exit(f"{args[0]}: {e}")
    except KeyError as e:
        sys.exit(f"{args[0]}: a required field {e} is missing")
    with open(args[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1:])
