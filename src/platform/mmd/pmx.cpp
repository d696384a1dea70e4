// Reading PMX 2.0/2.1 models: every count against the bytes that remain, every index against its table.
#include "platform/mmd/pmx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/bytes.h"

namespace {

// The bytes, with the section a short read ran out in named in the error.
struct Reader {
  // The one cursor of the whole model. The reads below test the remaining length with need()
  // before moving it, so a short file stops it and never carries it past the end.
  ByteReader bytes;
  // The caller's own string, so the message is still there when the reader is gone.
  std::string& error;
  // pmx_read must set this from the header before the first text(); it decides how a string's
  // bytes are decoded.
  uint8_t encoding = 0;
  // Goes from true to false once and never back. After a failure the reads give zeros without
  // moving the cursor, so a record can be read whole and ok tested once afterwards.
  bool ok = true;

  size_t left() const { return bytes.left(); }
  // Keeps the first message only, since later failures are mostly consequences of it. The constant
  // false lets pmx_read end with `return r.fail(...)`. The position is where the cursor stands,
  // which for a bad count is already past its four bytes.
  bool fail(const std::string& what) {
    if (ok) error = what + " (at byte " + std::to_string(bytes.at()) + ")";
    ok = false;
    return false;
  }
  // True when n more bytes are there; otherwise the reader fails, naming `what`. The failure is kept out of line, so
  // the reads below stay small enough to inline.
  bool need(size_t n, const char* what) { return (ok && left() >= n) || ran_short(what); }
  // Also reached on reads after an earlier failure, because need() tests ok first; the test here
  // then avoids building a message that fail() would drop.
  [[gnu::noinline]] bool ran_short(const char* what) {
    if (ok) fail(std::string("file ends inside ") + what);
    return false;
  }
  // The next n bytes where they lie (null, and the reader failed, when fewer remain).
  const uint8_t* take(size_t n, const char* what) { return need(n, what) ? bytes.take(n) : nullptr; }
  uint8_t u8(const char* what) { return need(1, what) ? bytes.u8() : 0; }
  uint16_t u16(const char* what) { return need(2, what) ? bytes.u16() : 0; }
  uint32_t u32(const char* what) { return need(4, what) ? bytes.u32() : 0; }
  int32_t i32(const char* what) { return int32_t(u32(what)); }
  float f32(const char* what) { return need(4, what) ? bytes.f32() : 0.0f; }
  // The components go into named floats first because the order of reading is the order in the
  // file, and the order in which function arguments are evaluated is not fixed.
  glm::vec2 v2(const char* w) { float x = f32(w), y = f32(w); return {x, y}; }
  glm::vec3 v3(const char* w) { float x = f32(w), y = f32(w), z = f32(w); return {x, y, z}; }
  glm::vec4 v4(const char* w) { float x = f32(w), y = f32(w), z = f32(w), a = f32(w); return {x, y, z, a}; }

  // A signed index of 1, 2 or 4 bytes (-1 none).
  int32_t index(uint8_t size, const char* what) {
    // The narrow signed cast extends the sign: byte 0xFF is 255 from u8() and becomes -1 here. A
    // failed read gives 0, which looks like a real index, so ok has to be tested before the value
    // is relied on.
    if (size == 1) return int8_t(u8(what));
    if (size == 2) return int16_t(u16(what));
    return i32(what);
  }
  // A vertex index: unsigned at 1 and 2 bytes.
  int64_t vertex_index(uint8_t size, const char* what) {
    // Here byte 0xFF is vertex 255, not "none". Only the 4-byte form can come out negative.
    if (size == 1) return u8(what);
    if (size == 2) return u16(what);
    return i32(what);
  }
  // A section or list count: not negative, and at least `min_record` bytes per entry must remain.
  int32_t count(size_t min_record, const char* what) {
    int32_t n = i32(what);
    if (!ok) return 0;
    if (n < 0) { fail(std::string("negative count of ") + what); return 0; }
    // The product is taken in 64 bits, so it cannot wrap. This bounds what callers allocate by the
    // file's size: a count of 1,000,000 with 38 bytes each needs 38,000,000 bytes left, or it is
    // refused before any resize. The 0 returned on failure gives callers an empty list.
    if (uint64_t(n) * min_record > left()) { fail(std::string("count of ") + what + " exceeds the bytes that remain"); return 0; }
    return n;
  }
  std::string text(const char* what);
};

// Expects a code point up to 0x10FFFF that is not a surrogate; text() sees to both. Example:
// 0x3042 takes the three-byte branch and gives E3 81 82.
void append_utf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
}

