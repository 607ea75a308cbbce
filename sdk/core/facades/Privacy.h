#pragma once
// Privacy and consent. The first registered consent provider that supports a
// kind answers for it; none gives NotDetermined (nothing is granted by
// default); a provider for which the kind does not apply gives Granted.

#include <memory>
#include <vector>

#include "engine/Task.h"
#include "sdk/core/facades/KitHandler.h"

namespace ZephyrGames::ZephyrKit::Privacy {

enum class ConsentKind { TermsAndConditions = 0, Tracking = 1, AboveRequiredAge = 2, AdsTailoring = 3 };
enum class ConsentStatus { NotDetermined = 0, Denied = 1, Restricted = 2, Granted = 3 };

class IConsentProvider {
 public:
  virtual ~IConsentProvider() = default;
  virtual bool Supports(ConsentKind kind) const = 0;
  virtual bool IsApplicable(ConsentKind kind) const = 0;
  virtual ConsentStatus GetStatus(ConsentKind kind) const = 0;
  // Shows whatever the provider needs; completes once the player answered.
  virtual engine::Task<> RequestConsentAsync() = 0;
};

class PrivacyService {
 public:
  static PrivacyService& Instance();

  void Initialize() { initialized_ = true; }
  bool IsInitialized() const { return initialized_; }
  void AddProvider(std::shared_ptr<IConsentProvider> provider);
  engine::Task<> RequestAllConsents();
  ConsentStatus GetConsentStatus(ConsentKind kind) const;
  // Providers call it when a status changes; raises ConsentStatusChanged.
  void NotifyConsentStatusChanged(ConsentKind kind);

  MulticastEvent<ConsentKind, ConsentStatus> ConsentStatusChanged;

 private:
  bool initialized_ = false;
  std::vector<std::shared_ptr<IConsentProvider>> providers_;
};

}  // namespace ZephyrGames::ZephyrKit::Privacy
