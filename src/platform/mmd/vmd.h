// VMD motions as plain records (bone and morph keys grouped by name), and the reader that fills them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// Names are kept as the file's CP932 bytes, up to the first NUL (at most 15 bytes for bones and morphs, 20 for the
// model); a name cut at 15 bytes may end in the middle of a character.

// The 64-byte interpolation block of a bone key holds four cubic Béziers from (0,0) to (127,127), for X, Y and Z
// translation and for rotation (curve 0..3). Curve k reads x1, y1, x2, y2 from bytes 16k+0, 16k+4, 16k+8, 16k+12;
// bytes 2 and 3 carry the physics switch (00 00 physics on, 63 0F off), not curve data.
enum VmdCurve : int { VmdCurveX = 0, VmdCurveY = 1, VmdCurveZ = 2, VmdCurveRotation = 3 };

struct VmdBoneKey {
  uint32_t frame = 0;
  glm::vec3 translation{0.0f};    // offset from the bind pose, model units
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // stored x, y, z, w in the file
  uint8_t interpolation[64]{};    // see above; vmd_set_curves fills it
};

struct VmdMorphKey {
  uint32_t frame = 0;
  float weight = 0.0f;
};

struct VmdBoneTrack {
  std::string name;               // CP932 bytes
  std::vector<VmdBoneKey> keys;   // sorted by frame after reading (stable: keys of one frame keep file order)
};

struct VmdMorphTrack {
  std::string name;               // CP932 bytes
  std::vector<VmdMorphKey> keys;  // sorted by frame after reading
};

// A switch key: from `frame` on (until the next key) the switch is `on`.
struct VmdSwitchKey {
  uint32_t frame = 0;
  uint8_t on = 1;                 // 1 on, 0 off
};

// The on/off switch of one IK bone, gathered from the property keys.
struct VmdIkTrack {
  std::string name;               // CP932 bytes (up to 20)
  std::vector<VmdSwitchKey> keys; // sorted by frame after reading
};

struct VmdMotion {
  std::string model_name;         // CP932 bytes; informative only
  std::vector<VmdBoneTrack> bones;    // one track per distinct name, in order of first appearance
  std::vector<VmdMorphTrack> morphs;  // one track per distinct name, in order of first appearance
  std::vector<VmdSwitchKey> visible;  // the model's visibility, one key per property key, sorted by frame
  std::vector<VmdIkTrack> iks;        // IK switches, one track per distinct name, in order of first appearance
  uint32_t last_frame = 0;        // the largest key frame of any bone or morph key (0 with no keys); switch keys
                                  // do not lengthen a motion
};

// Reads a VMD file ("Vocaloid Motion Data 0002" with a 20-byte model name, or the older "Vocaloid Motion Data file"
// with a 10-byte one): bone keys, morph keys, and the property keys (visibility and IK switches) after the camera,
// light and shadow sections, which are skipped. A file that ends before a section counts it as empty. On failure
// answers false with a message in `error`.
bool vmd_read(const uint8_t* data, size_t size, VmdMotion& out, std::string& error);
bool vmd_read_file(const char* path, VmdMotion& out, std::string& error);

// Fills a key's interpolation block in the layout MMD writes: curves[k] = {x1, y1, x2, y2} (0..127) for curve k,
// and the physics switch in bytes 2 and 3 (physics_off: 63 0F, else 00 00).
void vmd_set_curves(VmdBoneKey& key, const uint8_t curves[4][4], bool physics_off = false);
// The linear curve (20, 20, 107, 107) on all four.
void vmd_set_linear(VmdBoneKey& key);
// A switch's state at `time`: the last key at or before it; before the first key the first; `fallback` with no keys.
bool vmd_switch_at(const std::vector<VmdSwitchKey>& keys, float time, bool fallback);

// Converts UTF-8 text to CP932 bytes (glibc iconv "CP932"); false if some character has no CP932 form.
bool mmd_utf8_to_cp932(const std::string& utf8, std::string& out);
// A VMD track name for a UTF-8 model name: its CP932 bytes cut at 15 bytes (the cut may split a character).
// Names with no CP932 form give an empty string.
std::string vmd_track_name(const std::string& utf8);
