#include "common/json/member_order.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include "common/json/writer.h"

namespace zazava::json {
namespace {

TEST(MemberOrderTest, SortsObjectsAtEveryDepthByBytesAndKeepsArrays) {
  auto value = boost::json::parse(
      R"({"b":1,"a":{"z":[{"y":1,"x":2},3],"Z":null},"ab":true,"\u00e9":0,"B":[2,1]})");
  sort_members(value);
  TextWriter writer;
  writer.any(value);
  // Capitals before small letters, a prefix before its extensions, non-ASCII
  // (bytes >= 0x80) last.
  EXPECT_EQ(writer.text(),
            "{\"B\":[2,1],\"a\":{\"Z\":null,\"z\":[{\"x\":2,\"y\":1},3]},\"ab\":true,\"b\":1,"
            "\"\xC3\xA9\":0}");
}

}  // namespace
}  // namespace zazava::json
