#pragma once
// Rows of the address book's own tables (ABPerson, ABMultiValue), from which
// contacts are put together where the full-text table lacks them.
#include <cstdint>
#include <string>

namespace fq {

// One ABPerson row.
struct PersonRecord {
  int32_t deleted = 0;
  int64_t rowId = 0;  // 0 when found in free space without its cell header
  std::string first;
  std::string last;
  std::string organization;
};

// One ABMultiValue row: a number, address or other value of a person.
struct MultiValueRecord {
  int32_t deleted = 0;
  int64_t recordId = 0;  // the person's ABPerson row id
  int64_t property = 0;  // 3 phone number, 4 e-mail address
  int64_t identifier = 0;
  std::string value;  // as the phone spelled it
};

// ABMultiValue properties.
inline constexpr int64_t kPhoneProperty = 3;
inline constexpr int64_t kEmailProperty = 4;

}  // namespace fq
