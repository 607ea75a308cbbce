#include "app/MediationDemo.h"

#include <map>
#include <ostream>
#include <sstream>

#include "app/Content.h"
#include "engine/WorldLocal.h"
#include "platform/mediation/MediationSdk.h"
#include "platform/prebid/PreBidSdk.h"
#include "sdk/ads/Adverts.h"
#include "sdk/ads/mediation/MediationProviders.h"
#include "sdk/core/facades/ZephyrKit.h"

namespace brio::app {
namespace {

namespace M = platform::mediation;
namespace Ads = Zephyr::Sdk::Ads;

// The shipped catalog's waterfalls.
constexpr const char* kInterstitialFirst = "3f9a1c7be2d40516";
constexpr const char* kInterstitialSecond = "8c2e5d0a4b7f1963";
constexpr const char* kRewardedFirst = "a41b7e3c9d2f0658";

struct DemoState {
  std::ostream* out = nullptr;
  std::size_t journalSeen = 0;
  std::size_t journalSize = 0;  // the journal's size when last read
  bool bound = false;
  int loaded = 0, shown = 0, failed = 0;
  double revenue = 0;
  std::vector<std::string> pending;  // facade events, printed after the frame
};

DemoState& S() { return engine::WorldLocal<DemoState>::Get(); }

std::string Short(const M::JournalEntry& e) {
  std::string t = e.call + "(";
  for (std::size_t i = 0; i < e.args.size(); ++i) {
    std::string a = e.args[i];
    if (a.size() > 40) a = a.substr(0, 37) + "...";
    t += (i ? ", " : "") + a;
  }
  return t + ")";
}

std::string FormatOf(const M::JournalEntry& e) {
  if (e.call.find("Banner") != std::string::npos) return "banner";
  if (!e.args.empty() && (e.args[0] == "interstitial" || e.args[0] == "rewarded" || e.args[0] == "banner"))
    return e.args[0];
  return "sdk";
}

void Event(const std::string& text) { S().pending.push_back(text); }

template <class Provider>
void Count(Provider& p, const char* name) {
  p.AdLoaded().Subscribe([name](const Ads::AdInfoPtr& i) {
    ++S().loaded;
    Event("ads: " + std::string(name) + " provider loaded " + i->AdUnitId());
  });
  p.AdLoadFailed().Subscribe([name](const Ads::AdInfoPtr& i) {
    ++S().failed;
    Event("ads: " + std::string(name) + " provider load failed " + i->AdUnitId());
  });
  p.AdRevenuePaid().Subscribe([](const ZephyrGames::ZephyrKit::AdRevenueData& d) { S().revenue += d.Revenue; });
}

// The plug-in's side of the story: the providers' loads and revenue. The
// facade's events and the shows are the ads demo's and the ad services'.
void Bind(Ads::Adverts& ads) {
  Count(*ads.InterstitialAdProvider(), "interstitial");
  Count(*ads.RewardedAdProvider(), "rewarded");
  Count(*ads.BannerAdProvider(), "banner");
  ads.Interstitial().Events().AdShown().Subscribe([](const Ads::AdInfoPtr&) { ++S().shown; });
  ads.Rewarded().Events().AdShown().Subscribe([](const Ads::AdInfoPtr&) { ++S().shown; });
  ads.Banner().Events().AdLoaded().Subscribe([](const Ads::AdInfoPtr& i) {
    Event("ads: banner AdLoaded(unit " + (i ? i->AdUnitId() : std::string("none")) + ")");
  });
}

}  // namespace

void CreateMediationContent(engine::World&, std::ostream& out) {
  Zephyr::Sdk::Mediation::RegisterMediationTypes();
  S().out = &out;
  M::MediationStandIn::SetDefaultLoad(M::LoadOutcome::Fill("DemoNetwork", 0.012).After(0.5));
  M::MediationStandIn::ScriptLoads(M::AdFormat::Interstitial, kInterstitialFirst, {M::LoadOutcome::NoFill().After(0.3)});
  M::MediationStandIn::ScriptLoads(M::AdFormat::Interstitial, kInterstitialSecond,
                                   {M::LoadOutcome::Fill("LateNetwork", 0.02).After(2.5)});
  M::MediationStandIn::ScriptLoads(M::AdFormat::Rewarded, kRewardedFirst, {M::LoadOutcome::Fill("DemoNetwork", 0.03).After(0.5)});
  M::MediationStandIn::SetScreenDensity(2.625f);
}

void ObserveMediation(std::ostream& out) {
  auto& s = S();
  // Copied only when it changed: a copy every frame is the cost of a whole frame.
  const std::size_t size = M::MediationStandIn::JournalSize();
  const auto journal = size != s.journalSize ? M::MediationStandIn::Journal() : std::vector<M::JournalEntry>{};
  s.journalSize = size;
  // The journal keeps only its latest entries: once it dropped old ones, go on from its end.
  if (!journal.empty() && s.journalSeen > journal.size()) s.journalSeen = journal.size() - 1;
  for (; s.journalSeen < journal.size(); ++s.journalSeen) {
    const auto& e = journal[s.journalSeen];
    out << Stamp() << "mediation stand-in, " << FormatOf(e) << ": " << Short(e) << "\n";
    if (e.call == "ShowBanner") ++s.shown;
  }
  for (const auto& line : s.pending) out << Stamp() << line << "\n";
  s.pending.clear();
  if (s.bound) return;
  auto ads = std::dynamic_pointer_cast<Ads::Adverts>(ZephyrGames::ZephyrKit::ZephyrKit::Ads());
  // Only over the plug-in: with the dummy providers forced on, the stand-in is never started.
  if (!ads || dynamic_cast<Zephyr::Sdk::Mediation::MediationRewardedAdProvider*>(ads->RewardedAdProvider().get()) == nullptr)
    return;
  s.bound = true;
  Bind(*ads);
}

void SummariseMediation(std::ostream& out) {
  const auto& s = S();
  if (!s.bound) return;
  std::ostringstream revenue;
  revenue.precision(4);
  revenue << std::fixed << s.revenue;
  out << "mediation: ads loaded " << s.loaded << ", shown " << s.shown << ", failed " << s.failed
      << ", revenue reported " << revenue.str() << " USD\n";
}

}  // namespace brio::app
