/*
 * Decides when StoreOffersUtil is asked to put an offer on screen. One component starts a
 * cancellable coroutine from OnStart, which waits, filters the offers and picks one at random; the
 * other listens to a progression node and reacts to one level. The start component keeps its count
 * in WorldLocal, so its instances share one limit, while the level component remembers its single
 * try in a preference keyed by the product guid.
 */
#include "monetisation/offers/StoreOfferTriggers.h"

#include <stdexcept>

#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableUtils.h"
#include "core/utils/Helper.h"
#include "engine/Console.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/WorldLocal.h"
#include "meta/newlevel/UiNewLevelAnimation.h"

namespace Modules::InAppPurchases {

namespace {
// Start offers shown in this run of the game, whatever scene showed them.
struct StartOfferCount {
  int shown = 0;
};
}  // namespace

int ShowStoreOfferOnStart::ShowCount() { return engine::WorldLocal<StartOfferCount>::Get().shown; }
void ShowStoreOfferOnStart::SetShowCount(int count) { engine::WorldLocal<StartOfferCount>::Get().shown = count; }

void ShowStoreOfferOnStart::OnStart() {
  BrioBehaviour::OnStart();
  ::Core::MVVM::ObservableUtils::ConnectPref(IsFirstLaunch, IsFirstLaunchPath, true);
  // Tied to its scene and to this component: an unloaded level shows nothing in the next one.
  engine::CancelToken token = engine::World::Get().OwnerToken(this);
  if (auto* scene = Owner().GetScene()) token = engine::CancelToken::Linked(token, scene->UnloadToken());
  attempt_ = Run(engine::Ref<ShowStoreOfferOnStart>(this), token);
}

// The comparison is strict: with a limit of 1, a count of 0 passes and 1 does not, and a limit of
// 0 blocks every show. A missing node blocks like a locked one.
bool ShowStoreOfferOnStart::MayShow() const {
  const auto* node = _node.TryGet();
  return ShowCount() < _maxShowCountPerSession && node != nullptr && node->IsUnlocked.Value();
}

// Empty references, offers without a product and products that refuse to be shown are left out, so
// the result may be empty. A _loadOffersType outside the enum, such as 2, throws; Run catches
// that.
std::vector<StoreOfferDefinition*> ShowStoreOfferOnStart::Candidates() const {
  std::vector<StoreOfferDefinition*> out;
  const std::vector<engine::Ref<StoreOfferDefinition>>* source = nullptr;
  switch (_loadOffersType) {
    case LoadOffersType::Global: source = &StoreOffersContainer::Container().Resolve()->AllOffers(); break;
    case LoadOffersType::Local: source = &_localOffers; break;
    default: throw std::out_of_range("_loadOffersType");
  }
  for (const auto& ref : *source) {
    auto* o = ref.TryGet();
    const auto* p = o != nullptr ? o->PurchaseDefinition() : nullptr;
    if (p != nullptr && p->CanBeShownInOffer()) out.push_back(o);
  }
  return out;
}

// Static, with self passed as a Ref, so that after a wait the coroutine can test whether the
// component still exists before touching it.
engine::Task<> ShowStoreOfferOnStart::Run(engine::Ref<ShowStoreOfferOnStart> self, engine::CancelToken token) {
  if (self->IsFirstLaunch.Value()) {
    self->IsFirstLaunch.SetValue(false);
    co_return;
  }
  if (!self->MayShow()) co_return;
  if (self->_showOfferDelay > 0.f) co_await engine::Delay(self->_showOfferDelay, engine::TimeKind::Scaled, token);
  auto celebrating = [] {
    auto* animation = ::Modules::NewLevelUI::UiNewLevelAnimation::Container().Resolve();
    return animation->IsInProgress();
  };
  if (celebrating()) co_await engine::WaitWhile(celebrating, token);
  // Again after the waits: another attempt may have shown the run's offers meanwhile.
  if (!self || !self->MayShow()) co_return;
  std::vector<StoreOfferDefinition*> candidates;
  try {
    candidates = self->Candidates();
  } catch (const std::exception& e) {
    engine::Console::LogError(std::string("ShowStoreOfferOnStart: ") + e.what());
    co_return;
  }
  if (candidates.empty()) co_return;
  StoreOfferDefinition* pick = ::Core::Utils::Helper::GetRandomItem(candidates);
  StoreOffersUtil::ShowOffer(pick);
  // No co_await lies between the last MayShow and this line, so another waiting attempt cannot
  // resume in between and read the old count.
  SetShowCount(ShowCount() + 1);
}

void ShowStoreOfferOnNodeLevel::OnCreate() {
  BrioBehaviour::OnCreate();
  auto* offer = _offerDefinition.TryGet();
  auto* product = offer != nullptr ? offer->PurchaseDefinition() : nullptr;
  if (product == nullptr) return;
  ::Core::MVVM::ObservableUtils::ConnectPref(OfferPerformed, kPerformedPrefix + product->guid, false);
  // The subscribed node is kept so that OnDestroy detaches from that same one. It stays empty when
  // there was no product, and OnDestroy then has nothing to remove.
  listened_ = product->_progressionNode;
  if (auto* n = listened_.TryGet()) n->Progress.AddListener(::Core::MVVM::MakeListener<&ShowStoreOfferOnNodeLevel::OnLevel>(this));
}

void ShowStoreOfferOnNodeLevel::OnDestroy() {
  if (auto* n = listened_.TryGet())
    n->Progress.RemoveListener(::Core::MVVM::MakeListener<&ShowStoreOfferOnNodeLevel::OnLevel>(this));
  BrioBehaviour::OnDestroy();
}

// The level must match exactly: with _targetLevel 5, a notification of 4 or 6 does nothing and
// leaves the flag unset.
void ShowStoreOfferOnNodeLevel::OnLevel(const int& level) {
  if (OfferPerformed.Value() || level != _targetLevel) return;
  StoreOffersUtil::TryShowOffer(_offerDefinition.TryGet());
  OfferPerformed.SetValue(true);
}

}  // namespace Modules::InAppPurchases
