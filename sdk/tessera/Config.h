#pragma once
// Tessera::Config: the static facade of the remote variables.
//
// DvrDatabase() is the process-wide store, made on the first touch, before and
// without the SDK's start, so reads and creations work at any time. When an
// engine world ends the store is emptied, as a new process would find it (the
// SDK refills it from its cache at its next start).
//
// The experiment identity (FORKLINE_ID, variant ids, segmentation), Initialize,
// Initialized and ConfigUpdated join this facade with the experiment client;
// they feed the store through DvrDatabase::Update.

#include <string_view>

#include "sdk/tessera/DvrDatabase.h"

namespace ZephyrGames::Tessera {

class Config {
 public:
  static constexpr std::string_view kFullTypeName = "ZephyrGames.Tessera.Config";

  static class DvrDatabase& DvrDatabase();
};

}  // namespace ZephyrGames::Tessera
