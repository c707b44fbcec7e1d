#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "adapter/render/json.h"
#include "adapter/render/json_fields.h"
#include "adapter/render/json_read.h"
#include "adapter/render/json_schema.h"
#include "base/text.h"
#include "core/jsontext/parse.h"

namespace lv::render {
namespace {

constexpr std::string_view kRoot = "the document";

std::string_view Declared(JSONType t) {
  switch (t) {
    case JSONType::kObject:
      return "an object";
    case JSONType::kArray:
      return "an array";
    case JSONType::kString:
      return "a string";
    case JSONType::kNumber:
      return "a number";
    case JSONType::kBoolean:
      return "a boolean";
  }
  return "";
}

JSONType TypeOf(jsontext::Kind kind) {
  switch (kind) {
    case jsontext::Kind::kObject:
      return JSONType::kObject;
    case jsontext::Kind::kArray:
      return JSONType::kArray;
    case jsontext::Kind::kString:
      return JSONType::kString;
    case jsontext::Kind::kNumber:
      return JSONType::kNumber;
    default:
      return JSONType::kBoolean;
  }
}

// Checks a document against the schema as it is read, one event at a time, holding only the open
// objects and arrays and the problems it keeps.
class Checker : public jsontext::Visitor {
 public:
  explicit Checker(std::size_t keep) : result_(keep), keep_(keep) {}

  void Scalar(jsontext::Kind kind, std::string_view text) override {
    NoteRoot(kind, text);
    if (auto place = Next()) Check(kind, *place, Sink());
    Finished();
  }

  void Key(std::string_view name) override {
    Frame& top = frames_.back();
    top.key.assign(name);
    if (top.node == nullptr) return;
    top.known = KeyIndex(*top.node, name);
    if (top.known == kUnknown && top.unknown.insert(top.key).second) {
      top.own.Add(fmt::format(
          "{} carries {}, which the schema does not declare - a field nobody declared is a field nobody versioned",
          top.path, text::Quote(name)));
    }
    if (top.known != kUnknown) top.member = ProblemList(keep_);
  }

  void Open(jsontext::Kind kind) override {
    NoteRoot(kind, "");
    std::optional<Place> place = Next();
    const SchemaNode* node = nullptr;
    if (place && Check(kind, *place, Sink())) node = place->node;
    frames_.push_back(Frame{
        .node = node, .path = place ? std::move(place->path) : std::string(), .own = ProblemList(keep_)});
    if (node != nullptr && node->type == JSONType::kObject)
      frames_.back().seen.assign(node->keys.size(), false);
  }

  void Close() override {
    Frame done = std::move(frames_.back());
    frames_.pop_back();
    if (done.node != nullptr) Sink().Merge(Finish(done));
    Finished();
  }

  ProblemList Problems() && { return std::move(result_); }
  jsontext::Kind Root() const { return root_; }
  const std::optional<Version>& SchemaVersion() const { return version_; }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  struct Place {
    const SchemaNode* node;
    std::string path;
  };

  struct Frame {
    const SchemaNode* node;  // null inside a value that is not checked
    std::string path;
    ProblemList own;               // an array's items, an object's own keys
    std::string key;               // the name of the member being read
    std::size_t known = kUnknown;  // its index among the declared keys
    ProblemList member{0};         // its value's problems, until the value ends
    std::vector<bool> seen;
    // A repeated name counts once, its last value standing: a declared member's problems replace
    // those of the value before it.
    std::vector<std::optional<ProblemList>> members;
    std::unordered_set<std::string> unknown;
    std::size_t items = 0;
  };

  static std::size_t KeyIndex(const SchemaNode& node, std::string_view name) {
    for (std::size_t i = 0; i < node.keys.size(); ++i) {
      if (node.keys[i].name == name) return i;
    }
    return kUnknown;
  }

  // The root's kind, and its schema version, which is read whatever the rest holds.
  void NoteRoot(jsontext::Kind kind, std::string_view text) {
    if (frames_.empty()) root_ = kind;
    if (frames_.size() == 1 && frames_[0].key == fields::kSchemaVersionKey)
      version_ = Version{kind, std::string(text)};
  }

