#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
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
// objects and arrays that are checked and the problems it keeps. A value not checked (one of the
// wrong kind, or under a key nobody declared) is passed over by counting its depth alone. The
// frames of closed values are kept for the next ones to reuse, so a document of many small values
// costs no allocation for each.
class Checker : public jsontext::Visitor {
 public:
  explicit Checker(std::size_t keep) : result_(keep), keep_(keep) {}

  void Scalar(jsontext::Kind kind, std::string_view text) override {
    if (skipped_ > 0) return;
    NoteRoot(kind, text);
    if (auto place = Next()) Check(kind, *place, Sink());
    Finished();
  }

  void Key(std::string_view name) override {
    if (skipped_ > 0) return;
    Frame& top = Top();
    top.key.assign(name);
    top.known = KeyIndex(*top.node, name);
    if (top.known == kUnknown && top.unknown.insert(top.key).second) {
      Report(
          top.own, [&] { WritePath(top.path); },
          [&](auto out) {
            fmt::format_to(
                out,
                " carries {}, which the schema does not declare - a field nobody declared is a field nobody versioned",
                text::Quote(name));
          });
    }
    if (top.known != kUnknown) top.member = ProblemList(keep_);
  }

  void Open(jsontext::Kind kind) override {
    if (skipped_ > 0) {
      ++skipped_;
      return;
    }
    NoteRoot(kind, "");
    std::optional<Place> place = Next();
    if (!place || !Check(kind, *place, Sink())) {
      skipped_ = 1;
      return;
    }
    // Every problem within starts with this path: when none can be among the first kept, none
    // within needs to be written out, nor the path itself.
    bool past = depth_ > 0 && Top().past;
    scratch_.clear();
    if (!past) {
      WritePath(*place);
      past = Past(Sink(), Written());
    }
    if (depth_ == frames_.size()) frames_.emplace_back();
    Frame& f = frames_[depth_++];
    f.node = place->node;
    f.path.assign(Written());
    f.own = ProblemList(keep_);
    f.known = kUnknown;
    f.seen.assign(f.node->type == JSONType::kObject ? f.node->keys.size() : 0, false);
    f.members.clear();
    if (!f.unknown.empty()) f.unknown.clear();
    f.items = 0;
    f.past = past;
  }

  void Close() override {
    if (skipped_ > 0) {
      if (--skipped_ == 0) Finished();
      return;
    }
    ProblemList done = Finish(Top());
    --depth_;
    Sink().Merge(std::move(done));
    Finished();
  }

  ProblemList Problems() && { return std::move(result_); }
  jsontext::Kind Root() const { return root_; }
  const std::optional<Version>& SchemaVersion() const { return version_; }

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

  // The declared shape of a value about to be read, and where it stands: its path is written out
  // only when a problem or an open object or array needs it.
  struct Place {
    const SchemaNode* node;
    const std::string* parent = nullptr;  // the path of the value holding it; null at the root
    std::string_view key;                 // its name in an object
    std::optional<std::size_t> index;     // or its position in an array
  };

  struct Frame {
    const SchemaNode* node = nullptr;
    std::string path;
    ProblemList own{0};            // an array's items, an object's own keys
    std::string key;               // the name of the member being read
    std::size_t known = kUnknown;  // its index among the declared keys
    ProblemList member{0};         // its value's problems, until the value ends
    std::vector<bool> seen;
    // A repeated name counts once, its last value standing: a declared member's problems replace
    // those of the value before it.
    std::vector<std::optional<ProblemList>> members;
    std::unordered_set<std::string> unknown;
    std::size_t items = 0;
    bool past = false;  // no problem within can be among the first kept
  };

  Frame& Top() { return frames_[depth_ - 1]; }

  static std::size_t KeyIndex(const SchemaNode& node, std::string_view name) {
    for (std::size_t i = 0; i < node.keys.size(); ++i) {
      if (node.keys[i].name == name) return i;
    }
    return kUnknown;
  }

  // The root's kind, and its schema version, which is read whatever the rest holds.
  void NoteRoot(jsontext::Kind kind, std::string_view text) {
    if (depth_ == 0) root_ = kind;
    if (depth_ == 1 && frames_[0].key == fields::kSchemaVersionKey)
      version_ = Version{kind, std::string(text)};
  }

  // The value about to be read, or nothing when it is not checked.
  std::optional<Place> Next() {
    if (depth_ == 0) return Place{.node = &ReportSchema()};
    Frame& top = Top();
    if (top.node->type == JSONType::kArray)
      return Place{.node = top.node->item.get(), .parent = &top.path, .index = top.items++};
    if (top.known == kUnknown) return std::nullopt;
    const SchemaKey& key = top.node->keys[top.known];
    return Place{.node = key.node.get(), .parent = &top.path, .key = key.name};
  }

  // Where the problems of the value being read go.
  ProblemList& Sink() {
    if (depth_ == 0) return result_;
    Frame& top = Top();
    return top.node->type == JSONType::kObject ? top.member : top.own;
  }

