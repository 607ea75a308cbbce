#pragma once
// ABindingCommand<> and ABindingCommand<T>: bind OnCommand to the view model's
// ObservableCommand<> / ObservableCommand<T> named by `property`. OnCommand is
// not called at subscription, only on every emission. Concrete bindings
// override OnCommand; one that also overrides OnCreate or OnDestroy calls this
// base's.

#include <string>

#include "core/mvvm/ABinding.h"
#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableCommand.h"

namespace Core::MVVM {

template <class T = void>
class ABindingCommand : public ABinding {
  BRIO_COMPONENT(ABindingCommand, ABinding)

 public:
  std::string property;
  BRIO_FIELDS(property)

  // The bound command, or null; a miss is looked up again on the next read.
  ObservableCommand<T>* Command() {
    auto vm = VM();
    if (!vm) return nullptr;
    if (command_ == nullptr) command_ = vm->template GetCommand<T>(property);
    return command_;
  }

  bool IsValid() override { return Command() != nullptr; }

 protected:
  void OnCreate() override {
    if (auto* c = Command()) c->AddListener(CommandListener());
  }
  void OnDestroy() override {
    if (auto* c = Command()) c->RemoveListener(CommandListener());
  }

  virtual void OnCommand(const T& payload) { (void)payload; }

 private:
  Listener<T> CommandListener() { return MakeListener<&ABindingCommand::OnCommand>(this); }

  ObservableCommand<T>* command_ = nullptr;
};

template <>
class ABindingCommand<void> : public ABinding {
  BRIO_COMPONENT(ABindingCommand, ABinding)

 public:
  std::string property;
  BRIO_FIELDS(property)

  ObservableCommand<>* Command() {
    auto vm = VM();
    if (!vm) return nullptr;
    if (command_ == nullptr) command_ = vm->GetCommand(property);
    return command_;
  }

  bool IsValid() override { return Command() != nullptr; }

 protected:
  void OnCreate() override {
    if (auto* c = Command()) c->AddListener(CommandListener());
  }
  void OnDestroy() override {
    if (auto* c = Command()) c->RemoveListener(CommandListener());
  }

  virtual void OnCommand() {}

 private:
  Listener<> CommandListener() { return MakeListener<&ABindingCommand::OnCommand>(this); }

  ObservableCommand<>* command_ = nullptr;
};

}  // namespace Core::MVVM
