#include "zelm/config/yaml_document.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <map>
#include <sstream>

namespace zelm::config {

namespace {

YamlMark to_mark(const YAML::Mark& mark) {
  if (mark.is_null()) return {};
  return {static_cast<std::size_t>(mark.pos), static_cast<std::size_t>(mark.line) + 1,
          static_cast<std::size_t>(mark.column) + 1};
}

struct StopParsing {
  YamlSyntaxError error;
};

bool is_null_word(std::string_view word) {
  return word == "~" || word == "null" || word == "Null" || word == "NULL";
}

// yaml-cpp reports an explicit null and a missing value alike; the text at
// the event's place tells them apart. A null word there that is not itself a
// key (followed by ":") is an explicit null.
std::string explicit_null_word(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {};
  std::size_t end = pos;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' &&
         text[end] != '\r' && text[end] != ',' && text[end] != ']' && text[end] != '}' &&
         text[end] != '#') {
    if (text[end] == ':' && (end + 1 == text.size() || text[end + 1] == ' ' ||
                             text[end + 1] == '\n' || text[end + 1] == '\r')) {
      return {};
    }
    ++end;
  }
  const std::string_view word = text.substr(pos, end - pos);
  if (!is_null_word(word)) return {};
  std::size_t after = end;
  while (after < text.size() && (text[after] == ' ' || text[after] == '\t'))
    ++after;
  if (after < text.size() && text[after] == ':') return {};
  return std::string(word);
}

class TreeBuilder final : public YAML::EventHandler {
 public:
  TreeBuilder(YamlDocument& document, std::string_view text) : doc_(document), text_(text) {}

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    YamlNode node;
    node.mark = to_mark(mark);
    node.text = explicit_null_word(text_, node.mark.pos);
    node.kind = node.text.empty() ? YamlNode::Kind::kNothing : YamlNode::Kind::kNull;
    add(std::move(node), anchor);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    ++doc_.event_count;
    const auto it = anchors_.find(anchor);
    if (it == anchors_.end() || open_.count(it->second) != 0) {
      throw StopParsing{{"unknown anchor", to_mark(mark), true}};
    }
    attach(YamlRef{it->second, true});
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    YamlNode node;
    node.kind = YamlNode::Kind::kScalar;
    node.mark = to_mark(mark);
    node.plain = tag != "!";
    node.tag = (tag == "?" || tag == "!") ? std::string() : tag;
    node.text = value;
    add(std::move(node), anchor);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open_collection(YamlNode::Kind::kSequence, mark, tag, anchor);
  }
  void OnSequenceEnd() override { close_collection(); }

  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open_collection(YamlNode::Kind::kMapping, mark, tag, anchor);
  }
  void OnMapEnd() override { close_collection(); }

  bool has_root() const { return has_root_; }

 private:
  struct Frame {
    std::size_t index;
    bool pending_key = false;
    YamlRef key;
  };

  void add(YamlNode node, YAML::anchor_t anchor) {
    ++doc_.event_count;
    doc_.nodes.push_back(std::move(node));
    const std::size_t index = doc_.nodes.size() - 1;
    if (anchor != YAML::NullAnchor) anchors_[anchor] = index;
    attach(YamlRef{index, false});
  }

  void attach(YamlRef ref) {
    if (stack_.empty()) {
      doc_.root = ref;
      has_root_ = true;
      return;
    }
    Frame& frame = stack_.back();
    YamlNode& parent = doc_.nodes[frame.index];
    if (parent.kind == YamlNode::Kind::kSequence) {
      parent.items.push_back(ref);
    } else if (!frame.pending_key) {
      frame.key = ref;
      frame.pending_key = true;
    } else {
      parent.entries.emplace_back(frame.key, ref);
      frame.pending_key = false;
    }
  }

  void open_collection(YamlNode::Kind kind, const YAML::Mark& mark, const std::string& tag,
                       YAML::anchor_t anchor) {
    if (stack_.size() >= kYamlNestingLimit) {
      throw StopParsing{{"recursion limit exceeded", to_mark(mark), true}};
    }
    YamlNode node;
    node.kind = kind;
    node.mark = to_mark(mark);
    node.tag = (tag == "?" || tag == "!") ? std::string() : tag;
    add(std::move(node), anchor);
    const std::size_t index = doc_.nodes.size() - 1;
    open_.insert({index, true});
    stack_.push_back(Frame{index, false, {}});
  }

  void close_collection() {
    ++doc_.event_count;
    open_.erase(stack_.back().index);
    stack_.pop_back();
  }

  YamlDocument& doc_;
  std::string_view text_;
  std::vector<Frame> stack_;
  std::map<YAML::anchor_t, std::size_t> anchors_;
  std::map<std::size_t, bool> open_;
  bool has_root_ = false;
};

// A handler that only notices whether a further document exists.
class DiscardHandler final : public YAML::EventHandler {
 public:
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t,
                const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

YamlSyntaxError from_yaml_cpp(const YAML::Exception& error) {
  std::string message = error.msg;
  if (message == YAML::ErrorMsg::UNKNOWN_ANCHOR) message = "unknown anchor";
  return {message, to_mark(error.mark), !error.mark.is_null()};
}

}  // namespace

std::expected<YamlDocument, YamlSyntaxError> parse_yaml_document(std::string_view text) {
  YamlDocument document;
  std::istringstream input{std::string(text)};
  try {
    YAML::Parser parser(input);
    TreeBuilder builder(document, text);
    if (!parser.HandleNextDocument(builder) || !builder.has_root()) {
      return std::unexpected(YamlSyntaxError{"EOF while parsing a value", {}, false});
    }
    DiscardHandler discard;
    if (parser.HandleNextDocument(discard)) {
      return std::unexpected(YamlSyntaxError{
          "deserializing from YAML containing more than one document is not supported", {}, false});
    }
  } catch (const StopParsing& stop) {
    return std::unexpected(stop.error);
  } catch (const YAML::Exception& error) {
    return std::unexpected(from_yaml_cpp(error));
  }
  return document;
}

}  // namespace zelm::config