  // The declared shape and path of the value about to be read, or nothing when it is not checked.
  std::optional<Place> Next() {
    if (frames_.empty()) return Place{&ReportSchema(), std::string(kRoot)};
    Frame& top = frames_.back();
    if (top.node == nullptr) return std::nullopt;
    if (top.node->type == JSONType::kArray) {
      return Place{top.node->item.get(), fmt::format("{}[{}]", top.path, top.items++)};
    }
    if (top.known == kUnknown) return std::nullopt;
    const SchemaKey& key = top.node->keys[top.known];
    return Place{key.node.get(),
                 top.path == kRoot ? std::string(key.name) : fmt::format("{}.{}", top.path, key.name)};
  }

  // Where the problems of the value being read go.
  ProblemList& Sink() {
    if (frames_.empty()) return result_;
    Frame& top = frames_.back();
    return top.node != nullptr && top.node->type == JSONType::kObject ? top.member : top.own;
  }

  // The value being read has ended: a declared member's problems are its own until the object ends.
  void Finished() {
    if (frames_.empty()) return;
    Frame& top = frames_.back();
    if (top.node == nullptr || top.node->type != JSONType::kObject || top.known == kUnknown) return;
    if (top.members.empty()) top.members.resize(top.node->keys.size());
    top.seen[top.known] = true;
    top.members[top.known] = std::move(top.member);
    top.known = kUnknown;
  }

  // False when the value is not of its declared kind, so what it holds is not looked at.
  static bool Check(jsontext::Kind kind, const Place& place, ProblemList& sink) {
    if (kind == jsontext::Kind::kNull) {
      if (!place.node->nullable)
        sink.Add(fmt::format("{} is null and the schema does not allow that", place.path));
      return false;
    }
    JSONType type = TypeOf(kind);
    if (type != place.node->type) {
      sink.Add(fmt::format("{} is {}, the schema declares {}", place.path, Declared(type),
                           Declared(place.node->type)));
      return false;
    }
    return true;
  }

  ProblemList Finish(Frame& done) {
    if (done.node->type != JSONType::kObject) return std::move(done.own);
    for (std::size_t i = 0; i < done.node->keys.size(); ++i) {
      if (!done.seen[i]) {
        done.own.Add(fmt::format("{} has no {}, which the schema declares", done.path,
                                 text::Quote(done.node->keys[i].name)));
      } else if (done.members[i]) {
        done.own.Merge(std::move(*done.members[i]));
      }
    }
    return std::move(done.own);
  }

  ProblemList result_;
  std::size_t keep_;
  std::vector<Frame> frames_;
  jsontext::Kind root_ = jsontext::Kind::kNull;
  std::optional<Version> version_;
};

Result<> Joined(ProblemList problems) {
  if (problems.Count() == 0) return {};
  std::vector<Error> errors;
  for (auto& p : std::move(problems).First()) errors.emplace_back(std::move(p));
  return Fail(Error::Join(errors));
}

}  // namespace

ProblemList::ProblemList(std::size_t keep) : keep_(keep) {}

void ProblemList::Add(std::string problem) {
  ++count_;
  first_.push_back(std::move(problem));
  if (first_.size() / 2 > keep_) Trim();
}

void ProblemList::Merge(ProblemList&& other) {
  for (auto& p : other.first_) first_.push_back(std::move(p));
  count_ += other.count_;
  if (first_.size() / 2 > keep_) Trim();
}

std::vector<std::string> ProblemList::First() && {
  Trim();
  return std::move(first_);
}

void ProblemList::Trim() {
  std::sort(first_.begin(), first_.end());
  if (first_.size() > keep_) first_.resize(keep_);
}

Result<Shape> ScanShape(std::string_view document, std::size_t keep) {
  Checker checker(keep);
  if (auto read = jsontext::Scan(document, checker); !read) return Fail(read.error());
  jsontext::Kind root = checker.Root();
  std::optional<Version> version = checker.SchemaVersion();
  return Shape{.root = root, .schema_version = std::move(version), .problems = std::move(checker).Problems()};
}

Result<> ValidateDocument(std::string_view document) {
  auto shape = ScanShape(document, kEveryProblem);
  if (!shape) return Fail(fmt::format("the document is not valid JSON: {}", shape.error().Text()));
  return Joined(std::move(shape->problems));
}

Result<> ValidateValue(const jsontext::Value& doc) {
  Checker checker(kEveryProblem);
  jsontext::Visit(doc, checker);
  return Joined(std::move(checker).Problems());
}

}  // namespace lv::render
