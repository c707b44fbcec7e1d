/*
 * Builds a FlatDocument from jsontext's event stream: Scan over text or Visit over a parsed Value
 * drives FlatBuilder, which appends one node per value in document order and sets each container's
 * end when its Close arrives. Lookups step from a child straight to its next sibling through that
 * end, so walking a container costs one step per direct child, not per nested value. A member's
 * name and its value's text share one string: the name is appended on Key and the text directly
 * after it, so a single offset finds both.
 */
#include "adapter/render/json_flat.h"

#include <limits>

#include "core/jsontext/parse.h"

namespace lv::render {

using jsontext::Kind;

// Takes a document's events one at a time: a member's name waits in texts_ for its value.
class FlatBuilder : public jsontext::Visitor {
 public:
  void Scalar(Kind kind, std::string_view text) override { Add(kind, text); }
  void Key(std::string_view name) override {
    // The name is bound to a node only when the value event that follows arrives; name_size_ holds
    // it until then.
    name_at_ = doc_.texts_.size();
    name_size_ = static_cast<std::uint32_t>(name.size());
    doc_.texts_.append(name);
  }
  void Open(Kind kind) override { open_.push_back(Add(kind, "")); }
  void Close() override {
    // The end is one past the last descendant. For [1,[2]] the nodes are the root 0, the item 1,
    // the inner array 2 and the item 3, so both arrays end at 4.
    doc_.nodes_[open_.back()].end = static_cast<FlatDocument::Index>(doc_.nodes_.size());
    open_.pop_back();
  }

  FlatDocument Take() && { return std::move(doc_); }

 private:
  FlatDocument::Index Add(Kind kind, std::string_view text) {
    auto i = static_cast<FlatDocument::Index>(doc_.nodes_.size());
    // With a name pending, the node starts at that name, which Key appended last, so the text
    // appended next sits directly after it.
    std::size_t at = name_size_ > 0 ? name_at_ : doc_.texts_.size();
    doc_.nodes_.push_back({.at = at,
                           .name_size = name_size_,
                           .text_size = static_cast<std::uint32_t>(text.size()),
                           .end = i + 1,
                           .kind = kind});
    doc_.texts_.append(text);
    // Clearing the pending name keeps the next array item from inheriting it.
    name_size_ = 0;
    return i;
  }

  FlatDocument doc_;
  std::vector<FlatDocument::Index> open_;
  std::size_t name_at_ = 0;
  std::uint32_t name_size_ = 0;
};

Kind FlatDocument::KindAt(Index i) const {
  // Reading kAbsent as null lets Member lookups chain without a check at each step.
  return i == kAbsent ? Kind::kNull : nodes_[i].kind;
}

std::string_view FlatDocument::TextAt(Index i) const {
  if (i == kAbsent) return {};
  const Node& n = nodes_[i];
  return std::string_view(texts_).substr(n.at + n.name_size, n.text_size);
}

std::string_view FlatDocument::NameAt(Index i) const {
  const Node& n = nodes_[i];
  return std::string_view(texts_).substr(n.at, n.name_size);
}

FlatDocument::Index FlatDocument::Member(Index i, std::string_view name) const {
  if (i == kAbsent || nodes_[i].kind != Kind::kObject) return kAbsent;
  Index found = kAbsent;
  // Jumping to nodes_[c].end skips everything nested in c. The loop keeps scanning after a match,
  // so for {"a":1,"a":2} the second member wins.
  for (Index c = i + 1; c < nodes_[i].end; c = nodes_[c].end) {
    if (NameAt(c) == name) found = c;
  }
  return found;
}

std::vector<FlatDocument::Index> FlatDocument::Children(Index i) const {
  std::vector<Index> out;
  if (i == kAbsent) return out;
  for (Index c = i + 1; c < nodes_[i].end; c = nodes_[c].end) out.push_back(c);
  return out;
}

Result<FlatDocument> ReadFlat(std::string_view document) {
  // Every value takes a byte of the document at least, and no name or text is longer decoded than
  // written, so a document under 4 GiB counts all of them in 32 bits.
  if (document.size() >= std::numeric_limits<FlatDocument::Index>::max())
    return Fail("the document is 4 GiB or more");
  FlatBuilder builder;
  // On failure the partly built builder is dropped, and only the error is returned.
  if (auto read = jsontext::Scan(document, builder); !read) return Fail(read.error());
  return std::move(builder).Take();
}

FlatDocument Flatten(const jsontext::Value& v) {
  FlatBuilder builder;
  jsontext::Visit(v, builder);
  return std::move(builder).Take();
}

}  // namespace lv::render
