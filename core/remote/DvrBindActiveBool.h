#pragma once
// DvrBindActiveBool: shows or hides its own object by a remote bool. It
// subscribes when it starts and unsubscribes only when destroyed, so after the
// variable hid the object a later true shows it again. Starting needs an active
// object: author the object active, or it is never shown.

#include "core/remote/DvrReference.h"
#include "engine/Component.h"

namespace Core::Remote {

class DvrBindActiveBool : public engine::Component {
  BRIO_COMPONENT(DvrBindActiveBool, engine::Component)

 public:
  DvrReferenceBool dvr;
  BRIO_FIELDS(dvr)

  void OnValue(const bool& value);

 protected:
  void OnStart() override;
  void OnDestroy() override;
};

}  // namespace Core::Remote