// The stored length counts bytes, not characters, in both encodings. The result is UTF-8 either
// way, and empty on failure.
std::string Reader::text(const char* what) {
  int32_t n = i32(what);
  if (!ok) return {};
  if (n < 0 || size_t(n) > left()) { fail(std::string("bad text length in ") + what); return {}; }
  const uint8_t* p = take(size_t(n), what);
  // UTF-8 is copied as it stands, without checking that it is well formed. The length is passed
  // along, so a NUL inside the text does not cut it.
  if (encoding == 1) return std::string(reinterpret_cast<const char*>(p), size_t(n));
  if (n % 2 != 0) { fail(std::string("odd UTF-16 text length in ") + what); return {}; }
  std::string s;
  // Only a starting size: a two-byte unit can become three bytes of UTF-8, so the string may still
  // grow.
  s.reserve(size_t(n));
  // A second cursor over the text alone; the main one already stands behind it, whatever the
  // decoding does.
  ByteReader units(p, size_t(n));
  while (units.left() > 0) {
    uint32_t u = units.u16();
    if (u >= 0xD800 && u < 0xDC00 && units.left() > 0) {
      // Looks ahead on a copy, and the real cursor moves only if the second unit completes the
      // pair. Otherwise that unit is decoded by itself: D800 0041 gives U+FFFD, then "A".
      ByteReader after_pair = units;
      const uint32_t lo = after_pair.u16();
      if (lo >= 0xDC00 && lo < 0xE000) {
        // Each half carries ten bits above 0x10000. Example: D83D DE00 is 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        append_utf8(s, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        units = after_pair;
        continue;
      }
    }
    if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;  // an unpaired surrogate
    append_utf8(s, u);
  }
  return s;
}

// index() and vertex_index() read any size other than 1 and 2 as four bytes, so a 3 let through
// would shift everything that follows.
bool valid_size(uint8_t s) { return s == 1 || s == 2 || s == 4; }

void read_vertex(Reader& r, const PmxModel& m, PmxVertex& v) {
  v.position = r.v3("vertex");
  v.normal = r.v3("vertex");
  v.uv = r.v2("vertex");
  // pmx_read has already refused counts above 4, which is what keeps k in range here.
  for (int k = 0; k < m.add_uv_count; ++k) v.add_uv[k] = r.v4("vertex");
  v.weight_type = r.u8("vertex");
  uint8_t bs = m.bone_index_size;
  // The type decides how many bytes follow. Records carry no length, so an unknown type cannot be
  // skipped and ends the reading.
  switch (v.weight_type) {
    case PmxBdef1:
      v.bone[0] = r.index(bs, "vertex");
      v.weight[0] = 1.0f;
      break;
    case PmxBdef2:
    case PmxSdef:
      v.bone[0] = r.index(bs, "vertex");
      v.bone[1] = r.index(bs, "vertex");
      v.weight[0] = r.f32("vertex");
      // The file stores only the first weight of a pair: 0.7 read gives 0.3 for the second bone.
      v.weight[1] = 1.0f - v.weight[0];
      if (v.weight_type == PmxSdef) {
        v.sdef_c = r.v3("vertex");
        v.sdef_r0 = r.v3("vertex");
        v.sdef_r1 = r.v3("vertex");
      }
      break;
    case PmxBdef4:
    case PmxQdef:
      // Two loops, because the four indices come before the four weights in the file. The weights
      // are kept as stored, with no scaling to a sum of 1.
      for (int k = 0; k < 4; ++k) v.bone[k] = r.index(bs, "vertex");
      for (int k = 0; k < 4; ++k) v.weight[k] = r.f32("vertex");
      break;
    default:
      r.fail("unknown vertex weight type " + std::to_string(v.weight_type));
      return;
  }
  v.edge_scale = r.f32("vertex");
}