  // The value being read has ended: a declared member's problems are its own until the object ends.
  void Finished() {
    if (depth_ == 0) return;
    Frame& top = Top();
    if (top.node->type != JSONType::kObject || top.known == kUnknown) return;
    if (top.members.empty()) top.members.resize(top.node->keys.size());
    top.seen[top.known] = true;
    top.members[top.known] = std::move(top.member);
    top.known = kUnknown;
  }

  // False when the value is not of its declared kind, so what it holds is not looked at.
  bool Check(jsontext::Kind kind, const Place& place, ProblemList& sink) {
    if (kind == jsontext::Kind::kNull) {
      if (!place.node->nullable) {
        Report(
            sink, [&] { WritePath(place); },
            [](auto out) { fmt::format_to(out, " is null and the schema does not allow that"); });
      }
      return false;
    }
    JSONType type = TypeOf(kind);
    if (type != place.node->type) {
      Report(
          sink, [&] { WritePath(place); },
          [&](auto out) {
            fmt::format_to(out, " is {}, the schema declares {}", Declared(type), Declared(place.node->type));
          });
      return false;
    }
    return true;
  }

  ProblemList Finish(Frame& done) {
    if (done.node->type != JSONType::kObject) return std::move(done.own);
    for (std::size_t i = 0; i < done.node->keys.size(); ++i) {
      if (!done.seen[i]) {
        Report(
            done.own, [&] { WritePath(done.path); },
            [&](auto out) {
              fmt::format_to(out, " has no {}, which the schema declares",
                             text::Quote(done.node->keys[i].name));
            });
      } else if (done.members[i]) {
        done.own.Merge(std::move(*done.members[i]));
      }
    }
    return std::move(done.own);
  }

  // The scratch text that every problem and every path is written in before it is kept, if it is.
  std::string_view Written() const { return scratch_; }
  void Append(std::string_view text) { scratch_.append(text); }
  void WritePath(std::string_view path) {
    scratch_.clear();
    Append(path);
  }
  void WritePath(const Place& place) {
    scratch_.clear();
    if (place.parent == nullptr) {
      Append(kRoot);
    } else if (place.index) {
      Append(*place.parent);
      Append("[");
      Append(fmt::format_int(*place.index).str());
      Append("]");
    } else {
      if (*place.parent != kRoot) {
        Append(*place.parent);
        Append(".");
      }
      Append(place.key);
    }
  }

  // A problem for sink: write_path writes its value's path, rest the remainder of its text. Every
  // problem's text starts with its path, so one that cannot be among the first kept is counted
  // without the rest of it being written, or the path either inside a value known to be past.
  template <class Path, class Rest>
  void Report(ProblemList& sink, Path write_path, Rest rest) {
    if (depth_ > 0 && Top().past) return sink.AddPast();
    write_path();
    if (Past(sink, Written())) return sink.AddPast();
    rest(std::back_inserter(scratch_));
    sink.Add(Written());
  }

  // True when a problem starting with start, bound for sink, cannot be among the first kept. Its
  // way out passes through sink and the lists of the open values holding it, each merged into the
  // next: a list already holding enough problems before it shuts it out for good, since what a list
  // holds moves on with it (or is let go together with it, when a repeated name replaces a value).
  bool Past(const ProblemList& sink, std::string_view start) const {
    if (sink.Past(start) || result_.Past(start)) return true;
    for (std::size_t i = 0; i < depth_; ++i) {
      const Frame& f = frames_[i];
      if (f.own.Past(start)) return true;
      if (f.node->type == JSONType::kObject && f.known != kUnknown && f.member.Past(start)) return true;
    }
    return false;
  }

  ProblemList result_;
  std::size_t keep_;
  std::vector<Frame> frames_;  // the open values first, then frames kept for reuse
  std::size_t depth_ = 0;      // how many are open
  std::size_t skipped_ = 0;    // the depth inside a value that is not checked
  std::string scratch_;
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

void ProblemList::Add(std::string_view problem) {
  ++count_;
  Keep(problem);
}

bool ProblemList::Past(std::string_view start) const {
  if (first_.size() < keep_) return false;
  if (first_.empty()) return true;
  return start.compare(std::string_view(first_.front()).substr(0, start.size())) > 0;
}

void ProblemList::Merge(ProblemList&& other) {
  count_ += other.count_;
  for (const auto& p : other.first_) Keep(p);
}

std::vector<std::string> ProblemList::First() && {
  std::sort_heap(first_.begin(), first_.end());
  return std::move(first_);
}

void ProblemList::Keep(std::string_view problem) {
  if (first_.size() < keep_) {
    first_.emplace_back(problem);
    std::push_heap(first_.begin(), first_.end());
    return;
  }
  if (first_.empty() || problem >= first_.front()) return;
  std::pop_heap(first_.begin(), first_.end());
  first_.back().assign(problem);
  std::push_heap(first_.begin(), first_.end());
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
