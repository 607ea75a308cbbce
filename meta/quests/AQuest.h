#pragma once
// AQuest: one step of a scene's quest queue. The queue enters it (Visible on,
// OnEnter), checks IsPreConditionSatisfied and Done every frame, and exits it
// (OnExit, Visible off). The console lines name the kind by its TypeName().
//
// AQuestCount: a step that counts towards a target; every check sets Progress
// (Current / Target, kept within 0..1) and ProgressLabel ("{0}/{1}") and emits
// ProgressBounce when Progress changed. A Target of 0 or less is complete with
// progress 1: there is nothing to count.
//
// AQuestModelData<T>: a step bound to an observable of another view model,
// looked up by name until found, then kept while that view model lives.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace Modules::Quests {

class AQuest : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(AQuest, ::Core::MVVM::AViewModel)

 public:
  std::vector<engine::Ref<engine::Transform>> arrowTargets;
  bool focusCameraAtStart = false;
  int analyticsStep = -1;
  BRIO_FIELDS(arrowTargets, focusCameraAtStart, analyticsStep)

  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<bool> PreConditionHintVisible{false};
  ::Core::MVVM::ObservableCommand<> FocusCamera;

  AQuest() { BRIO_EXPOSE(Visible, PreConditionHintVisible, FocusCamera); }

  virtual bool Done() = 0;
  virtual void OnEnter() {}
  virtual void OnExit() {}
  virtual bool IsPreConditionSatisfied() { return true; }

  // Called by the queue only.
  void Enter();
  void Exit();
};

class AQuestCount : public AQuest {
  BRIO_COMPONENT(AQuestCount, AQuest)

 public:
  ::Core::MVVM::ObservableData<std::string> ProgressLabel{std::string()};
  ::Core::MVVM::ObservableData<float> Progress{0.f};
  ::Core::MVVM::ObservableCommand<> ProgressBounce;

  AQuestCount() { BRIO_EXPOSE(ProgressLabel, Progress, ProgressBounce); }

  virtual int Current() = 0;
  virtual int Target() = 0;
  bool Done() override;

 private:
  // The counts the label was last built from: built again only on a change.
  std::optional<std::pair<int, int>> shown_;
};

template <class TData>
class AQuestModelData : public AQuest {
  BRIO_COMPONENT(AQuestModelData, AQuest)

 public:
  engine::Ref<::Core::MVVM::AViewModel> viewModel;
  std::string property;
  BRIO_FIELDS(viewModel, property)

  // None (after the lookup's warning) while the view model has no such property.
  ::Core::MVVM::ObservableData<TData>* Data() {
    if (data_ != nullptr && boundTo_ == viewModel && boundTo_.TryGet() != nullptr) return data_;
    data_ = nullptr;
    auto* vm = viewModel.TryGet();
    if (vm == nullptr) return nullptr;
    data_ = vm->template GetData<TData>(property);
    boundTo_ = data_ != nullptr ? viewModel : engine::Ref<::Core::MVVM::AViewModel>();
    return data_;
  }

 private:
  ::Core::MVVM::ObservableData<TData>* data_ = nullptr;
  engine::Ref<::Core::MVVM::AViewModel> boundTo_;
};

// A step that takes payloads pushed through the queue.
template <class T>
class IQuestEventHandler {
 public:
  virtual ~IQuestEventHandler() = default;
  virtual void PushEvent(const T& payload) = 0;
};

}  // namespace Modules::Quests
