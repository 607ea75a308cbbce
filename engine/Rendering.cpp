/*
 * Holds what renderers show: material values, shared materials and per-renderer copies, blend
 * shape weights and line points. Shared materials sit in shared_ and own copies in own_, both
 * indexed by slot; own_ is never longer than shared_ and is grown when MaterialAt needs it.
 * Changing a slot's shared material drops the own copy, so the next MaterialAt copies from the new
 * one. A bad blend shape or line index is logged on write, while a bad material slot throws.
 */
#include "engine/Rendering.h"

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

// --- Material ---------------------------------------------------------------------------------

int Material::PropertyId(std::string_view name) {
  static std::mutex mutex;
  // Allocated once and not freed, so ids can still be looked up while other statics are being
  // destroyed at exit.
  static auto* ids = new std::unordered_map<std::string, int>();
  std::lock_guard lock(mutex);
  // The size is read before the insert, so the first name gets 1 and the second 2. Nothing is
  // erased, so no id is handed out twice; a known name keeps its entry.
  auto [it, added] = ids->try_emplace(std::string(name), static_cast<int>(ids->size()) + 1);
  return it->second;
}

Color Material::GetColor(int propertyId) const {
  auto it = colors_.find(propertyId);
  return it == colors_.end() ? Color::Clear() : it->second;
}

void Material::SetColor(int propertyId, const Color& c) { colors_[propertyId] = c; }

float Material::GetFloat(int propertyId) const {
  auto it = floats_.find(propertyId);
  return it == floats_.end() ? 0.f : it->second;
}

// The property maps are copied by value, but the texture stays the same shared asset. Copying a
// copy adds the suffix again.
std::unique_ptr<Material> Material::Copy() const {
  auto m = std::make_unique<Material>();
  m->SetName(Name() + " (Instance)");
  m->color_ = color_;
  m->colors_ = colors_;
  m->floats_ = floats_;
  m->mainTexture_ = mainTexture_;
  m->mainTextureOffset_ = mainTextureOffset_;
  m->mainTextureScale_ = mainTextureScale_;
  return m;
}

// --- Renderer ---------------------------------------------------------------------------------

Ref<Material> Renderer::SharedMaterialAt(std::size_t index) const {
  return index < shared_.size() ? shared_[index] : Ref<Material>();
}

void Renderer::SetSharedMaterial(Ref<Material> m) {
  if (shared_.empty()) shared_.emplace_back();
  shared_[0] = m;
  // This ends the life of the old copy, so a Material& taken earlier from GetMaterial() must not
  // be used afterwards.
  if (!own_.empty()) own_[0].reset();
}

void Renderer::SetSharedMaterials(std::vector<Ref<Material>> materials) {
  shared_ = std::move(materials);
  own_.clear();
}

Material& Renderer::MaterialAt(std::size_t index) {
  // Slot 0 is the one slot made on demand: index 1 on a renderer without slots still throws.
  if (shared_.empty() && index == 0) shared_.emplace_back();
  if (index >= shared_.size())
    throw std::out_of_range("Material index " + std::to_string(index) + " is out of range: " + DebugName() +
                            " has " + std::to_string(shared_.size()) + " materials.");
  // The copies are held by pointer, so references handed out for other slots stay valid when the
  // vector grows.
  if (own_.size() < shared_.size()) own_.resize(shared_.size());
  if (!own_[index]) {
    // TryGet gives null for an empty slot and for a destroyed material alike, so both end up with
    // a default material instead of an exception.
    if (Material* shared = shared_[index].TryGet()) {
      own_[index] = shared->Copy();
    } else {
      own_[index] = std::make_unique<Material>();
      own_[index]->SetName("Default (Instance)");
    }
  }
  return *own_[index];
}

bool Renderer::HasOwnMaterial(std::size_t index) const { return index < own_.size() && own_[index] != nullptr; }

void Renderer::CopySettingsFrom(const Component& src, const CloneMap& map) {
  Component::CopySettingsFrom(src, map);
  const auto& s = static_cast<const Renderer&>(src);
  CloneField(shared_, s.shared_, map);
  sortingOrder_ = s.sortingOrder_;
  // Own copies are not carried over: the clone makes its own from the shared material on first
  // read, without changes made to the source's copies.
  own_.clear();
}

// --- SkinnedMeshRenderer ----------------------------------------------------------------------

void SkinnedMeshRenderer::SetSharedMesh(Ref<Mesh> m) {
  mesh_ = m;
  const int count = BlendShapeCount();
  // With weights at 0, 3 and 5, a new mesh of 4 blend shapes keeps 0 and 3. No mesh, or a
  // destroyed one, counts 0 shapes and drops them all.
  std::erase_if(weights_, [count](const auto& kv) { return kv.first >= count; });
}

int SkinnedMeshRenderer::BlendShapeCount() const {
  const Mesh* m = mesh_.TryGet();
  return m != nullptr ? m->blendShapeCount : 0;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (index < 0 || index >= BlendShapeCount()) {
    Console::LogError("Blend shape index " + std::to_string(index) + " is out of range (" +
                          std::to_string(BlendShapeCount()) + " blend shapes): " + Owner().Path(),
                      this);
    return;
  }
  weights_[index] = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  auto it = weights_.find(index);
  return it == weights_.end() ? 0.f : it->second;
}

// --- LineRenderer ----------------------------------------------------------------------------

void LineRenderer::SetPositionCount(int count) { positions_.resize(count < 0 ? 0 : static_cast<std::size_t>(count)); }

void LineRenderer::SetPosition(int index, const Vector3& p) {
  if (index < 0 || index >= PositionCount()) {
    Console::LogError("Line position index " + std::to_string(index) + " is out of range (" +
                          std::to_string(PositionCount()) + " points): " + Owner().Path(),
                      this);
    return;
  }
  positions_[static_cast<std::size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= PositionCount()) return {0, 0, 0};
  return positions_[static_cast<std::size_t>(index)];
}

// Local points are transformed anew on each call, so the result follows the object's transform at
// that moment.
std::vector<Vector3> LineRenderer::WorldPositions() const {
  if (worldSpace_) return positions_;
  std::vector<Vector3> out;
  out.reserve(positions_.size());
  for (const auto& p : positions_) out.push_back(GetTransform().TransformPoint(p));
  return out;
}

}  // namespace engine
