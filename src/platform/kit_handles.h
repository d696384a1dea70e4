// The kit's handles: one 32-bit value per object, each kind in its own one-field record so that a sound cannot be
// passed where a font is expected. -1 is none: every call given it (or a handle that failed) does nothing.
#pragma once
#include <cstdint>

struct KitFont {
  int32_t id;  // the kit's number of a created font, -1 none
};
struct KitSound {
  int32_t id;  // the kit's number of a loaded sound, -1 none
};
struct KitImage {
  int32_t id;  // the kit's number of one loaded image (one part of a divided sheet), -1 none
};
struct KitModel {
  int32_t id;  // the kit's number of a loaded model with its motions, -1 none
};
struct KitMotion {
  int32_t id;  // a motion attached to a model (the attach index), -1 none
};
struct KitFile {
  int32_t id;  // an open file stream, -1 none
};
struct KitSearch {
  int32_t id;  // a running directory search, -1 none
};

inline constexpr KitFont NO_FONT{-1};
inline constexpr KitSound NO_SOUND{-1};
inline constexpr KitImage NO_IMAGE{-1};
inline constexpr KitModel NO_MODEL{-1};
inline constexpr KitMotion NO_MOTION{-1};
inline constexpr KitFile NO_FILE{-1};
inline constexpr KitSearch NO_SEARCH{-1};

// Handles of one kind compare by their number.
template <typename Handle>
constexpr bool same_handle(Handle a, Handle b) {
  return a.id == b.id;
}
