#pragma once

#include <boost/json/value.hpp>

namespace zazava::json {

// Reorders the members of every object in `value`, at every depth, into
// ascending byte order of their names; arrays keep their order. Values that
// stand for a map ordered by name (a value form whose text must list members
// sorted) are built with ValueWriter in field order and then passed here.
void sort_members(boost::json::value& value);

}  // namespace zazava::json
