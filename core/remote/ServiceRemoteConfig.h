#pragma once
// ServiceRemoteConfig: the game's balancing values, four authored lists of named
// values in one asset, registered as a single service. At start-up Init reads
// one JSON remote variable (dvrSource, the shape of RemoteConfigPayload) and
// overwrites or extends the lists in memory; RemoteConfigValue* providers read
// them afterwards.
//
// Init never throws: a source that cannot be read (a syntax error, a value of
// the wrong type, a map sent as null) is logged as an error and every list
// keeps its authored entries, so a bad remote value (which the SDK's cache
// would repeat on every start) never stops the game from starting.
//
// Authoring (the content editor's edit hook, OnValidate): packet import of
// tab-separated lists, a uniqueness check of the keys, and the JSON export in
// the shape the remote variable must have.

#include <string>
#include <vector>

#include "core/remote/DvrReference.h"
#include "core/remote/RemoteConfigPayload.h"
#include "core/remote/RemoteConfigValue.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Asset.h"

namespace Core::RemoteConfig {

// A repeated key within one list.
class DuplicateKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A packet value that does not parse as its list's type.
class PacketFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Formatting { None, Indented };

class ServiceRemoteConfig : public engine::Asset {
  BRIO_ASSET(ServiceRemoteConfig)

 public:
  static Core::DependencyManagement::SingleContainer<ServiceRemoteConfig>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<ServiceRemoteConfig>();
  }

  Core::Remote::DvrReferenceString dvrSource;
  bool pullValues = false;
  std::string packetBooleans;
  std::string packetIntegers;
  std::string packetFloats;
  std::string packetStrings;
  bool run = false;
  std::vector<RemoteConfigValue<bool>> booleans;
  std::vector<RemoteConfigValue<int>> integers;
  std::vector<RemoteConfigValue<float>> floats;
  std::vector<RemoteConfigValue<std::string>> strings;
  Formatting jsonFormatting = Formatting::None;
  std::string jsonExport;
  // Depth, size and value count the remote payload may have.
  engine::JsonLimits payloadLimits = RemoteConfigPayload::DefaultLimits();

  // Registers, then applies the remote payload; an unreadable one is logged.
  void Init();
  // Applies the payload of dvrSource: Booleans, Integers, Floats, Strings, each
  // pair in JSON order setting the first entry of its key or appending one.
  // Blank text or the literal null changes nothing. Throws
  // RemoteConfigFormatError before any change when the text cannot be read.
  void PullRemoteValues();

  // The edit hook: run -> import and clear the packets; pullValues -> pull;
  // then ValidateKeys (its error leaves jsonExport as it was) and GenerateJson.
  void OnValidate();
  // Throws PacketFormatError at the first value that does not parse; lines
  // before it stay imported.
  void ExecutePacketImport();
  // Throws DuplicateKeyError "Remote config entry keys must be unique: <List> <key>".
  void ValidateKeys() const;
  void GenerateJson();

 protected:
  void OnAssetLoad() override { Container().Attach(this); }
  void OnAssetUnload() override { Container().Detach(this); }
};

}  // namespace Core::RemoteConfig
