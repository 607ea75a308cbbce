#pragma once
// The registration list of the configuration module (its classes in discovery
// order). Safe to call more than once; the SDK start-up calls it before the
// lists of the modules built on it.

namespace Zephyr::Sdk::Configuration {

void RegisterConfigurationTypes();

}  // namespace Zephyr::Sdk::Configuration
