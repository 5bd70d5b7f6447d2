#include "common/json/number.h"

#include "common/json/error_text.h"

namespace zazava::json {

std::string Number::describe() const {
  switch (kind) {
    case Kind::unsigned_integer:
      return describe_unsigned(u);
    case Kind::negative_integer:
      return describe_integer(i);
    case Kind::floating:
      break;
  }
  return describe_float(f);
}

double Number::as_double() const {
  switch (kind) {
    case Kind::unsigned_integer:
      return static_cast<double>(u);
    case Kind::negative_integer:
      return static_cast<double>(i);
    case Kind::floating:
      break;
  }
  return f;
}

}  // namespace zazava::json
