#pragma once
// AViewModel: base of every view model. Its observables and commands are public
// members created with it; the constructor registers each under its property
// name so that bindings find it by name:
//
//   class ModelWindow : public Core::MVVM::AViewModel {
//     BRIO_COMPONENT(ModelWindow, Core::MVVM::AViewModel)
//    public:
//     ObservableData<bool> Visible{false};
//     ObservableCommand<> Closed;
//     ModelWindow() { BRIO_EXPOSE(Visible, Closed); }
//   };
//
// GetData<T>, GetCommand and GetCommand<T> match the name exactly (case
// sensitive; a derived class's registration of a name replaces its base's). A
// name that is not registered logs a warning ending in " not found (Property
// required)" and yields null; a registered name of another kind or T, or a
// getter that yields null, yields null without a warning.

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/mvvm/ObservableTypeName.h"
#include "engine/Fields.h"

namespace Core::MVVM {

class AViewModel : public BrioBehaviour {
  BRIO_COMPONENT(AViewModel, BrioBehaviour)

 public:
  template <class T>
  ObservableData<T>* GetData(std::string_view key) {
    return static_cast<ObservableData<T>*>(
        Lookup(key, typeid(ObservableData<T>), [] { return "ObservableData<" + ObservableTypeName<T>() + ">"; }));
  }

  ObservableCommand<>* GetCommand(std::string_view key) {
    return static_cast<ObservableCommand<>*>(
        Lookup(key, typeid(ObservableCommand<>), [] { return std::string("ObservableCommand"); }));
  }

  template <class T>
  ObservableCommand<T>* GetCommand(std::string_view key) {
    return static_cast<ObservableCommand<T>*>(Lookup(
        key, typeid(ObservableCommand<T>), [] { return "ObservableCommand<" + ObservableTypeName<T>() + ">"; }));
  }

  // Whether a property of that name is registered (any kind).
  bool HasProperty(std::string_view key) const { return Find(key) != nullptr; }

 protected:
  AViewModel() = default;

  template <class T>
  void Expose(std::string name, ObservableData<T>& data) {
    Register(std::move(name), typeid(ObservableData<T>), &data, {});
  }
  template <class T>
  void Expose(std::string name, ObservableCommand<T>& command) {
    Register(std::move(name), typeid(ObservableCommand<T>), &command, {});
  }
  // A property whose observable is read at lookup time (one that lives in an
  // assigned setting, say); the getter may return null.
  template <class O>
  void ExposeGetter(std::string name, std::function<O*()> get) {
    Register(std::move(name), typeid(O), nullptr, [get = std::move(get)]() -> void* { return get(); });
  }

 private:
  struct Property {
    std::string name;
    std::type_index type;
    void* direct;
    std::function<void*()> get;
  };

  void Register(std::string name, std::type_index type, void* direct, std::function<void*()> get);
  const Property* Find(std::string_view key) const;
  void* Lookup(std::string_view key, std::type_index type, std::string (*kindText)());

  std::vector<Property> properties_;
};

}  // namespace Core::MVVM

#define BRIO_PP_EXPOSE_ONE(m) this->Expose(#m, this->m);
// Registers members under their own names: BRIO_EXPOSE(Visible, Closed).
#define BRIO_EXPOSE(...) BRIO_PP_FOR_EACH(BRIO_PP_EXPOSE_ONE, __VA_ARGS__)
