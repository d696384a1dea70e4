// Reading VMD motions into tracks of sorted keys; the interpolation-block layout and CP932 names.
#include "platform/mmd/vmd.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/bytes.h"
#include "platform/mmd/pmx.h"

namespace {

// Raw motion bytes become name-grouped tracks here: each section count is checked against the
// remaining bytes, keys are appended to the track of their name in file order, and a final stable
// sort orders each track by frame. The switch lookup relies on that order. The other helpers go
// the opposite way, packing curves into a key's interpolation block and turning UTF-8 names into
// the CP932 bytes that tracks are keyed by. These sizes drive the count checks; a bone key is 15
// name + 4 frame + 12 translation + 16 rotation + 64 interpolation = 111.
constexpr size_t BONE_KEY_BYTES = 111;
constexpr size_t MORPH_KEY_BYTES = 23;
constexpr size_t CAMERA_KEY_BYTES = 61;
constexpr size_t LIGHT_KEY_BYTES = 28;
constexpr size_t SHADOW_KEY_BYTES = 9;
constexpr size_t PROPERTY_KEY_BYTES = 9;   // frame, visible, IK count; then the IK states
constexpr size_t IK_STATE_BYTES = 21;      // name[20], enabled

// Bytes of a fixed-size name field up to the first NUL.
std::string rd_name(const uint8_t* p, size_t n) {
  // A field with no NUL is taken whole. Bytes after a NUL are dropped, so names that differ only
  // in padding land in the same track.
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

}  // namespace

bool vmd_read(const uint8_t* data, size_t size, VmdMotion& out, std::string& error) {
  out = VmdMotion{};
  // 30 bytes cover the signature field, which keeps both 25-byte compares and the read of data[25]
  // in bounds.
  if (!data || size < 30) {
    error = "not a VMD file: too short";
    return false;
  }
  size_t name_bytes = 0;
  if (std::memcmp(data, "Vocaloid Motion Data 0002", 25) == 0 && data[25] == 0) {
    name_bytes = 20;
  } else if (std::memcmp(data, "Vocaloid Motion Data file", 25) == 0) {
    name_bytes = 10;
  } else {
    error = "not a VMD file: wrong signature";
    return false;
  }
  ByteReader r(data, size);
  r.skip(30);  // the signature
  if (r.left() < name_bytes) {
    error = "VMD file ends inside the model name";
    return false;
  }
  out.model_name = rd_name(r.take(name_bytes), name_bytes);

  // A section count: a file that ends before it holds no more sections.
  auto count = [&](size_t record, uint32_t& n) -> bool {
    // The one to three stray bytes are not consumed, so every later section also comes out empty.
    if (r.left() < 4) {
      n = 0;
      return true;
    }
    n = r.u32();
    // The product is taken in 64 bits so a huge count cannot wrap past the check. Once it passes,
    // the fixed-size records of that section need no further bounds checks.
    if (uint64_t(n) * record > r.left()) {
      error = "VMD section count " + std::to_string(n) + " exceeds the bytes that remain";
      return false;
    }
    return true;
  };

  uint32_t n = 0;
  if (!count(BONE_KEY_BYTES, n)) return false;
  std::unordered_map<std::string, size_t> index;
  for (uint32_t i = 0; i < n; ++i) {
    std::string name = rd_name(r.take(15), 15);
    // The map stores a position in out.bones, not a pointer, because push_back may move the
    // tracks.
    auto [it, fresh] = index.try_emplace(name, out.bones.size());
    if (fresh) out.bones.push_back(VmdBoneTrack{name, {}});
    VmdBoneKey k;
    k.frame = r.u32();
    // Separate declarations fix the read order; as constructor arguments the reads could run in
    // any order.
    const float tx = r.f32(), ty = r.f32(), tz = r.f32();
    const float qx = r.f32(), qy = r.f32(), qz = r.f32(), qw = r.f32();
    k.translation = glm::vec3(tx, ty, tz);
    // The file stores w last, while the glm constructor takes it first.
    k.rotation = glm::quat(qw, qx, qy, qz);
    r.bytes(k.interpolation, 64);
    out.bones[it->second].keys.push_back(k);
    out.last_frame = std::max(out.last_frame, k.frame);
  }
  if (!count(MORPH_KEY_BYTES, n)) return false;
  // Bone positions must not carry over: a morph sharing a bone's name would otherwise index the
  // wrong list.
  index.clear();
  for (uint32_t i = 0; i < n; ++i) {
    std::string name = rd_name(r.take(15), 15);
    auto [it, fresh] = index.try_emplace(name, out.morphs.size());
    if (fresh) out.morphs.push_back(VmdMorphTrack{name, {}});
    VmdMorphKey k;
    k.frame = r.u32();
    k.weight = r.f32();
    out.morphs[it->second].keys.push_back(k);
    out.last_frame = std::max(out.last_frame, k.frame);
  }
  // Camera, light and self-shadow keys: skipped.
  for (size_t record : {CAMERA_KEY_BYTES, LIGHT_KEY_BYTES, SHADOW_KEY_BYTES}) {
    if (!count(record, n)) return false;
    r.skip(size_t(n) * record);
  }
  if (!count(PROPERTY_KEY_BYTES, n)) return false;
  index.clear();
  for (uint32_t i = 0; i < n; ++i) {
    // The section count only proved 9 bytes per key, and IK states of earlier keys use up more.
    // With 2 keys and 32 bytes left the count passes, but a first key with one state takes 30 and
    // leaves 2.
    if (r.left() < PROPERTY_KEY_BYTES) {
      error = "VMD file ends inside a property key";
      return false;
    }
    const uint32_t frame = r.u32();
    out.visible.push_back(VmdSwitchKey{frame, uint8_t(r.u8() != 0)});
    const uint32_t states = r.u32();
    if (uint64_t(states) * IK_STATE_BYTES > r.left()) {
      error = "VMD IK switch count " + std::to_string(states) + " exceeds the bytes that remain";
      return false;
    }
    for (uint32_t k = 0; k < states; ++k) {
      std::string name = rd_name(r.take(20), 20);
      auto [it, fresh] = index.try_emplace(name, out.iks.size());
      if (fresh) out.iks.push_back(VmdIkTrack{name, {}});
      out.iks[it->second].keys.push_back(VmdSwitchKey{frame, uint8_t(r.u8() != 0)});
    }
  }
  // Stability matters for keys on the same frame: vmd_switch_at picks the last of them, so the
  // later one in the file wins.
  auto by_frame = [](const VmdSwitchKey& a, const VmdSwitchKey& b) { return a.frame < b.frame; };
  std::stable_sort(out.visible.begin(), out.visible.end(), by_frame);
  for (VmdIkTrack& t : out.iks) std::stable_sort(t.keys.begin(), t.keys.end(), by_frame);
  for (VmdBoneTrack& t : out.bones)
    std::stable_sort(t.keys.begin(), t.keys.end(), [](const VmdBoneKey& a, const VmdBoneKey& b) { return a.frame < b.frame; });
  for (VmdMorphTrack& t : out.morphs)
    std::stable_sort(t.keys.begin(), t.keys.end(), [](const VmdMorphKey& a, const VmdMorphKey& b) { return a.frame < b.frame; });
  return true;
}

bool vmd_read_file(const char* path, VmdMotion& out, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!mmd_read_file_bytes(path, size_t(256) << 20, bytes, error)) return false;
  return vmd_read(bytes.data(), bytes.size(), out, error);
}

