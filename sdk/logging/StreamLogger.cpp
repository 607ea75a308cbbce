/*
 * Turns log calls into LogMessage objects and passes them to one filtered stream that all loggers
 * of a factory share. The factory's constructor takes the config handle and builds the outputs by
 * reflection; Initialize then starts the stream, and Shutdown runs at application quit and on
 * destruction. The factory must be owned by a shared_ptr, since the quit listener reaches it
 * through weak_from_this.
 */
#include "sdk/logging/StreamLogger.h"

#include <any>

#include "sdk/config/ConfigInfo.h"
#include "sdk/core/foundation/ReflectionUtility.h"
#include "sdk/logging/LoggingTypes.h"

namespace Zephyr::Sdk::Logging {

using Foundation::ReflectionUtility;
using Foundation::TypeInfo;

// The category list is worked out once here and shared with the messages, not rebuilt per log
// call.
StreamLogger::StreamLogger(std::shared_ptr<ILogStream> stream, std::string_view category)
    : _logStream(std::move(stream)),
      _sourceCategories(std::make_shared<const std::vector<std::string>>(CategoriesOf(category))) {}

void StreamLogger::Log(LogLevel level, std::string_view message, const engine::Instance* context,
                       std::exception_ptr exception, const CallSite& where) {
  _logStream->Log(LogMessage(std::string(message), level, context, _sourceCategories, std::move(exception), where));
}

std::vector<std::shared_ptr<ILogOutput>> CreateLogOutputs(const std::shared_ptr<Configuration::IConfigService>& configService) {
  RegisterLoggingTypes();
  // Constructor parameters that a config handle can fill, by parameter type.
  std::vector<const Configuration::ConfigClassFacet*> handleFacets;
  for (const TypeInfo* config : Configuration::ConfigInfo::ConfigTypes())
    handleFacets.push_back(&Configuration::ConfigInfo::FacetOf(*config));
  auto handleFacetFor = [&](std::type_index parameter) -> const Configuration::ConfigClassFacet* {
    for (const auto* f : handleFacets)
      if (f->HandleParameterType == parameter) return f;
    return nullptr;
  };
  const std::type_index serviceParameter = typeid(std::shared_ptr<Configuration::IConfigService>);

  std::vector<std::shared_ptr<ILogOutput>> outputs;
  for (const TypeInfo* type : ReflectionUtility::GetImplementingTypes<ILogOutput>()) {
    std::vector<std::any> args;
    const Foundation::ConstructorInfo* chosen = nullptr;
    // A constructor taking just the config service wins over the others, so an output that has one
    // gets no handles.
    for (const auto& c : type->Constructors())
      if (c.Parameters.size() == 1 && c.Parameters[0] == serviceParameter) {
        chosen = &c;
        args.emplace_back(configService);
        break;
      }
    if (chosen == nullptr) {
      for (const auto& c : type->Constructors()) {
        // Without this skip a parameterless constructor would qualify, since allHandles starts
        // true and the loop below would have nothing to check.
        if (c.Parameters.empty()) continue;
        bool allHandles = true;
        for (auto p : c.Parameters) allHandles = allHandles && handleFacetFor(p) != nullptr;
        // Only strictly more parameters displace a choice: of constructors with 1, 2 and 2
        // handles, the first with 2 is kept.
        if (allHandles && (chosen == nullptr || c.Parameters.size() > chosen->Parameters.size())) chosen = &c;
      }
      if (chosen != nullptr)
        for (auto p : chosen->Parameters) args.push_back(handleFacetFor(p)->MakeHandleArgument(*configService));
    }
    // The last resort is a parameterless constructor, for which args is still empty.
    if (chosen == nullptr)
      for (const auto& c : type->Constructors())
        if (c.Parameters.empty()) chosen = &c;
    if (chosen == nullptr) continue;  // no way to make one
    auto object = chosen->Invoke(args);
    if (auto output = std::static_pointer_cast<ILogOutput>(type->CastTo(object, typeid(ILogOutput))))
      outputs.push_back(std::move(output));
  }
  return outputs;
}

StreamLoggerFactory::StreamLoggerFactory(std::shared_ptr<Configuration::IConfigService> configService)
    : _configService(std::move(configService)) {
  if (!_configService) throw Foundation::ArgumentNullException("configService");
  // Has to come before GetHandle, because this call is what registers LoggerConfig.
  RegisterLoggingTypes();
  auto handle = _configService->GetHandle<LoggerConfig>();
  _filteredLogStream = std::make_shared<FilteredLogStream>(std::move(handle), CreateLogOutputs(_configService));
}

StreamLoggerFactory::~StreamLoggerFactory() {
  if (_quitListener != 0) engine::Application::RemoveListener(_quitListener);
  Shutdown();
}

std::shared_ptr<ILogger> StreamLoggerFactory::Create(std::string_view category) {
  return std::make_shared<StreamLogger>(_filteredLogStream, category);
}

void StreamLoggerFactory::Initialize() {
  // A repeated Initialize keeps the listener it has instead of adding a second one.
  if (_quitListener == 0) {
    // A weak pointer, so that the listener does not keep the factory alive; once the factory is
    // gone, the listener does nothing.
    std::weak_ptr<StreamLoggerFactory> weak = weak_from_this();
    _quitListener = engine::Application::AddQuitListener([weak] {
      if (auto self = weak.lock()) self->Shutdown();
    });
  }
  _filteredLogStream->Initialize();
}

void StreamLoggerFactory::Shutdown() {
  if (_filteredLogStream) _filteredLogStream->Shutdown();
}

}  // namespace Zephyr::Sdk::Logging
