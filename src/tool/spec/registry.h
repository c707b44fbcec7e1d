// The offline tools this program offers and the inputs each one reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lv::spec {

// How an input is taken: as a whole ("bytes") or as one line of text ("line").
enum class Shape { kBytes, kLine };
std::string_view ShapeWord(Shape s);

struct Input {
  std::string Name;  // also its key in a request and the stem of its file switch
  spec::Shape Shape = Shape::kBytes;
  std::int64_t MaxBytes = 0;
  std::string File;       // the example file name help shows
  bool MayBeEmpty = false;  // an empty value is acceptable; each tool judges it
  bool Visible = false;     // may be echoed while it is pasted
};

struct Tool {
  std::string ID;
  std::string Category;
  std::string Title;
  std::string Summary;
  std::vector<std::string> Keywords;
  std::vector<spec::Input> Inputs;

  // "file" for the first input, "<name>-file" for every other.
  std::string FileSwitch(std::size_t i) const;
  // The input of that name, or null.
  const spec::Input* InputNamed(std::string_view name) const;
};

// "certificates", "proxy", "tokens", in this order.
std::span<const std::string_view> Categories();
// Every tool, in the order they are listed.
std::span<const Tool> All();
// The tool with that ID, or null.
const Tool* Find(std::string_view id);

}  // namespace lv::spec
