// Skinning data from a PMX model, vertex and UV morphs, and CPU skinning (BDEF1/2/4, SDEF; QDEF as BDEF4).
#include <algorithm>
#include <cmath>

#include "platform/mmd/pose.h"

bool mmd_mesh_build(const PmxModel& model, MmdMesh& mesh, std::string& error) {
  mesh = MmdMesh{};
  size_t n = model.vertices.size();
  size_t nb = model.bones.size();
  mesh.position.resize(n);
  mesh.normal.resize(n);
  mesh.uv.resize(n);
  for (int k = 0; k < model.add_uv_count && k < 4; ++k) mesh.add_uv[k].resize(n);
  mesh.bone.resize(n);
  mesh.weight.resize(n);
  mesh.sdef.assign(n, 0);
  mesh.sdef_c.assign(n, glm::vec3(0.0f));
  mesh.sdef_r0.assign(n, glm::vec3(0.0f));
  mesh.sdef_r1.assign(n, glm::vec3(0.0f));
  for (size_t i = 0; i < n; ++i) {
    const PmxVertex& v = model.vertices[i];
    mesh.position[i] = v.position;
    float len = glm::length(v.normal);
    mesh.normal[i] = len > 1e-12f && std::isfinite(len) ? v.normal / len : glm::vec3(0.0f, 1.0f, 0.0f);
    mesh.uv[i] = v.uv;
    for (int k = 0; k < model.add_uv_count && k < 4; ++k) mesh.add_uv[k][i] = v.add_uv[k];
    int used = v.weight_type == PmxBdef1 ? 1 : (v.weight_type == PmxBdef2 || v.weight_type == PmxSdef) ? 2 : 4;
    if (v.weight_type > PmxQdef) {
      error = "vertex " + std::to_string(i) + " has an unknown weight type";
      return false;
    }
    glm::ivec4 b(0);
    glm::vec4 w(0.0f);
    for (int k = 0; k < used; ++k) {
      if (v.bone[k] < -1 || v.bone[k] >= int64_t(nb)) {
        error = "vertex " + std::to_string(i) + " refers to a missing bone";
        return false;
      }
      if (v.bone[k] >= 0) {
        b[k] = v.bone[k];
        w[k] = used == 1 ? 1.0f : (std::isfinite(v.weight[k]) ? v.weight[k] : 0.0f);
      }
    }
    if (used == 2) w[1] = v.bone[1] >= 0 ? 1.0f - w[0] : 0.0f;
    float sum = w.x + w.y + w.z + w.w;
    if (sum > 1e-6f) {
      if (std::fabs(sum - 1.0f) > 1e-4f) w /= sum;
    } else {
      w = glm::vec4(0.0f);
      for (int k = 0; k < used; ++k)
        if (v.bone[k] >= 0) { w[k] = 1.0f; break; }  // no weight at all: the first bone carries it
    }
    mesh.bone[i] = b;
    mesh.weight[i] = w;
    if (v.weight_type == PmxSdef && v.bone[0] >= 0 && v.bone[1] >= 0) {
      glm::vec3 c = v.sdef_c, r0 = v.sdef_r0, r1 = v.sdef_r1;
      bool degenerate = glm::length(c - r0) < 1e-5f && glm::length(c - r1) < 1e-5f;
      if (!degenerate) {
        glm::vec3 rw = r0 * w[0] + r1 * w[1];
        glm::vec3 r0c = c + r0 - rw, r1c = c + r1 - rw;
        mesh.sdef[i] = 1;
        mesh.sdef_c[i] = c;
        mesh.sdef_r0[i] = (c + r0c) * 0.5f;
        mesh.sdef_r1[i] = (c + r1c) * 0.5f;
      }
    }
  }
  return true;
}

