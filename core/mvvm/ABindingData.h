#pragma once
// ABindingData<T>: binds OnValue to the view model's ObservableData<T> named by
// `property`. OnValue runs at once with the current value during creation, then
// on every change. Concrete bindings override OnValue; one that also overrides
// OnCreate or OnDestroy calls this base's.

#include <string>

#include "core/mvvm/ABinding.h"
#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableData.h"

namespace Core::MVVM {

template <class T>
class ABindingData : public ABinding {
  BRIO_COMPONENT(ABindingData, ABinding)

 public:
  std::string property;
  BRIO_FIELDS(property)

  // The bound observable, or null. A miss is looked up again on the next read
  // (and warned about again when the name is not registered). Null once the
  // view model is gone: the observable lived in it.
  ObservableData<T>* Data() {
    auto vm = VM();
    if (!vm) return nullptr;
    if (data_ == nullptr) data_ = vm->template GetData<T>(property);
    return data_;
  }

  bool IsValid() override { return Data() != nullptr; }

 protected:
  void OnCreate() override {
    if (auto* d = Data()) d->AddListener(ValueListener());
  }
  void OnDestroy() override {
    if (auto* d = Data()) d->RemoveListener(ValueListener());
  }

  virtual void OnValue(const T& value) { (void)value; }

 private:
  Listener<T> ValueListener() { return MakeListener<&ABindingData::OnValue>(this); }

  ObservableData<T>* data_ = nullptr;
};

}  // namespace Core::MVVM
