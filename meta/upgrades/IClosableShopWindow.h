#pragma once
// What the window feedback binding needs of the shop window: its close. The
// shop window implements it and attaches itself to Container(), so this module
// does not depend on the shop's.

#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"

namespace Modules::Progression::UIProgressionList {

class IClosableShopWindow {
 public:
  virtual ~IClosableShopWindow() = default;
  virtual void CloseWindow() = 0;

  static ::Core::DependencyManagement::SingleContainer<IClosableShopWindow>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<IClosableShopWindow>();
  }
};

}  // namespace Modules::Progression::UIProgressionList