void read_material(Reader& r, const PmxModel& m, PmxMaterial& mt) {
  mt.name = r.text("material");
  mt.name_en = r.text("material");
  mt.diffuse = r.v4("material");
  mt.specular = r.v3("material");
  mt.specular_power = r.f32("material");
  mt.ambient = r.v3("material");
  mt.flags = r.u8("material");
  mt.edge_color = r.v4("material");
  mt.edge_size = r.f32("material");
  mt.texture = r.index(m.texture_index_size, "material");
  mt.sphere_texture = r.index(m.texture_index_size, "material");
  mt.sphere_mode = r.u8("material");
  mt.shared_toon = r.u8("material");
  // The flag also sets the width: a toon texture has the model's texture index size, a shared toon
  // is one byte whatever that size is.
  if (mt.shared_toon == 0) mt.toon = r.index(m.texture_index_size, "material");
  else if (mt.shared_toon == 1) mt.toon = r.u8("material");
  else r.fail("bad shared-toon flag in a material");
  mt.memo = r.text("material");
  // Kept as read. check_indices later refuses a negative value and a total above the model's face
  // indices.
  mt.index_count = r.i32("material");
}

// The flags say which optional blocks are present, and these follow in a fixed order with nothing
// to mark them. Moving one read, or missing a flag, misplaces everything after it.
void read_bone(Reader& r, const PmxModel& m, PmxBone& b) {
  uint8_t bs = m.bone_index_size;
  b.name = r.text("bone");
  b.name_en = r.text("bone");
  b.position = r.v3("bone");
  b.parent = r.index(bs, "bone");
  b.layer = r.i32("bone");
  b.flags = r.u16("bone");
  if (b.flags & PmxTailIsBone) b.tail_bone = r.index(bs, "bone");
  else b.tail_offset = r.v3("bone");
  // One parent and one ratio serve rotation and translation together, so they are read once even
  // when both flags are set.
  if (b.flags & (PmxAppendRotation | PmxAppendTranslation)) {
    b.append_parent = r.index(bs, "bone");
    b.append_ratio = r.f32("bone");
  }
  if (b.flags & PmxFixedAxis) b.fixed_axis = r.v3("bone");
  if (b.flags & PmxLocalAxes) {
    b.local_x = r.v3("bone");
    b.local_z = r.v3("bone");
  }
  if (b.flags & PmxExternalParent) b.external_key = r.i32("bone");
  if (b.flags & PmxIk) {
    b.ik_target = r.index(bs, "bone IK");
    b.ik_loops = r.i32("bone IK");
    b.ik_limit_angle = r.f32("bone IK");
    // The smallest link is a bone index and the limit flag. Limits add 24 bytes that count() has
    // not allowed for, so the loop can still run short and tests ok on each turn.
    int32_t n = r.count(size_t(bs) + 1, "IK links");
    for (int32_t i = 0; i < n && r.ok; ++i) {
      PmxIkLink l;
      l.bone = r.index(bs, "IK link");
      l.has_limit = r.u8("IK link");
      if (l.has_limit) {
        l.lower = r.v3("IK link");
        l.upper = r.v3("IK link");
      }
      b.ik_links.push_back(l);
    }
  }
}

