#pragma once
// What the shop calls of the shop window, which lives in a module above this
// one: the service re-notifies its visibility after a grant (an open window
// rebuilds its tabs and cards), the coin burst closes it. The window registers
// itself in Container(); without one the shop still grants.
//
// IShopButtonCanvas marks the holder of the shop button that the shop service
// finds among its children (inactive ones included) and activates at start.

#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"

namespace Modules::InAppPurchases {

class IShopWindow {
 public:
  virtual ~IShopWindow() = default;
  // Re-notify `Visible` with its current value (Touch).
  virtual void TouchVisible() = 0;
  // `Visible` := false.
  virtual void CloseWindow() = 0;

  static ::Core::DependencyManagement::SingleContainer<IShopWindow>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<IShopWindow>();
  }
};

class IShopButtonCanvas {
 public:
  virtual ~IShopButtonCanvas() = default;
};

}  // namespace Modules::InAppPurchases
