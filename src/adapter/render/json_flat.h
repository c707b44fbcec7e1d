// A document read into one flat list of its values in document order, with every name and text
// in one string: a fraction of the memory a tree of jsontext::Value takes for the same document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/jsontext/value.h"

namespace lv::render {

class FlatDocument {
 public:
  // A value, by its place in the list; the document's own value is the first.
  using Index = std::uint32_t;
  static constexpr Index kRoot = 0;
  static constexpr Index kAbsent = static_cast<Index>(-1);  // reads as a null

  jsontext::Kind KindAt(Index i) const;
  // As jsontext::Value::text holds it.
  std::string_view TextAt(Index i) const;
  // The last member of that name of the object at i (a repeated name counts once, its last value
  // standing), or kAbsent.
  Index Member(Index i, std::string_view name) const;
  // The items of the array at i, or the values of the members of the object at i, in order.
  std::vector<Index> Children(Index i) const;
  // The name a member's value at i stands under; empty for an item.
  std::string_view NameAt(Index i) const;

 private:
  friend class FlatBuilder;

  struct Node {
    std::size_t at = 0;  // where its name, then its text, start in texts_
    std::uint32_t name_size = 0;
    std::uint32_t text_size = 0;
    Index end = 0;  // the place after its last member or item
    jsontext::Kind kind = jsontext::Kind::kNull;
  };

  std::vector<Node> nodes_;
  std::string texts_;
};

// Reads a document that jsontext::Scan reads without failing; fails where it fails, and for a
// document of 4 GiB or more.
Result<FlatDocument> ReadFlat(std::string_view document);
// A value already read, which is smaller than 4 GiB as a document.
FlatDocument Flatten(const jsontext::Value& v);

}  // namespace lv::render