// Fills the one list that belongs to the type and leaves the others empty, so check_indices can
// walk each list without looking at the type.
void read_morph(Reader& r, const PmxModel& m, PmxMorph& mp) {
  mp.name = r.text("morph");
  mp.name_en = r.text("morph");
  mp.panel = r.u8("morph");
  mp.type = r.u8("morph");
  // After a failed read the type is 0, and the switch would act on a type the file never gave.
  if (!r.ok) return;
  switch (mp.type) {
    case PmxMorphGroup:
    case PmxMorphFlip: {
      // Offsets have a fixed size in each kind of morph, so count() proves here that the whole
      // list is present; that is why the offset loops below do not test ok.
      int32_t n = r.count(size_t(m.morph_index_size) + 4, "morph offsets");
      mp.group.resize(size_t(n));
      for (PmxGroupOffset& g : mp.group) { g.morph = r.index(m.morph_index_size, "morph"); g.ratio = r.f32("morph"); }
      break;
    }
    case PmxMorphVertex: {
      int32_t n = r.count(size_t(m.vertex_index_size) + 12, "morph offsets");
      mp.vertex.resize(size_t(n));
      for (PmxVertexOffset& v : mp.vertex) {
        int64_t vi = r.vertex_index(m.vertex_index_size, "morph");
        v.vertex = vi > INT32_MAX ? -1 : int32_t(vi);
        v.offset = r.v3("morph");
      }
      break;
    }
    case PmxMorphBone: {
      int32_t n = r.count(size_t(m.bone_index_size) + 28, "morph offsets");
      mp.bone.resize(size_t(n));
      for (PmxBoneOffset& b : mp.bone) {
        b.bone = r.index(m.bone_index_size, "morph");
        b.translation = r.v3("morph");
        glm::vec4 q = r.v4("morph");
        // The file stores x, y, z, w, while this constructor takes w first: 0, 0, 0, 1 in the file
        // becomes quat(1, 0, 0, 0), no rotation.
        b.rotation = glm::quat(q.w, q.x, q.y, q.z);
      }
      break;
    }
    // The five UV types share one layout; only mp.type tells which set of coordinates the offsets
    // belong to.
    case PmxMorphUv: case PmxMorphAddUv1: case PmxMorphAddUv2: case PmxMorphAddUv3: case PmxMorphAddUv4: {
      int32_t n = r.count(size_t(m.vertex_index_size) + 16, "morph offsets");
      mp.uv.resize(size_t(n));
      for (PmxUvOffset& u : mp.uv) {
        int64_t vi = r.vertex_index(m.vertex_index_size, "morph");
        u.vertex = vi > INT32_MAX ? -1 : int32_t(vi);
        u.offset = r.v4("morph");
      }
      break;
    }
    case PmxMorphMaterial: {
      // One operation byte and 28 floats follow the index, so a record with a 1-byte index has 1 +
      // 1 + 112 = 114 bytes.
      int32_t n = r.count(size_t(m.material_index_size) + 1 + 28 * 4, "morph offsets");
      mp.material.resize(size_t(n));
      for (PmxMaterialOffset& o : mp.material) {
        o.material = r.index(m.material_index_size, "morph");
        o.operation = r.u8("morph");
        o.diffuse = r.v4("morph");
        o.specular = r.v3("morph");
        o.specular_power = r.f32("morph");
        o.ambient = r.v3("morph");
        o.edge_color = r.v4("morph");
        o.edge_size = r.f32("morph");
        o.texture_tint = r.v4("morph");
        o.sphere_tint = r.v4("morph");
        o.toon_tint = r.v4("morph");
      }
      break;
    }
    case PmxMorphImpulse: {
      // The 25 is the local flag plus two vectors of 12 bytes.
      int32_t n = r.count(size_t(m.rigid_index_size) + 25, "morph offsets");
      mp.impulse.resize(size_t(n));
      for (PmxImpulseOffset& o : mp.impulse) {
        o.rigid_body = r.index(m.rigid_index_size, "morph");
        o.local = r.u8("morph");
        o.velocity = r.v3("morph");
        o.torque = r.v3("morph");
      }
      break;
    }
    default:
      r.fail("unknown morph type " + std::to_string(mp.type));
  }
}

