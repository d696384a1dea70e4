// A stand-in for a community model for the drawing benchmarks: our refined boxer with a real model's structure added
// (fingers, twist and eye bones, hair, a cloak and a skirt on chains of bones swung by rigid bodies).
#pragma once
#include <cstddef>
#include <string>

#include "platform/mmd/pmx.h"

namespace standin {

// What a written stand-in holds.
struct Counts {
  size_t vertices = 0;   // vertices of one model
  size_t triangles = 0;  // triangles of one model
  size_t materials = 0;  // materials (most outlined)
  size_t textures = 0;   // texture files it names
  size_t bones = 0;      // bones, fingers and chains included
  size_t bodies = 0;     // rigid bodies, followed and simulated
  size_t joints = 0;     // joints between bodies
};

// The stand-in of a side (1 Red, 2 Blue) in memory.
PmxModel make_model(int side);

// Writes both stand-ins, their three textures and the boxers' sixteen motions each into `folder`, which must exist,
// under the game's file names; fills `counts` when given.
bool write_models(const std::string& folder, Counts* counts = nullptr);

}  // namespace standin
