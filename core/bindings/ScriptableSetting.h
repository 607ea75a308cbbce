#pragma once
// ScriptableSetting<T>: a player setting held in an authored asset. Its
// Observable is bound to the preference "Setting" + guid when the asset loads
// (before any object that reads it is created), with initialValue as the value
// of a fresh install; a bool is stored as 1 / 0.

#include <string>

#include "core/mvvm/ObservableData.h"
#include "core/mvvm/ObservableUtils.h"
#include "core/utils/GuidAsset.h"

namespace Core::MVVM::Bindings::Sounds {

template <class T>
class ScriptableSetting : public Core::Utils::GuidAsset {
 public:
  T initialValue{};

  // Made with the asset and kept for its whole life.
  Core::MVVM::ObservableData<T> Observable{T{}};

  std::string PrefKey() const { return "Setting" + guid; }

 protected:
  void OnAssetLoad() override { Core::MVVM::ObservableUtils::ConnectPref<T>(Observable, PrefKey(), initialValue); }
};

}  // namespace Core::MVVM::Bindings::Sounds
