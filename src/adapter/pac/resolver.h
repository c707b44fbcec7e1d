// The Evaluate port of the proxy layer: fetch one script and evaluate it for the target.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "adapter/pac/fetch.h"
#include "adapter/pac/wire.h"
#include "core/pac/result.h"
#include "core/proxy/layer.h"

namespace lv::pac {

using Evaluator = std::function<wire::Record(const Context& ctx, std::string_view source,
                                             const std::string& url, const std::string& host)>;

// The record as the proxy layer reads it: an answer's entries parsed.
pac::Result ToResult(wire::Record r);

proxy::EvaluatePort Resolver(Fetcher fetch, Evaluator evaluate, std::string target_url,
                             std::string target_host);

}  // namespace lv::pac