void vmd_set_curves(VmdBoneKey& key, const uint8_t curves[4][4], bool physics_off) {
  // Row 0 holds x1 of X, Y, Z, R, then y1 of each, x2 of each, y2 of each; row k is row 0 shifted left by k bytes.
  uint8_t row0[16];
  for (int k = 0; k < 4; ++k) {
    // Linear curves give eight bytes of 20, then eight of 107. Values above 127 are clamped.
    for (int p = 0; p < 4; ++p) row0[p * 4 + k] = std::min<uint8_t>(curves[k][p], 127);
  }
  for (int r = 0; r < 4; ++r) {
    // The shift puts row0[k] at the start of row k, so byte 16k + 4p holds point value p of curve
    // k. Positions past the end of row 0 become 0.
    for (int j = 0; j < 16; ++j) key.interpolation[r * 16 + j] = j + r < 16 ? row0[j + r] : 0;
  }
  // This must follow the row copy, as it overwrites x1 of Z and R in row 0. Those values survive
  // at bytes 32 and 48, where their curves are read.
  key.interpolation[2] = physics_off ? 0x63 : 0x00;
  key.interpolation[3] = physics_off ? 0x0F : 0x00;
}

bool vmd_switch_at(const std::vector<VmdSwitchKey>& keys, float time, bool fallback) {
  if (keys.empty()) return fallback;
  // Finds the first key after `time`; the one before it is in force. With keys at 10 and 30, time
  // 10 or 29.5 gives the key at 10, and time 5 falls back to the first. Keys must be sorted.
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float t, const VmdSwitchKey& k) { return t < float(k.frame); });
  return (it == keys.begin() ? keys.front() : *(it - 1)).on != 0;
}

void vmd_set_linear(VmdBoneKey& key) {
  const uint8_t linear[4][4] = {{20, 20, 107, 107}, {20, 20, 107, 107}, {20, 20, 107, 107}, {20, 20, 107, 107}};
  vmd_set_curves(key, linear);
}

namespace {

// One converter per thread, opened on first use and reset before each conversion.
struct Cp932Converter {
  // A failed open is kept as -1, so every later non-empty conversion on that thread fails too.
  iconv_t cd = iconv_open("CP932", "UTF-8");
  ~Cp932Converter() {
    if (cd != iconv_t(-1)) iconv_close(cd);
  }
};

}  // namespace

bool mmd_utf8_to_cp932(const std::string& utf8, std::string& out) {
  // `out` must not be the same string as `utf8`, since it is emptied before the input is read. It
  // stays empty on failure.
  out.clear();
  if (utf8.empty()) return true;
  thread_local Cp932Converter conv;
  if (conv.cd == iconv_t(-1)) return false;
  // Null buffers return the converter to its initial state, so an earlier failed conversion cannot
  // affect this one.
  iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  std::string in = utf8;
  // A CP932 character takes at most 2 bytes and a UTF-8 one at least 1, so twice the input length
  // is enough.
  std::string buf(utf8.size() * 2 + 8, '\0');
  char* ip = in.data();
  size_t il = in.size();
  char* op = buf.data();
  size_t ol = buf.size();
  size_t r = iconv(conv.cd, &ip, &il, &op, &ol);
  bool ok = r != size_t(-1) && il == 0;
  // The call with no input flushes whatever the converter still holds and moves op, so it must
  // come before the length is taken.
  if (ok) ok = iconv(conv.cd, nullptr, nullptr, &op, &ol) != size_t(-1);
  if (!ok) return false;
  out.assign(buf.data(), size_t(op - buf.data()));
  return true;
}

std::string vmd_track_name(const std::string& utf8) {
  std::string s;
  if (!mmd_utf8_to_cp932(utf8, s)) return std::string();
  // Eight two-byte characters make 16 bytes, so the cut keeps seven and the first byte of the
  // eighth.
  if (s.size() > 15) s.resize(15);
  return s;
}