// Checks every index of the model against its table.
bool check_indices(const PmxModel& m, std::string& error) {
  auto in = [](int64_t i, size_t n) { return i >= 0 && uint64_t(i) < n; };
  // For references that may be absent: -1 passes, but -2 is refused like any other index outside
  // the table.
  auto opt = [&](int64_t i, size_t n) { return i == -1 || in(i, n); };
  // The number in the message counts from 0. The constant false lets the checks end with `return
  // bad(...)`.
  auto bad = [&](const std::string& what, size_t at) {
    error = what + " " + std::to_string(at) + " refers to a missing entry";
    return false;
  };
  size_t nv = m.vertices.size(), nt = m.textures.size(), nm = m.materials.size(), nb = m.bones.size(),
         nmo = m.morphs.size(), nr = m.rigid_bodies.size();
  for (size_t i = 0; i < nv; ++i) {
    const PmxVertex& v = m.vertices[i];
    // Only the slots that read_vertex filled for this type are tested. Types outside the known
    // ones never get here, so the last case is the four-bone one.
    int used = v.weight_type == PmxBdef1 ? 1 : (v.weight_type == PmxBdef2 || v.weight_type == PmxSdef) ? 2 : 4;
    for (int k = 0; k < used; ++k)
      if (!opt(v.bone[k], nb)) return bad("vertex", i);
  }
  if (m.indices.size() % 3 != 0) {
    error = "face index count is not a multiple of 3";
    return false;
  }
  for (size_t i = 0; i < m.indices.size(); ++i)
    if (m.indices[i] >= nv) return bad("face index", i);
  // Summed in 64 bits: three materials of 2,000,000,000 indices would wrap a 32-bit total to
  // something smaller.
  uint64_t used_indices = 0;
  for (size_t i = 0; i < nm; ++i) {
    const PmxMaterial& mt = m.materials[i];
    if (!opt(mt.texture, nt) || !opt(mt.sphere_texture, nt)) return bad("material", i);
    // A shared toon must be 0 to 9 and cannot be absent; a toon texture may be -1.
    if (mt.shared_toon ? !in(mt.toon, 10) : !opt(mt.toon, nt)) return bad("material toon", i);
    // Has to come before the sum: -1 converted to uint64_t and followed by a count of 1 would wrap
    // the total to 0 and pass the test below.
    if (mt.index_count < 0) return bad("material index count", i);
    used_indices += uint64_t(mt.index_count);
  }
  if (used_indices > m.indices.size()) {
    error = "materials use more face indices than the model has";
    return false;
  }
  for (size_t i = 0; i < nb; ++i) {
    const PmxBone& b = m.bones[i];
    // The tail bone counts only with its flag, since otherwise read_bone read an offset instead. A
    // parent may stand later in the table than its child; only its existence is tested.
    if (!opt(b.parent, nb) || ((b.flags & PmxTailIsBone) && !opt(b.tail_bone, nb))) return bad("bone", i);
    if ((b.flags & (PmxAppendRotation | PmxAppendTranslation)) && !opt(b.append_parent, nb)) return bad("bone append", i);
    if (b.flags & PmxIk) {
      if (!opt(b.ik_target, nb)) return bad("bone IK", i);
      // A link must name a real bone, while the IK target above may be -1.
      for (const PmxIkLink& l : b.ik_links)
        if (!in(l.bone, nb)) return bad("bone IK link", i);
    }
  }
  for (size_t i = 0; i < nmo; ++i) {
    const PmxMorph& mp = m.morphs[i];
    for (const PmxGroupOffset& g : mp.group) if (!in(g.morph, nmo)) return bad("morph", i);
    for (const PmxVertexOffset& v : mp.vertex) if (!in(v.vertex, nv)) return bad("morph", i);
    for (const PmxBoneOffset& b : mp.bone) if (!in(b.bone, nb)) return bad("morph", i);
    for (const PmxUvOffset& u : mp.uv) if (!in(u.vertex, nv)) return bad("morph", i);
    // The one kind of morph offset whose index may be -1.
    for (const PmxMaterialOffset& o : mp.material) if (!opt(o.material, nm)) return bad("morph", i);
    for (const PmxImpulseOffset& o : mp.impulse) if (!in(o.rigid_body, nr)) return bad("morph", i);
  }
  for (size_t i = 0; i < m.frames.size(); ++i)
    for (const PmxFrameItem& it : m.frames[i].items)
      if (!in(it.index, it.is_morph ? nmo : nb)) return bad("display frame", i);
  for (size_t i = 0; i < nr; ++i)
    if (!opt(m.rigid_bodies[i].bone, nb)) return bad("rigid body", i);
  // A joint with a body of -1 passes, so users of the joints have to expect it.
  for (size_t i = 0; i < m.joints.size(); ++i)
    if (!opt(m.joints[i].rigid_a, nr) || !opt(m.joints[i].rigid_b, nr)) return bad("joint", i);
  return true;
}

}  // namespace

