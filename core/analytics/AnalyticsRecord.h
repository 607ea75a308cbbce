#pragma once
// AnalyticsRecord: the base of every analytics event record. Records travel to
// providers as `const AnalyticsRecord&`; a provider dynamic_casts to the record
// types it handles and ignores the rest.

#include <string_view>

namespace Core::Analytics {

class AnalyticsRecord {
 public:
  virtual ~AnalyticsRecord() = default;
  // The record's type name ("EventNodeUpgraded").
  virtual std::string_view TypeName() const = 0;

 protected:
  AnalyticsRecord() = default;
  AnalyticsRecord(const AnalyticsRecord&) = default;
  AnalyticsRecord& operator=(const AnalyticsRecord&) = default;
};

}  // namespace Core::Analytics

// Declares a record type's name. Put it first in the class body.
#define BRIO_ANALYTICS_RECORD(Self)                                   \
 public:                                                              \
  static constexpr std::string_view kTypeName = #Self;                \
  std::string_view TypeName() const override { return kTypeName; }    \
                                                                      \
 private:
