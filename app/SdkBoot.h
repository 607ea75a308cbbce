#pragma once
// The headless run's SDK start: the SDK's classes are registered before the
// game boots (so the configuration finds the experiment bindings), then the
// SDK starts its two phases, offline from the shipped default response unless
// a live-ops server is given. Once it has started, the game's remote variables
// are printed as the game reads them.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class World;
}

namespace brio::app {

// Also brings the SDK's start data (its cache, else the shipped response) into
// the remote variables, so the game's start-up reads take the remote values.
void PrepareSdk();
// `liveOpsHost`: base address of a live-ops server ("https://...", or plain
// "http://" to a loopback address); none keeps the build's setting (offline here).
void StartSdk(engine::World& world, const std::optional<std::string>& liveOpsHost, std::ostream& out);
// One summary line of the SDK's state: started, or how far its start got.
void SummariseSdk(std::ostream& out);

// The remote balancing's text as one line of JSON; a remote value that is not
// readable JSON (or passes the payload's limits) prints as a note, never itself.
std::string BalancingLine(std::string_view text);
// The check of --liveops: an error text, or none.
std::optional<std::string> CheckLiveOpsHost(const std::string& url);

}  // namespace brio::app