void mmd_morph_vertices(const MmdRig& rig, const MmdPose& pose, const MmdMesh& mesh, std::vector<glm::vec3>& position,
                        std::vector<glm::vec2>& uv) {
  size_t n = mesh.position.size();
  position.assign(mesh.position.begin(), mesh.position.end());
  uv.assign(mesh.uv.begin(), mesh.uv.end());
  if (!pose.vertex_morphs_active || pose.morph_weight.size() != rig.morphs.size()) return;
  for (size_t m = 0; m < rig.morphs.size(); ++m) {
    float w = pose.morph_weight[m];
    if (w == 0.0f) continue;
    const PmxMorph& mp = rig.morphs[m];
    if (mp.type == PmxMorphVertex) {
      for (const PmxVertexOffset& o : mp.vertex)
        if (size_t(o.vertex) < n) position[size_t(o.vertex)] += o.offset * w;
    } else if (mp.type == PmxMorphUv) {
      for (const PmxUvOffset& o : mp.uv)
        if (size_t(o.vertex) < n) uv[size_t(o.vertex)] += glm::vec2(o.offset) * w;
    }
  }
}

void mmd_skin(const MmdMesh& mesh, const MmdPose& pose, const glm::vec3* position, glm::vec3* out_position,
              glm::vec3* out_normal) {
  mmd_skin_range(mesh, pose, position, out_position, out_normal, 0, mesh.position.size());
}

void mmd_skin_range(const MmdMesh& mesh, const MmdPose& pose, const glm::vec3* position, glm::vec3* out_position,
                    glm::vec3* out_normal, size_t first, size_t end) {
  end = std::min(end, mesh.position.size());
  const int32_t nb = int32_t(pose.skin.size());
  for (size_t i = first; i < end; ++i) {
    const glm::ivec4 b = mesh.bone[i];
    const glm::vec4 w = mesh.weight[i];
    const glm::vec3 p = position[i];
    const glm::vec3 nrm = mesh.normal[i];
    // No bones, a mesh built for another model, or a vertex that no bone carries: it stays where it is.
    if (nb == 0 || b.x >= nb || b.y >= nb || b.z >= nb || b.w >= nb || w.x + w.y + w.z + w.w == 0.0f) {
      out_position[i] = p;
      out_normal[i] = nrm;
      continue;
    }
    if (mesh.sdef[i]) {
      const glm::mat4& m0 = pose.skin[size_t(b.x)];
      const glm::mat4& m1 = pose.skin[size_t(b.y)];
      glm::quat q = glm::slerp(pose.world_rotation[size_t(b.x)], pose.world_rotation[size_t(b.y)], w.y);
      glm::vec3 c = mesh.sdef_c[i];
      out_position[i] = q * (p - c) + glm::vec3(m0 * glm::vec4(mesh.sdef_r0[i], 1.0f)) * w.x +
                        glm::vec3(m1 * glm::vec4(mesh.sdef_r1[i], 1.0f)) * w.y;
      out_normal[i] = q * nrm;
      continue;
    }
    // Blend the top three rows of the four matrices (they are rigid: the bottom row is 0 0 0 1).
    float m[12];
    const float* s0 = &pose.skin[size_t(b.x)][0][0];
    for (int k = 0; k < 4; ++k) {
      m[k * 3 + 0] = s0[k * 4 + 0] * w.x;
      m[k * 3 + 1] = s0[k * 4 + 1] * w.x;
      m[k * 3 + 2] = s0[k * 4 + 2] * w.x;
    }
    for (int j = 1; j < 4; ++j) {
      float wj = w[j];
      if (wj == 0.0f) continue;
      const float* sj = &pose.skin[size_t(b[j])][0][0];
      for (int k = 0; k < 4; ++k) {
        m[k * 3 + 0] += sj[k * 4 + 0] * wj;
        m[k * 3 + 1] += sj[k * 4 + 1] * wj;
        m[k * 3 + 2] += sj[k * 4 + 2] * wj;
      }
    }
    out_position[i] = glm::vec3(m[0] * p.x + m[3] * p.y + m[6] * p.z + m[9], m[1] * p.x + m[4] * p.y + m[7] * p.z + m[10],
                                m[2] * p.x + m[5] * p.y + m[8] * p.z + m[11]);
    glm::vec3 tn(m[0] * nrm.x + m[3] * nrm.y + m[6] * nrm.z, m[1] * nrm.x + m[4] * nrm.y + m[7] * nrm.z,
                 m[2] * nrm.x + m[5] * nrm.y + m[8] * nrm.z);
    float len2 = glm::dot(tn, tn);
    out_normal[i] = len2 > 1e-20f ? tn / std::sqrt(len2) : nrm;
  }
}
