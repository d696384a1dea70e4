// The community-model stand-in (see standin_model.h): the refined boxer, the physics corpus's 84-body figure fitted to
// its body (cloak strands simulated outright, hair and skirt strands with the bones' positions kept), strips of
// cloth and hair skinned to those chains, fingers in the gloves, twist, eye and fringe bones, four arm bodies.
#include "standin_model.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boxers_gen.h"
#include "physcorpus.h"
#include "refined_boxers.h"

namespace standin {

namespace {

using boxers::PI;

using physcorpus::add_bone;

// A chain of `links` bones from `at`, each `step` on from the last, and a tip bone; answers the chain's bones.
std::vector<int32_t> add_chain(PmxModel& m, const std::string& name, glm::vec3 at, glm::vec3 step, int links,
                               int32_t parent) {
  std::vector<int32_t> chain;
  for (int k = 0; k <= links; ++k) {
    parent = add_bone(m, name + (k == links ? std::string("_tip") : std::to_string(k)), at, parent);
    chain.push_back(parent);
    at += step;
  }
  return chain;
}

// A strip along a chain of bones (its last the tip): `rows` rows a link and `columns` across, `width` wide along
// `across`; a row between two bones is weighted between them by where it lies. Its triangles go at the end of the
// index list (the caller makes them a material).
void add_strip(PmxModel& m, const std::vector<int32_t>& chain, glm::vec3 across, float width, int rows,
               int columns) {
  const uint32_t first = uint32_t(m.vertices.size());
  const int links = int(chain.size()) - 1;
  if (links < 1 || rows < 1 || columns < 1) return;
  const int row_count = links * rows + 1;
  for (int r = 0; r < row_count; ++r) {
    const int k = std::min(r / rows, links - 1);
    const float t = float(r - k * rows) / float(rows);
    const glm::vec3 a = m.bones[size_t(chain[size_t(k)])].position;
    const glm::vec3 b = m.bones[size_t(chain[size_t(k + 1)])].position;
    const glm::vec3 along = glm::normalize(b - a);
    for (int c = 0; c <= columns; ++c) {
      PmxVertex v;
      v.position = a + (b - a) * t + across * (width * (float(c) / float(columns) - 0.5f));
      v.normal = glm::normalize(glm::cross(across, along));
      v.uv = {float(c) / float(columns), float(r) / float(row_count - 1)};
      // The tip bone is not simulated: the last link's rows all follow the link's own bone.
      const bool last = k + 1 == links;
      v.weight_type = last ? PmxBdef1 : PmxBdef2;
      v.bone[0] = chain[size_t(k)];
      v.bone[1] = last ? -1 : chain[size_t(k + 1)];
      v.weight[0] = last ? 1.0f : 1.0f - t;
      v.weight[1] = last ? 0.0f : t;
      m.vertices.push_back(v);
    }
  }
  const uint32_t stride = uint32_t(columns + 1);
  for (uint32_t r = 0; r + 1 < uint32_t(row_count); ++r)
    for (uint32_t c = 0; c < uint32_t(columns); ++c) {
      const uint32_t i = first + r * stride + c;
      m.indices.insert(m.indices.end(), {i, i + stride, i + 1, i + 1, i + stride, i + stride + 1});
    }
}

// A material over the indices from `first` to the end, outlined and seen from both sides, with texture `texture`.
void add_material(PmxModel& m, const std::string& name, size_t first, int32_t texture, glm::vec3 colour) {
  PmxMaterial mat = m.materials.front();
  mat.name = name;
  mat.name_en = name;
  mat.diffuse = glm::vec4(colour, 1.0f);
  mat.ambient = colour * 0.5f;
  mat.flags = uint8_t(mat.flags | PmxDoubleSided | PmxDrawEdge);
  mat.edge_size = 1.0f;
  mat.texture = texture;
  mat.index_count = int32_t(m.indices.size() - first);
  m.materials.push_back(mat);
}

// Five fingers of four bones (three joints and a tip) inside each glove, and a twist bone in each upper arm and
// forearm, as real models have them.
void add_hands(PmxModel& m) {
  const char* const fingers[5] = {"親指", "人指", "中指", "薬指", "小指"};
  for (int s = 0; s < 2; ++s) {
    const char* side = s == 0 ? "左" : "右";
    const int o = s == 0 ? 0 : boxers::BShoulderR - boxers::BShoulderL;
    const glm::vec3 arm = m.bones[size_t(boxers::BArmL + o)].position;
    const glm::vec3 elbow = m.bones[size_t(boxers::BElbowL + o)].position;
    const glm::vec3 wrist = m.bones[size_t(boxers::BWristL + o)].position;
    const glm::vec3 dir = glm::normalize(wrist - elbow);
    add_bone(m, std::string(side) + "腕捩", (arm + elbow) * 0.5f, boxers::BArmL + o);
    add_bone(m, std::string(side) + "手捩", (elbow + wrist) * 0.5f, boxers::BElbowL + o);
    for (int f = 0; f < 5; ++f) {
      const glm::vec3 base = wrist + dir * 0.3f + glm::vec3(0.0f, 0.0f, 0.09f * float(f - 2));
      add_chain(m, std::string(side) + fingers[f], base, dir * 0.12f, 3, boxers::BWristL + o);
    }
  }
  const int32_t eyes = add_bone(m, "両目", {0.0f, 12.05f, -0.8f}, boxers::BHead);
  add_bone(m, "左目", {0.3f, 12.05f, -0.8f}, eyes);
  add_bone(m, "右目", {-0.3f, 12.05f, -0.8f}, eyes);
}

}  // namespace

PmxModel make_model(int side) {
  PmxModel m = refined::refined_boxer(side, 6);  // about 28,900 vertices with the strips below
  m.textures = {"cloth.png", "hair.png", "print.png"};
  add_hands(m);

  // The figure's bodies and chains, fitted to the boxer: its hips, chest and head bones are the boxer's, the rest
  // appended; its places scaled so that its hips and head lie at the boxer's.
  const boxers::Proportions p;
  const float scale = (p.head_y - p.waist_y) / 5.0f;
  const auto fit = [&](glm::vec3 at) {
    return (at - glm::vec3(0.0f, 10.0f, 0.0f)) * scale + glm::vec3(0.0f, p.waist_y, 0.0f);
  };
  const PmxModel figure = physcorpus::figure();
  std::vector<int32_t> bone_of(figure.bones.size());
  bone_of[0] = boxers::BLower;
  bone_of[1] = boxers::BUpper2;
  bone_of[2] = boxers::BHead;
  for (size_t b = 3; b < figure.bones.size(); ++b) {
    const PmxBone& f = figure.bones[b];
    bone_of[b] = add_bone(m, f.name, fit(f.position), bone_of[size_t(f.parent)]);
  }
  const int32_t body_base = int32_t(m.rigid_bodies.size());
  for (PmxRigidBody r : figure.rigid_bodies) {
    r.bone = bone_of[size_t(r.bone)];
    r.position = fit(r.position);
    r.size *= scale;
    m.rigid_bodies.push_back(r);
  }
  for (PmxJoint j : figure.joints) {
    j.rigid_a += body_base;
    j.rigid_b += body_base;
    j.position = fit(j.position);
    j.move_lower *= scale;
    j.move_upper *= scale;
    m.joints.push_back(j);
  }
  // Followed spheres on the upper arms and forearms, which the hair and the cloak meet.
  for (int b : {boxers::BArmL, boxers::BElbowL, boxers::BArmR, boxers::BElbowR}) {
    PmxRigidBody r = m.rigid_bodies[size_t(body_base + 3)];  // a shoulder's sphere
    r.name = r.name_en = m.bones[size_t(b)].name_en;
    r.bone = b;
    r.position = (m.bones[size_t(b)].position + m.bones[size_t(b + 1)].position) * 0.5f;
    r.size = {0.35f, 0.0f, 0.0f};
    m.rigid_bodies.push_back(r);
  }
  m.rigid_index_size = 2;

  // Strips on the chains: the cloak's strands side by side, the hair strands, the skirt's panels round the hips.
  const auto chain_of = [&](const std::string& stem) {
    std::vector<int32_t> chain;
    for (size_t b = 0; b < m.bones.size(); ++b)
      if (m.bones[b].name.rfind(stem, 0) == 0 && m.bones[b].name.size() > stem.size() &&
          (m.bones[b].name.size() == stem.size() + 1 || m.bones[b].name.substr(stem.size()) == "tip"))
        chain.push_back(int32_t(b));
    return chain;
  };
  size_t first = m.indices.size();
  for (int s = 0; s < 6; ++s)
    add_strip(m, chain_of("cloak" + std::to_string(s) + "_"), {1, 0, 0}, 0.6f * scale, 4, 3);
  add_material(m, "マント", first, 2, side == 1 ? glm::vec3(0.55f, 0.1f, 0.12f) : glm::vec3(0.1f, 0.15f, 0.5f));
  first = m.indices.size();
  for (int s = 0; s < 6; ++s)
    add_strip(m, chain_of("hair" + std::to_string(s) + "_"), {1, 0, 0}, 0.3f * scale, 3, 2);
  // A fringe of seven short locks over the brow, on bones of their own that only the motion moves.
  for (int s = 0; s < 7; ++s) {
    const std::vector<int32_t> lock =
        add_chain(m, "前髪" + std::to_string(s) + "_", {0.2f * float(s - 3), 12.55f, -0.85f}, {0.0f, -0.13f, -0.04f},
                  3, boxers::BHead);
    add_strip(m, lock, {1, 0, 0}, 0.2f, 3, 2);
  }
  add_material(m, "髪束", first, 1, glm::vec3(0.2f, 0.14f, 0.1f));
  first = m.indices.size();
  for (int s = 0; s < 8; ++s) {
    const float a = 2.0f * PI * float(s) / 8.0f;
    add_strip(m, chain_of("skirt" + std::to_string(s) + "_"), {std::cos(a), 0.0f, -std::sin(a)},
              2.0f * PI * 1.6f * scale / 8.0f, 4, 4);
  }
  add_material(m, "スカート", first, 2, glm::vec3(0.85f, 0.85f, 0.8f));
  m.vertex_index_size = 4;
  return m;
}

bool write_models(const std::string& folder, Counts* counts) {
  if (!refined::write_texture(folder + "/cloth.png", 0) || !refined::write_texture(folder + "/hair.png", 1) ||
      !refined::write_texture(folder + "/print.png", 2))
    return false;
  for (int side = 1; side <= 2; ++side) {
    const PmxModel model = make_model(side);
    if (counts != nullptr)
      *counts = {model.vertices.size(), model.indices.size() / 3, model.materials.size(), model.textures.size(),
                 model.bones.size(), model.rigid_bodies.size(), model.joints.size()};
    if (!refined::write_model_and_motions(model, folder + (side == 1 ? "/player_red" : "/player_blue")))
      return false;
  }
  return true;
}

}  // namespace standin
