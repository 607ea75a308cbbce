#pragma once
// HvaInitializer: on creation, when hvaEnabled holds, asks the SDK to preload
// the high-value rewarded video and interstitial: at once when the SDK has
// started, else when it reports its start. The waiting handler is one for all
// instances and stays added (the event runs it once however often it is added).
// The SDK preloads by itself today, so the two loads do nothing there.

#include "core/remote/DvrReference.h"
#include "engine/Component.h"
#include "engine/Fields.h"

namespace Monetisation::Ads {

class HvaInitializer : public engine::Component {
  BRIO_COMPONENT(HvaInitializer, engine::Component)

 public:
  Core::Remote::DvrReferenceBool hvaEnabled;
  BRIO_FIELDS(hvaEnabled)

  // The two loads.
  static void LoadHighValueAds();

 protected:
  void OnCreate() override;
};

}  // namespace Monetisation::Ads
