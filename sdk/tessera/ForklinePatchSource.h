#pragma once
// Experiment parameters bound to SDK config properties. Each binding names a
// parameter and a property path inside a config; when a new experiment
// configuration arrives (a new hash), the patch source asks the catalog for an
// update, and its patch (priority 10) merges every received bound parameter
// into its property.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/config/Patching.h"
#include "sdk/config/Serialization.h"
#include "sdk/core/foundation/Event.h"

namespace Zephyr::Sdk::TesseraConfiguration {

struct ConfigBinding {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.TesseraConfiguration.ConfigBinding";
  std::string ForklineVariableName;
  std::string ConfigId;
  std::string ConfigPropertyPath;

  // Variable name and config id set, and the path parses.
  bool IsValid() const;
  Configuration::PropertyPath PropertyPath() const;  // throws for an unparsable path

  static void DescribeMembers(Configuration::MemberList<ConfigBinding>& m) {
    m.Field("ForklineVariableName", &ConfigBinding::ForklineVariableName);
    m.Field("ConfigId", &ConfigBinding::ConfigId);
    m.Field("ConfigPropertyPath", &ConfigBinding::ConfigPropertyPath);
  }
};

// "sdk-forkline-bindings" (read-only, never created by hand).
struct ForklineBindingsConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.TesseraConfiguration.ForklineBindingsConfig";
  std::vector<ConfigBinding> Bindings;
  static void DescribeMembers(Configuration::MemberList<ForklineBindingsConfig>& m) {
    m.Field("Bindings", &ForklineBindingsConfig::Bindings);
  }
};

// "sdk-forkline": the experiment client's settings.
struct ForklineConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.TesseraConfiguration.ForklineConfig";
  std::vector<ConfigBinding> ConfigBindings;
  std::string ProjectSettingsTabPath;
  // Base address of the live-ops service (HTTPS); empty: the client stays offline.
  std::string LiveOpsHost;
  static void DescribeMembers(Configuration::MemberList<ForklineConfig>& m) {
    m.Field("ConfigBindings", &ForklineConfig::ConfigBindings);
    m.Field("ProjectSettingsTabPath", &ForklineConfig::ProjectSettingsTabPath);
    m.Field("LiveOpsHost", &ForklineConfig::LiveOpsHost);
  }
};

// Valid bindings ordered by path length (fewest parts first, stable); a second
// binding of one property is dropped, an overlapping one kept, each with a
// warning on the engine console.
class BindingsRegistry {
 public:
  explicit BindingsRegistry(const std::vector<ConfigBinding>& bindings);
  const std::vector<ConfigBinding>& SortedBindings() const { return _sortedBindings; }

 private:
  std::vector<ConfigBinding> _sortedBindings;
};

class ForklinePatchSource final : public Configuration::IPatchSource {
 public:
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.TesseraConfiguration.ForklinePatchSource";
  int DefaultPatchPriority() const override { return 10; }
  Foundation::Guid PatchGuid() const override { return patchGuid_; }
  void Initialize() override;
  engine::Task<Configuration::Patch> ReadPatchAsync() override;
  void Deinitialize() override;

  const BindingsRegistry& Registry() const { return registry_; }
  // Runs when Tessera::Config raises ConfigUpdated.
  void OnConfigUpdated();

 private:
  Foundation::Guid patchGuid_;
  std::optional<std::string> configHash_;
  BindingsRegistry registry_{{}};
  Foundation::SubscriptionId subscription_ = 0;
};

// Registers the config classes and the patch source (once).
void RegisterTesseraConfigurationTypes();

}  // namespace Zephyr::Sdk::TesseraConfiguration
