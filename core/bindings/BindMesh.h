#pragma once
// Bindings that put a value into the mesh filter or renderer on their own
// object (added when missing): its mesh, material, a material's colour or a
// blend shape's weight. Colours go to the renderer's own material copies,
// never to the shared materials.

#include <vector>

#include "core/mvvm/ABindingData.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace Core::MVVM::ViewModels::Mesh {

class BindMesh : public ABindingData<engine::Ref<engine::Mesh>> {
  BRIO_COMPONENT(BindMesh, ABindingData<engine::Ref<engine::Mesh>>)

 protected:
  void OnValue(const engine::Ref<engine::Mesh>& value) override {
    ResolveComponent<engine::MeshFilter>(true)->SetSharedMesh(value);
  }
};

class BindSkinnedMesh : public ABindingData<engine::Ref<engine::Mesh>> {
  BRIO_COMPONENT(BindSkinnedMesh, ABindingData<engine::Ref<engine::Mesh>>)

 protected:
  void OnValue(const engine::Ref<engine::Mesh>& value) override {
    ResolveComponent<engine::SkinnedMeshRenderer>(true)->SetSharedMesh(value);
  }
};

class BindMeshMaterial : public ABindingData<engine::Ref<engine::Material>> {
  BRIO_COMPONENT(BindMeshMaterial, ABindingData<engine::Ref<engine::Material>>)

 protected:
  void OnValue(const engine::Ref<engine::Material>& value) override {
    ResolveComponent<engine::MeshRenderer>(true)->SetMaterial(value);
  }
};

class BindSkinnedMaterial : public ABindingData<engine::Ref<engine::Material>> {
  BRIO_COMPONENT(BindSkinnedMaterial, ABindingData<engine::Ref<engine::Material>>)

 protected:
  void OnValue(const engine::Ref<engine::Material>& value) override {
    ResolveComponent<engine::SkinnedMeshRenderer>(true)->SetMaterial(value);
  }
};

namespace detail {
// Colours material `matIndex` of the renderer; an index the renderer lacks is
// warned about and changes nothing.
void SetMaterialColor(const engine::Component& binding, engine::Renderer& renderer, int matIndex, const engine::Color& c);
}  // namespace detail

class BindMeshColor : public ABindingData<engine::Color> {
  BRIO_COMPONENT(BindMeshColor, ABindingData<engine::Color>)

 public:
  int matIndex = 0;
  BRIO_FIELDS(matIndex)

 protected:
  void OnValue(const engine::Color& value) override {
    detail::SetMaterialColor(*this, *ResolveComponent<engine::MeshRenderer>(true), matIndex, value);
  }
};

class BindSkinnedMeshColor : public ABindingData<engine::Color> {
  BRIO_COMPONENT(BindSkinnedMeshColor, ABindingData<engine::Color>)

 public:
  int matIndex = 0;
  BRIO_FIELDS(matIndex)

 protected:
  void OnValue(const engine::Color& value) override {
    detail::SetMaterialColor(*this, *ResolveComponent<engine::SkinnedMeshRenderer>(true), matIndex, value);
  }
};

// Weight of blend shape `index` = minValue + v x (maxValue - minValue), with v
// the value clamped to [0, 1].
class BindBlendShape : public ABindingData<float> {
  BRIO_COMPONENT(BindBlendShape, ABindingData<float>)

 public:
  int index = 0;
  float minValue = 0.f;
  float maxValue = 100.f;
  BRIO_FIELDS(index, minValue, maxValue)

 protected:
  void OnValue(const float& value) override;
};

}  // namespace Core::MVVM::ViewModels::Mesh

// The skinned renderer's material is `levels` at the value clamped to the
// list; nothing happens when that entry is none or the list is empty.
class BindSkinnedMaterialInt : public Core::MVVM::ABindingData<int> {
  BRIO_COMPONENT(BindSkinnedMaterialInt, Core::MVVM::ABindingData<int>)

 public:
  std::vector<engine::Ref<engine::Material>> levels;
  BRIO_FIELDS(levels)

 protected:
  void OnValue(const int& value) override;
};
