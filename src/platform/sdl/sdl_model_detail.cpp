// The SDL kit's reduced detail for models: every material's triangles simplified once at loading, drawn from the
// same skinned vertices while the scene runs at reduced detail (frames running late on a software renderer, where
// the cost of a frame goes with its triangles).
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/sdl_model_internal.h"

namespace {

// The share of a material's triangles to aim for: on our boxers refined to 28,813 vertices this takes a frame's
// processor time to less than half with no change to see at full resolution but a few outline pixels.
constexpr float KEEP_SHARE = 0.15f;
// No surface point moves further than this, in model units (our boxers stand about 12 tall, so about a pixel when a
// boxer fills half the screen's height): a material that cannot lose triangles within it keeps more.
constexpr float MAX_ERROR = 0.04f;

}  // namespace

void sdlk_build_reduced_detail(SdlkModel& model, std::vector<uint32_t>& indices) {
  const std::vector<glm::vec3>& position = model.mesh.position;  // the model at rest, fitted to the ring
  const float extent = position.empty()
                           ? 1.0f
                           : meshopt_simplifyScale(&position[0].x, position.size(), sizeof(glm::vec3));
  // A model with points at infinity or not numbers keeps its detail: its sizes mean nothing to the simplifier.
  bool finite = std::isfinite(extent);
  for (size_t i = 0; i < position.size() && finite; ++i)
    finite = std::isfinite(position[i].x) && std::isfinite(position[i].y) && std::isfinite(position[i].z);
  const float relative_error = extent > 0.0f ? MAX_ERROR / extent : 0.0f;
  std::vector<uint32_t> simplified;
  for (SdlkGpuMaterial& g : model.materials) {
    g.reduced_first = finite ? int32_t(indices.size()) : g.first;
    g.reduced_count = finite ? 0 : g.count;
    if (g.count <= 0 || !finite) continue;
    const uint32_t* source = model.pmx.indices.data() + g.first;
    const size_t count = size_t(g.count);
    const size_t target = size_t(float(count / 3) * KEEP_SHARE) * 3;
    simplified.resize(count);
    // Each material on its own, its borders with other materials kept where they are, so no crack opens between.
    const size_t kept = meshopt_simplify(simplified.data(), source, count, &position[0].x, position.size(),
                                         sizeof(glm::vec3), target, relative_error, meshopt_SimplifyLockBorder,
                                         nullptr);
    indices.insert(indices.end(), simplified.begin(), simplified.begin() + std::ptrdiff_t(kept));
    g.reduced_count = int32_t(kept);
  }
}