// Reads the sections in file order, then checks the references between them, which can only be
// done once the tables are complete. The model is cleared first and filled as the reading goes, so
// after false it may hold part of a file and must not be used. Strings and numbers are copied out;
// `data` is not needed after the call.
bool pmx_read(const uint8_t* data, size_t size, PmxModel& m, std::string& error) {
  m = PmxModel{};
  // Nine bytes are the signature, the version and the count of globals.
  if (!data || size < 9 || std::memcmp(data, "PMX ", 4) != 0) {
    error = "not a PMX 2.x file: wrong signature";
    return false;
  }
  Reader r{ByteReader(data, size), error};
  r.bytes.skip(4);  // the signature
  m.version = r.f32("header");
  if (m.version != 2.0f && m.version != 2.1f) {
    error = "unsupported PMX version " + std::to_string(m.version);
    return false;
  }
  uint8_t globals = r.u8("header");
  if (globals < 8) return r.fail("header has fewer than 8 globals");
  // Takes as many globals as the header announces, though only the first eight are used. With 10
  // announced, the last two are passed over and the cursor still lands on the model name.
  const uint8_t* g = r.take(globals, "header");
  if (g == nullptr) return false;
  m.encoding = g[0];
  m.add_uv_count = g[1];
  m.vertex_index_size = g[2];
  m.texture_index_size = g[3];
  m.material_index_size = g[4];
  m.bone_index_size = g[5];
  m.morph_index_size = g[6];
  m.rigid_index_size = g[7];
  if (m.encoding > 1) return r.fail("unknown text encoding " + std::to_string(m.encoding));
  if (m.add_uv_count > 4) return r.fail("additional UV count above 4");
  for (int k = 2; k < 8; ++k)
    if (!valid_size(g[k])) return r.fail("index size must be 1, 2 or 4");
  // Must stand before the first text() call, which is the next line.
  r.encoding = m.encoding;
  m.name = r.text("header");
  m.name_en = r.text("header");
  m.comment = r.text("header");
  m.comment_en = r.text("header");

  // The size of the smallest vertex, one with a single bone: with no additional UVs and a 1-byte
  // bone index, 32 + 1 + 1 + 4 = 38 bytes. Larger kinds can still run short, hence the ok test in
  // the loop.
  int32_t n = r.count(8 * 4 + 16 * size_t(m.add_uv_count) + 1 + m.bone_index_size + 4, "vertices");
  m.vertices.resize(size_t(n));
  for (PmxVertex& v : m.vertices) {
    if (!r.ok) break;
    read_vertex(r, m, v);
  }
  n = r.count(m.vertex_index_size, "face indices");
  m.indices.resize(size_t(n));
  // No ok test is needed: count() was given the exact size of an entry, so the bytes are known to
  // be there.
  for (uint32_t& i : m.indices) {
    int64_t v = r.vertex_index(m.vertex_index_size, "faces");
    // A negative 4-byte index becomes the largest value, which check_indices refuses because no
    // vertex table is that long.
    i = v < 0 ? UINT32_MAX : uint32_t(v);
  }
  n = r.count(4, "textures");
  m.textures.resize(size_t(n));
  for (std::string& t : m.textures) t = r.text("texture");
  n = r.count(4 * 4 + 60 + 1 + 2 * size_t(m.texture_index_size) + 2 + 1, "materials");
  m.materials.resize(size_t(n));
  for (PmxMaterial& mt : m.materials) {
    if (!r.ok) break;
    read_material(r, m, mt);
  }
  n = r.count(8 + 12 + 2 * size_t(m.bone_index_size) + 4 + 2 + 12, "bones");
  m.bones.resize(size_t(n));
  for (PmxBone& b : m.bones) {
    if (!r.ok) break;
    read_bone(r, m, b);
  }
  n = r.count(8 + 2 + 4, "morphs");
  m.morphs.resize(size_t(n));
  for (PmxMorph& mp : m.morphs) {
    if (!r.ok) break;
    read_morph(r, m, mp);
  }
  n = r.count(8 + 1 + 4, "display frames");
  m.frames.resize(size_t(n));
  for (PmxDisplayFrame& f : m.frames) {
    if (!r.ok) break;
    f.name = r.text("display frame");
    f.name_en = r.text("display frame");
    f.special = r.u8("display frame");
    // An item is one byte for its kind and at least one for its index.
    int32_t k = r.count(2, "display frame items");
    f.items.resize(size_t(k));
    for (PmxFrameItem& it : f.items) {
      it.is_morph = r.u8("display frame");
      // The kind chooses the width of the index that follows, so an unknown one cannot be read
      // past.
      if (it.is_morph > 1) { r.fail("bad display frame item kind"); break; }
      it.index = r.index(it.is_morph ? m.morph_index_size : m.bone_index_size, "display frame");
    }
  }
  n = r.count(8 + size_t(m.rigid_index_size) + 1 + 2 + 1 + 36 + 20 + 1, "rigid bodies");
  m.rigid_bodies.resize(size_t(n));
  for (PmxRigidBody& b : m.rigid_bodies) {
    if (!r.ok) break;
    b.name = r.text("rigid body");
    b.name_en = r.text("rigid body");
    b.bone = r.index(m.bone_index_size, "rigid body");
    b.group = r.u8("rigid body");
    b.no_collide_mask = r.u16("rigid body");
    b.shape = r.u8("rigid body");
    b.size = r.v3("rigid body");
    b.position = r.v3("rigid body");
    b.rotation = r.v3("rigid body");
    b.mass = r.f32("rigid body");
    b.linear_damping = r.f32("rigid body");
    b.angular_damping = r.f32("rigid body");
    b.restitution = r.f32("rigid body");
    b.friction = r.f32("rigid body");
    b.mode = r.u8("rigid body");
  }
  n = r.count(8 + 1 + 2 * size_t(m.rigid_index_size) + 96, "joints");
  m.joints.resize(size_t(n));
  for (PmxJoint& j : m.joints) {
    if (!r.ok) break;
    j.name = r.text("joint");
    j.name_en = r.text("joint");
    j.type = r.u8("joint");
    j.rigid_a = r.index(m.rigid_index_size, "joint");
    j.rigid_b = r.index(m.rigid_index_size, "joint");
    j.position = r.v3("joint");
    j.rotation = r.v3("joint");
    j.move_lower = r.v3("joint");
    j.move_upper = r.v3("joint");
    j.rotate_lower = r.v3("joint");
    j.rotate_upper = r.v3("joint");
    j.spring_move = r.v3("joint");
    j.spring_rotate = r.v3("joint");
  }
  // 2.1 soft bodies follow; they are not used.
  if (!r.ok) return false;
  // Runs only after a complete read. It writes to the same string as the reader, so after a
  // failure it could replace the message that tells the cause.
  return check_indices(m, error);
}

