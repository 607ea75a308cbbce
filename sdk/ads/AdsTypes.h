#pragma once
// The ad layer's registration list (its configs and their parts); safe to call
// more than once. Calls the configuration module's list first.

namespace Zephyr::Sdk::Ads {

void RegisterAdsTypes();

}  // namespace Zephyr::Sdk::Ads
