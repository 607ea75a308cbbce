/*
 * Keeps the consent providers in the order they were added and asks them one after another; a
 * status query is answered by the first that supports the kind.
 */
#include "sdk/core/facades/Privacy.h"

#include "engine/WorldLocal.h"

namespace ZephyrGames::ZephyrKit::Privacy {

namespace {
struct Current {
  PrivacyService service;
};
}  // namespace

PrivacyService& PrivacyService::Instance() { return engine::WorldLocal<Current>::Get().service; }

void PrivacyService::AddProvider(std::shared_ptr<IConsentProvider> provider) {
  if (provider) providers_.push_back(std::move(provider));
}

engine::Task<> PrivacyService::RequestAllConsents() {
  // Iterates over a copy, because a provider added while a request is awaited could reallocate
  // providers_; such a provider is asked on the next call.
  const auto providers = providers_;
  for (const auto& p : providers) {
    auto request = p->RequestConsentAsync();
    co_await request;
  }
}

ConsentStatus PrivacyService::GetConsentStatus(ConsentKind kind) const {
  for (const auto& p : providers_) {
    if (!p->Supports(kind)) continue;
    if (!p->IsApplicable(kind)) return ConsentStatus::Granted;
    return p->GetStatus(kind);
  }
  return ConsentStatus::NotDetermined;
}

void PrivacyService::NotifyConsentStatusChanged(ConsentKind kind) { ConsentStatusChanged.Raise(kind, GetConsentStatus(kind)); }

}  // namespace ZephyrGames::ZephyrKit::Privacy