bool mmd_read_file_bytes(const char* path, size_t max_size, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  // Only a regular file: a FIFO or device in a model's place would never end. Opened without waiting for a writer.
  const int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
  struct stat st;
  // Asks the open descriptor, not the path, so the answer is about the very file that will be
  // read. The order of the tests keeps st from being used unless fstat filled it.
  const bool regular = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  FILE* f = regular ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    // fdopen takes over the descriptor only when it succeeds, and fclose then closes it. On this
    // path it still belongs to this function.
    if (fd >= 0) close(fd);
    error = std::string(regular || fd < 0 ? "cannot open " : "not a regular file: ") + (path ? path : "(null)");
    return false;
  }
  // One allocation of the file's size, read in one go; a stream that cannot tell its size (a pipe) is read in pieces.
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size >= 0 && std::fseek(f, 0, SEEK_SET) != 0) size = -1;
  bool ok = true;
  // Compared before the resize, so a file above the limit costs no memory.
  if (size >= 0 && static_cast<unsigned long>(size) > max_size) {
    error = std::string("file too large: ") + path;
    ok = false;
  } else if (size >= 0) {
    out.resize(static_cast<size_t>(size));
    // Cuts the buffer to what was really read, in case the file became shorter after it was
    // measured. Bytes added after the measuring are not read.
    out.resize(std::fread(out.data(), 1, out.size(), f));
  } else {
    uint8_t buf[65536];
    for (;;) {
      size_t got = std::fread(buf, 1, sizeof buf, f);
      if (got == 0) break;
      // Tested before the insert, so `out` never grows beyond max_size.
      if (out.size() + got > max_size) {
        error = std::string("file too large: ") + path;
        ok = false;
        break;
      }
      out.insert(out.end(), buf, buf + got);
    }
  }
  // fread gives a short count both at the end of the file and on an error; only ferror tells them
  // apart, and it must be asked before fclose.
  if (ok && std::ferror(f)) {
    error = std::string("cannot read ") + path;
    ok = false;
  }
  std::fclose(f);
  return ok;
}

bool pmx_read_file(const char* path, PmxModel& out, std::string& error) {
  std::vector<uint8_t> bytes;
  // The limit is 512 << 20 = 536,870,912 bytes. An empty file passes here and is refused by
  // pmx_read, which tests for null data and a short size.
  if (!mmd_read_file_bytes(path, size_t(512) << 20, bytes, error)) return false;
  return pmx_read(bytes.data(), bytes.size(), out, error);
}
