/*
 * Builds a message, stamping the time at construction so that queueing does not alter it, and
 * expands a logger's category into its parents.
 */
#include "sdk/logging/LogMessage.h"

namespace Zephyr::Sdk::Logging {

// A null category list becomes an empty one, since SourceCategories dereferences the pointer
// unchecked.
LogMessage::LogMessage(std::string message, LogLevel level, const engine::Instance* context,
                       std::shared_ptr<const std::vector<std::string>> sourceCategories, std::exception_ptr exception,
                       const CallSite& where)
    : message_(std::move(message)),
      level_(level),
      context_(const_cast<engine::Instance*>(context)),
      categories_(sourceCategories ? std::move(sourceCategories) : std::make_shared<const std::vector<std::string>>()),
      exception_(std::move(exception)),
      timestamp_(std::chrono::system_clock::now()),
      where_(where) {}

std::vector<std::string> CategoriesOf(std::string_view category) {
  std::vector<std::string> out;
  if (category.empty()) return out;
  out.emplace_back(category);
  // Scanning from the end puts longer parents first: "a.b.c" cuts at index 3, then 1.
  for (std::size_t i = category.size(); i-- > 0;)
    if (category[i] == '.') out.emplace_back(category.substr(0, i));
  return out;
}

}  // namespace Zephyr::Sdk::Logging
