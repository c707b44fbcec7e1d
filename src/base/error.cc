/*
 * Builds Errors and answers identity and type questions about them. Identities are ErrorId
 * addresses and details are shared pointers; Wrap and Join carry both over while replacing or
 * joining the text.
 */
#include "base/error.h"

#include <algorithm>

namespace lv {

// The text is the sentinel's own.
Error Error::Of(const ErrorId& id) {
  return Of(id, id.text);
}

Error Error::Of(const ErrorId& id, std::string text) {
  Error e(std::move(text));
  e.ids_.push_back(&id);
  return e;
}

Error Error::With(std::shared_ptr<const ErrorDetail> detail, std::string text) {
  Error e(std::move(text));
  e.details_.push_back(std::move(detail));
  return e;
}

Error Error::Join(const std::vector<Error>& errors) {
  Error joined;
  for (const auto& err : errors) {
    // The separator is added only after a non-empty text, so leading empty texts add no blank
    // line.
    if (!joined.text_.empty()) joined.text_ += '\n';
    joined.text_ += err.text_;
    joined.ids_.insert(joined.ids_.end(), err.ids_.begin(), err.ids_.end());
    joined.details_.insert(joined.details_.end(), err.details_.begin(), err.details_.end());
  }
  return joined;
}

Error Error::Wrap(std::string text) const {
  Error e = *this;
  e.text_ = std::move(text);
  return e;
}

bool Error::Is(const ErrorId& id) const {
  // Matches by address, so a different ErrorId with the same text never matches.
  return std::find(ids_.begin(), ids_.end(), &id) != ids_.end();
}

Error Wrapf(std::string_view prefix, const Error& inner) {
  std::string text(prefix);
  text += ": ";
  text += inner.Text();
  return inner.Wrap(std::move(text));
}

}  // namespace lv
