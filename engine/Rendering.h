#pragma once
// Renderers and what they show. Nothing is drawn; every value is kept so tests
// can read back what would be on screen.
//
//  - Sprites, textures, meshes and materials are assets (World::CreateAsset),
//    shared by reference.
//  - A renderer's MaterialAt(i) / Material() is its own copy of the shared
//    material in that slot, made on first read and kept; writes to it never
//    reach the shared material or other renderers. SharedMaterialAt(i) is the
//    shared one.
//  - Material property ids (Material::PropertyId) are stable for the process.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace engine {

class Texture : public Asset {
  BRIO_ASSET(Texture)
 public:
  int width = 256;
  int height = 256;
};

class Sprite : public Asset {
  BRIO_ASSET(Sprite)
 public:
  Ref<Texture> texture;
  Rect rect{0, 0, 100, 100};
};

class Mesh : public Asset {
  BRIO_ASSET(Mesh)
 public:
  int vertexCount = 0;
  int blendShapeCount = 0;
};

class Material : public Asset {
  BRIO_ASSET(Material)
 public:
  // The same name gives the same id for the whole process; ids are never 0.
  static int PropertyId(std::string_view name);

  Color GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  Color GetColor(int propertyId) const;
  void SetColor(int propertyId, const Color& c);

  float GetFloat(int propertyId) const;  // 0 when never set
  float GetFloat(std::string_view name) const { return GetFloat(PropertyId(name)); }
  void SetFloat(int propertyId, float v) { floats_[propertyId] = v; }
  void SetFloat(std::string_view name, float v) { SetFloat(PropertyId(name), v); }
  bool HasFloat(int propertyId) const { return floats_.count(propertyId) != 0; }

  Ref<Texture> MainTexture() const { return mainTexture_; }
  void SetMainTexture(Ref<Texture> t) { mainTexture_ = t; }
  Vector2 MainTextureOffset() const { return mainTextureOffset_; }
  void SetMainTextureOffset(const Vector2& o) { mainTextureOffset_ = o; }
  Vector2 MainTextureScale() const { return mainTextureScale_; }
  void SetMainTextureScale(const Vector2& s) { mainTextureScale_ = s; }

  // A fresh material with the same values, named "<name> (Instance)".
  std::unique_ptr<Material> Copy() const;

 private:
  Color color_ = Color::White();
  std::map<int, Color> colors_;
  std::map<int, float> floats_;
  Ref<Texture> mainTexture_;
  Vector2 mainTextureOffset_{0, 0};
  Vector2 mainTextureScale_{1, 1};
};

class Renderer : public Component {
  BRIO_COMPONENT(Renderer, Component)

 public:
  std::size_t MaterialCount() const { return shared_.size(); }
  Ref<Material> SharedMaterial() const { return shared_.empty() ? Ref<Material>() : shared_.front(); }
  Ref<Material> SharedMaterialAt(std::size_t index) const;
  const std::vector<Ref<Material>>& SharedMaterials() const { return shared_; }
  // Puts a shared material in slot 0 (a renderer without slots gets one) and
  // drops the own copy of that slot.
  void SetSharedMaterial(Ref<Material> m);
  void SetSharedMaterials(std::vector<Ref<Material>> materials);

  // The renderer's own copy of slot 0 / slot i, made on first read. A renderer
  // without slots gets one holding a default material. Throws std::out_of_range
  // for a slot it does not have.
  Material& GetMaterial() { return MaterialAt(0); }
  Material& MaterialAt(std::size_t index);
  // The renderer now uses `m` in slot 0 (as a shared material).
  void SetMaterial(Ref<Material> m) { SetSharedMaterial(m); }
  bool HasOwnMaterial(std::size_t index) const;

  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int o) { sortingOrder_ = o; }

  void CopySettingsFrom(const Component& src, const CloneMap& map) override;

 private:
  std::vector<Ref<Material>> shared_;
  std::vector<std::unique_ptr<Material>> own_;  // by slot; null until read
  int sortingOrder_ = 0;
};

class MeshRenderer : public Renderer {
  BRIO_COMPONENT(MeshRenderer, Renderer)
};

class MeshFilter : public Component {
  BRIO_COMPONENT(MeshFilter, Component)
 public:
  Ref<Mesh> SharedMesh() const { return mesh_; }
  void SetSharedMesh(Ref<Mesh> m) { mesh_ = m; }
  BRIO_FIELDS(mesh_)

 private:
  Ref<Mesh> mesh_;
};

class SkinnedMeshRenderer : public Renderer {
  BRIO_COMPONENT(SkinnedMeshRenderer, Renderer)
 public:
  Ref<Mesh> SharedMesh() const { return mesh_; }
  // Weights of indexes the new mesh does not have are dropped.
  void SetSharedMesh(Ref<Mesh> m);
  int BlendShapeCount() const;
  // An index outside the mesh's blend shapes logs an error and changes nothing.
  void SetBlendShapeWeight(int index, float weight);
  float GetBlendShapeWeight(int index) const;  // 0 when never set or out of range

  BRIO_FIELDS(mesh_)

 private:
  Ref<Mesh> mesh_;
  std::map<int, float> weights_;
};

class SpriteRenderer : public Renderer {
  BRIO_COMPONENT(SpriteRenderer, Renderer)
 public:
  Color GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  Ref<Sprite> GetSprite() const { return sprite_; }
  void SetSprite(Ref<Sprite> s) { sprite_ = s; }
  bool FlipX() const { return flipX_; }
  void SetFlipX(bool f) { flipX_ = f; }

  BRIO_FIELDS(color_, sprite_, flipX_)

 private:
  Color color_ = Color::White();
  Ref<Sprite> sprite_;
  bool flipX_ = false;
};

// A polyline through points, in world space or in the object's local space.
class LineRenderer : public Renderer {
  BRIO_COMPONENT(LineRenderer, Renderer)
 public:
  int PositionCount() const { return static_cast<int>(positions_.size()); }
  // New points start at the origin; negative counts read as 0.
  void SetPositionCount(int count);
  // An index outside [0, count) logs an error and changes nothing.
  void SetPosition(int index, const Vector3& p);
  Vector3 GetPosition(int index) const;  // zero out of range
  void SetPositions(std::vector<Vector3> points) { positions_ = std::move(points); }
  const std::vector<Vector3>& Positions() const { return positions_; }
  bool UseWorldSpace() const { return worldSpace_; }
  void SetUseWorldSpace(bool w) { worldSpace_ = w; }
  // The points in world space, whatever the mode.
  std::vector<Vector3> WorldPositions() const;
  float Width() const { return width_; }
  void SetWidth(float w) { width_ = w; }
  Color GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }

  BRIO_FIELDS(positions_, worldSpace_, width_, color_)

 private:
  std::vector<Vector3> positions_;
  bool worldSpace_ = true;
  float width_ = 0.1f;
  Color color_ = Color::White();
};

}  // namespace engine
