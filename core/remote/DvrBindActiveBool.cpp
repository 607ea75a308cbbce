/*
 * Passes a remote bool on to the active state of the owning object, from start to destruction.
 */
#include "core/remote/DvrBindActiveBool.h"

#include "engine/Object.h"

namespace Core::Remote {

void DvrBindActiveBool::OnStart() { dvr.AddListener(DvrReferenceBool::CallbackType::Member<&DvrBindActiveBool::OnValue>(this)); }

// Names the same method and object as OnStart, so that the callback equals the subscribed one.
void DvrBindActiveBool::OnDestroy() {
  dvr.RemoveListener(DvrReferenceBool::CallbackType::Member<&DvrBindActiveBool::OnValue>(this));
}

void DvrBindActiveBool::OnValue(const bool& value) { Owner().SetActive(value); }

}  // namespace Core::Remote
