// Writing PMX models and VMD motions to bytes.
#include "platform/mmd/mmd_write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/bytes.h"

namespace {

// The writer, with the vectors of the formats.
struct Out : ByteWriter {
  explicit Out(std::vector<uint8_t>& b) : ByteWriter(b) {}
  void v2(glm::vec2 v) { f32(v.x); f32(v.y); }
  void v3(glm::vec3 v) { f32(v.x); f32(v.y); f32(v.z); }
  void v4(glm::vec4 v) { f32(v.x); f32(v.y); f32(v.z); f32(v.w); }
};

// UTF-8 to UTF-16LE code units (invalid sequences become U+FFFD).
void utf8_to_utf16le(const std::string& s, std::vector<uint8_t>& out) {
  size_t i = 0;
  ByteWriter w(out);
  auto unit = [&w](uint32_t u) { w.u16(uint16_t(u)); };
  while (i < s.size()) {
    uint8_t c = uint8_t(s[i]);
    uint32_t cp = 0xFFFD;
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      i += 1;
    } else {
      cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      bool ok = true;
      for (size_t k = 1; k < len; ++k) {
        uint8_t d = uint8_t(s[i + k]);
        if ((d & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (d & 0x3F);
      }
      if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) { cp = 0xFFFD; len = 1; }
      i += len;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
}

struct PmxOut : Out {
  const PmxModel& m;
  std::string& error;
  bool ok = true;

  void text(const std::string& s) {
    if (m.encoding == 1) {
      i32(int32_t(s.size()));
      bytes(s.data(), s.size());
    } else {
      std::vector<uint8_t> u;
      utf8_to_utf16le(s, u);
      i32(int32_t(u.size()));
      bytes(u.data(), u.size());
    }
  }
  void fail(const char* what, int64_t v) {
    if (ok) error = std::string("index does not fit its size: ") + what + " " + std::to_string(v);
    ok = false;
  }
  void index(int32_t v, uint8_t size, const char* what) {  // signed, -1 none
    if (size == 1) {
      if (v < -128 || v > 127) fail(what, v);
      u8(uint8_t(int8_t(v)));
    } else if (size == 2) {
      if (v < -32768 || v > 32767) fail(what, v);
      u16(uint16_t(int16_t(v)));
    } else {
      i32(v);
    }
  }
  void vertex_index(int64_t v) {  // unsigned at 1 and 2 bytes
    uint8_t size = m.vertex_index_size;
    if (size == 1) {
      if (v < 0 || v > 0xFF) fail("vertex", v);
      u8(uint8_t(v));
    } else if (size == 2) {
      if (v < 0 || v > 0xFFFF) fail("vertex", v);
      u16(uint16_t(v));
    } else {
      if (v < INT32_MIN || v > INT32_MAX) fail("vertex", v);
      i32(int32_t(v));
    }
  }
  void bone(int32_t v) { index(v, m.bone_index_size, "bone"); }
  void morph(int32_t v) { index(v, m.morph_index_size, "morph"); }
  void texture(int32_t v) { index(v, m.texture_index_size, "texture"); }
  void material(int32_t v) { index(v, m.material_index_size, "material"); }
  void rigid(int32_t v) { index(v, m.rigid_index_size, "rigid body"); }
};

bool valid_size(uint8_t s) { return s == 1 || s == 2 || s == 4; }

void write_vertex(PmxOut& o, const PmxVertex& v) {
  o.v3(v.position);
  o.v3(v.normal);
  o.v2(v.uv);
  for (int k = 0; k < o.m.add_uv_count; ++k) o.v4(v.add_uv[k]);
  o.u8(v.weight_type);
  switch (v.weight_type) {
    case PmxBdef1: o.bone(v.bone[0]); break;
    case PmxBdef2: o.bone(v.bone[0]); o.bone(v.bone[1]); o.f32(v.weight[0]); break;
    case PmxSdef:
      o.bone(v.bone[0]); o.bone(v.bone[1]); o.f32(v.weight[0]);
      o.v3(v.sdef_c); o.v3(v.sdef_r0); o.v3(v.sdef_r1);
      break;
    default:  // BDEF4, QDEF (and any other byte a test writes on purpose)
      for (int k = 0; k < 4; ++k) o.bone(v.bone[k]);
      for (int k = 0; k < 4; ++k) o.f32(v.weight[k]);
      break;
  }
  o.f32(v.edge_scale);
}

void write_material(PmxOut& o, const PmxMaterial& mt) {
  o.text(mt.name); o.text(mt.name_en);
  o.v4(mt.diffuse); o.v3(mt.specular); o.f32(mt.specular_power); o.v3(mt.ambient);
  o.u8(mt.flags);
  o.v4(mt.edge_color); o.f32(mt.edge_size);
  o.texture(mt.texture); o.texture(mt.sphere_texture);
  o.u8(mt.sphere_mode);
  o.u8(mt.shared_toon);
  if (mt.shared_toon) o.u8(uint8_t(mt.toon)); else o.texture(mt.toon);
  o.text(mt.memo);
  o.i32(mt.index_count);
}

void write_bone(PmxOut& o, const PmxBone& b) {
  o.text(b.name); o.text(b.name_en);
  o.v3(b.position);
  o.bone(b.parent);
  o.i32(b.layer);
  o.u16(b.flags);
  if (b.flags & PmxTailIsBone) o.bone(b.tail_bone); else o.v3(b.tail_offset);
  if (b.flags & (PmxAppendRotation | PmxAppendTranslation)) { o.bone(b.append_parent); o.f32(b.append_ratio); }
  if (b.flags & PmxFixedAxis) o.v3(b.fixed_axis);
  if (b.flags & PmxLocalAxes) { o.v3(b.local_x); o.v3(b.local_z); }
  if (b.flags & PmxExternalParent) o.i32(b.external_key);
  if (b.flags & PmxIk) {
    o.bone(b.ik_target);
    o.i32(b.ik_loops);
    o.f32(b.ik_limit_angle);
    o.i32(int32_t(b.ik_links.size()));
    for (const PmxIkLink& l : b.ik_links) {
      o.bone(l.bone);
      o.u8(l.has_limit);
      if (l.has_limit) { o.v3(l.lower); o.v3(l.upper); }
    }
  }
}

void write_morph(PmxOut& o, const PmxMorph& mp) {
  o.text(mp.name); o.text(mp.name_en);
  o.u8(mp.panel);
  o.u8(mp.type);
  switch (mp.type) {
    case PmxMorphGroup:
    case PmxMorphFlip:
      o.i32(int32_t(mp.group.size()));
      for (const PmxGroupOffset& g : mp.group) { o.morph(g.morph); o.f32(g.ratio); }
      break;
    case PmxMorphVertex:
      o.i32(int32_t(mp.vertex.size()));
      for (const PmxVertexOffset& v : mp.vertex) { o.vertex_index(v.vertex); o.v3(v.offset); }
      break;
    case PmxMorphBone:
      o.i32(int32_t(mp.bone.size()));
      for (const PmxBoneOffset& b : mp.bone) {
        o.bone(b.bone); o.v3(b.translation);
        o.f32(b.rotation.x); o.f32(b.rotation.y); o.f32(b.rotation.z); o.f32(b.rotation.w);
      }
      break;
    case PmxMorphMaterial:
      o.i32(int32_t(mp.material.size()));
      for (const PmxMaterialOffset& m : mp.material) {
        o.material(m.material); o.u8(m.operation);
        o.v4(m.diffuse); o.v3(m.specular); o.f32(m.specular_power); o.v3(m.ambient);
        o.v4(m.edge_color); o.f32(m.edge_size);
        o.v4(m.texture_tint); o.v4(m.sphere_tint); o.v4(m.toon_tint);
      }
      break;
    case PmxMorphImpulse:
      o.i32(int32_t(mp.impulse.size()));
      for (const PmxImpulseOffset& im : mp.impulse) { o.rigid(im.rigid_body); o.u8(im.local); o.v3(im.velocity); o.v3(im.torque); }
      break;
    default:  // UV and additional UV
      o.i32(int32_t(mp.uv.size()));
      for (const PmxUvOffset& u : mp.uv) { o.vertex_index(u.vertex); o.v4(u.offset); }
      break;
  }
}

}  // namespace

bool pmx_write(const PmxModel& m, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  if (!valid_size(m.vertex_index_size) || !valid_size(m.texture_index_size) || !valid_size(m.material_index_size) ||
      !valid_size(m.bone_index_size) || !valid_size(m.morph_index_size) || !valid_size(m.rigid_index_size)) {
    error = "index sizes must be 1, 2 or 4";
    return false;
  }
  if (m.add_uv_count > 4) {
    error = "additional UV count above 4";
    return false;
  }
  PmxOut o{Out(out), m, error};
  o.bytes("PMX ", 4);
  o.f32(m.version);
  o.u8(8);
  o.u8(m.encoding == 1 ? 1 : 0);
  o.u8(m.add_uv_count);
  o.u8(m.vertex_index_size); o.u8(m.texture_index_size); o.u8(m.material_index_size);
  o.u8(m.bone_index_size); o.u8(m.morph_index_size); o.u8(m.rigid_index_size);
  o.text(m.name); o.text(m.name_en); o.text(m.comment); o.text(m.comment_en);

  o.i32(int32_t(m.vertices.size()));
  for (const PmxVertex& v : m.vertices) write_vertex(o, v);
  o.i32(int32_t(m.indices.size()));
  for (uint32_t i : m.indices) o.vertex_index(int64_t(i));
  o.i32(int32_t(m.textures.size()));
  for (const std::string& t : m.textures) o.text(t);
  o.i32(int32_t(m.materials.size()));
  for (const PmxMaterial& mt : m.materials) write_material(o, mt);
  o.i32(int32_t(m.bones.size()));
  for (const PmxBone& b : m.bones) write_bone(o, b);
  o.i32(int32_t(m.morphs.size()));
  for (const PmxMorph& mp : m.morphs) write_morph(o, mp);
  o.i32(int32_t(m.frames.size()));
  for (const PmxDisplayFrame& f : m.frames) {
    o.text(f.name); o.text(f.name_en);
    o.u8(f.special);
    o.i32(int32_t(f.items.size()));
    for (const PmxFrameItem& it : f.items) {
      o.u8(it.is_morph);
      if (it.is_morph) o.morph(it.index); else o.bone(it.index);
    }
  }
  o.i32(int32_t(m.rigid_bodies.size()));
  for (const PmxRigidBody& r : m.rigid_bodies) {
    o.text(r.name); o.text(r.name_en);
    o.bone(r.bone);
    o.u8(r.group); o.u16(r.no_collide_mask); o.u8(r.shape);
    o.v3(r.size); o.v3(r.position); o.v3(r.rotation);
    o.f32(r.mass); o.f32(r.linear_damping); o.f32(r.angular_damping); o.f32(r.restitution); o.f32(r.friction);
    o.u8(r.mode);
  }
  o.i32(int32_t(m.joints.size()));
  for (const PmxJoint& j : m.joints) {
    o.text(j.name); o.text(j.name_en);
    o.u8(j.type);
    o.rigid(j.rigid_a); o.rigid(j.rigid_b);
    o.v3(j.position); o.v3(j.rotation);
    o.v3(j.move_lower); o.v3(j.move_upper); o.v3(j.rotate_lower); o.v3(j.rotate_upper);
    o.v3(j.spring_move); o.v3(j.spring_rotate);
  }
  if (m.version > 2.05f) o.i32(0);  // 2.1: no soft bodies
  if (!o.ok) out.clear();
  return o.ok;
}

void vmd_write(const VmdMotion& motion, std::vector<uint8_t>& out) {
  out.clear();
  Out o(out);
  char sig[30] = {};
  std::memcpy(sig, "Vocaloid Motion Data 0002", 25);
  o.bytes(sig, 30);
  auto name = [&](const std::string& s, size_t n) {
    char buf[20] = {};
    std::memcpy(buf, s.data(), s.size() < n ? s.size() : n);
    o.bytes(buf, n);
  };
  name(motion.model_name, 20);
  uint32_t bone_keys = 0, morph_keys = 0;
  for (const VmdBoneTrack& t : motion.bones) bone_keys += uint32_t(t.keys.size());
  for (const VmdMorphTrack& t : motion.morphs) morph_keys += uint32_t(t.keys.size());
  o.u32(bone_keys);
  for (const VmdBoneTrack& t : motion.bones) {
    for (const VmdBoneKey& k : t.keys) {
      name(t.name, 15);
      o.u32(k.frame);
      o.v3(k.translation);
      o.f32(k.rotation.x); o.f32(k.rotation.y); o.f32(k.rotation.z); o.f32(k.rotation.w);
      o.bytes(k.interpolation, 64);
    }
  }
  o.u32(morph_keys);
  for (const VmdMorphTrack& t : motion.morphs) {
    for (const VmdMorphKey& k : t.keys) {
      name(t.name, 15);
      o.u32(k.frame);
      o.f32(k.weight);
    }
  }
  for (int s = 0; s < 3; ++s) o.u32(0);  // camera, light, self-shadow
  // Property keys: one at every frame where the visibility or some IK switch has a key, holding every switch's state.
  std::vector<uint32_t> frames;
  for (const VmdSwitchKey& k : motion.visible) frames.push_back(k.frame);
  for (const VmdIkTrack& t : motion.iks)
    for (const VmdSwitchKey& k : t.keys) frames.push_back(k.frame);
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  o.u32(uint32_t(frames.size()));
  for (uint32_t f : frames) {
    o.u32(f);
    const uint8_t visible = vmd_switch_at(motion.visible, float(f), true) ? 1 : 0;
    o.bytes(&visible, 1);
    o.u32(uint32_t(motion.iks.size()));
    for (const VmdIkTrack& t : motion.iks) {
      name(t.name, 20);
      const uint8_t on = vmd_switch_at(t.keys, float(f), true) ? 1 : 0;
      o.bytes(&on, 1);
    }
  }
}

bool mmd_write_file(const char* path, const std::vector<uint8_t>& bytes, std::string& error) {
  FILE* f = std::fopen(path, "wb");
  if (!f) {
    error = std::string("cannot open for writing: ") + path;
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) error = std::string("cannot write: ") + path;
  return ok;
}
