// The interpreter is Duktape. Its errors unwind with longjmp, so every call into it that can fail runs
// inside duk_safe_call with no C++ object of ours alive between that call and the failure; values
// travel out on the interpreter's own stack and are copied after the protected call has returned.
#include "adapter/interp/interp.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "adapter/interp/frames.h"
#include "base/text.h"
#include "duktape.h"

extern "C" {
__thread int lv_interp_callstack_limit = 10000;
__thread int lv_interp_native_limit = 1000;
}

namespace lv::interp {

namespace {

std::atomic<std::uint64_t> g_in_use{0};
std::atomic<std::int64_t> g_memory_stopped{0};
std::atomic<std::uint64_t> g_alarm_above{UINT64_MAX};
std::atomic<MemoryAlarm> g_alarm{nullptr};

void Ring() {
  if (auto alarm = g_alarm.load()) alarm();
}

// Counts bytes every interpreter of the process took, ringing the watcher once they pass its limit.
void Took(std::size_t size) {
  if (g_in_use.fetch_add(size, std::memory_order_relaxed) + size >
      g_alarm_above.load(std::memory_order_relaxed))
    Ring();
}

// Every block carries its size in front of it, so the heap's holdings are counted exactly.
constexpr std::size_t kHead = 16;
// Native recursion (a built-in calling back into script) is allowed a little past the call-stack
// limit, so that deep recursion through built-ins ends at the call-stack limit, which is the one
// reported as a stack overflow.
constexpr int kNativeSlack = 100;
// Arguments a global function of the embedder reads; more are ignored.
constexpr int kMaxArgs = 16;

duk_context* C(void* ctx) {
  return static_cast<duk_context*>(ctx);
}

Engine* EngineOf(duk_context* ctx) {
  duk_memory_functions funcs;
  duk_get_memory_functions(ctx, &funcs);
  return static_cast<Engine*>(funcs.udata);
}

void Fatal(void*, const char* msg) {
  std::fprintf(stderr, "the script interpreter failed beyond recovery: %s\n", msg ? msg : "");
  std::abort();
}

std::size_t SizeOf(void* ptr) {
  std::size_t size = 0;
  std::memcpy(&size, static_cast<unsigned char*>(ptr) - kHead, sizeof size);
  return size;
}

}  // namespace

struct Engine::Hooks {
  // Once the ceiling has interrupted the script, a quarter more is granted so that the interpreter can
  // build the errors that carry the script out, instead of collecting garbage before every refusal.
  static bool Admit(Engine* e, std::size_t more) {
    const std::uint64_t now = e->in_use_.load(std::memory_order_relaxed);
    std::uint64_t cap = e->options_.ceiling;
    if (e->Interrupted() == Limit::kMemory) cap += cap / 4;
    if (more > cap || now > cap - more) {
      e->Interrupt(Limit::kMemory);
      return false;
    }
    return true;
  }

  static void* Alloc(void* udata, duk_size_t size) {
    auto* e = static_cast<Engine*>(udata);
    if (!Admit(e, size)) return nullptr;
    auto* base = static_cast<unsigned char*>(std::malloc(size + kHead));
    if (base == nullptr) return nullptr;
    std::memcpy(base, &size, sizeof size);
    e->in_use_.fetch_add(size, std::memory_order_relaxed);
    Took(size);
    return base + kHead;
  }

  static void Free(void* udata, void* ptr) {
    if (ptr == nullptr) return;
    auto* e = static_cast<Engine*>(udata);
    e->in_use_.fetch_sub(SizeOf(ptr), std::memory_order_relaxed);
    g_in_use.fetch_sub(SizeOf(ptr), std::memory_order_relaxed);
    std::free(static_cast<unsigned char*>(ptr) - kHead);
  }

  static void* Realloc(void* udata, void* ptr, duk_size_t size) {
    if (ptr == nullptr) return Alloc(udata, size);
    if (size == 0) {
      Free(udata, ptr);
      return nullptr;
    }
    auto* e = static_cast<Engine*>(udata);
    const std::size_t old = SizeOf(ptr);
    if (size > old && !Admit(e, size - old)) return nullptr;
    auto* base =
        static_cast<unsigned char*>(std::realloc(static_cast<unsigned char*>(ptr) - kHead, size + kHead));
    if (base == nullptr) return nullptr;
    std::memcpy(base, &size, sizeof size);
    if (size > old) {
      e->in_use_.fetch_add(size - old, std::memory_order_relaxed);
      Took(size - old);
    } else {
      e->in_use_.fetch_sub(old - size, std::memory_order_relaxed);
      g_in_use.fetch_sub(old - size, std::memory_order_relaxed);
    }
    return base + kHead;
  }

  static double Now(Engine* e) {
    e->used_clock_ = true;
    if (e->options_.now_ms) {
      try {
        return e->options_.now_ms();
      } catch (...) {
        return 0;
      }
    }
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  }

  // A 64-bit xorshift (13, 7, 17) from a fixed seed: every evaluation sees the same sequence.
  static double Random(Engine* e) {
    e->used_random_ = true;
    std::uint64_t x = e->random_state_;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    e->random_state_ = x;
    return static_cast<double>(x >> 11) * 0x1.0p-53;
  }

  // Runs the embedder's function and leaves its reply in the engine. An ordinary function: every C++
  // object it makes is gone before the trampoline hands anything to the interpreter.
  static void Compute(duk_context* ctx, Engine* e, int count, const int* text_at) {
    e->pending_ = Reply::Null();
    try {
      std::vector<Arg> args(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) {
        duk_size_t len = 0;
        if (duk_is_string(ctx, i)) {
          const char* s = duk_get_lstring(ctx, i, &len);
          args[i].is_text = true;
          args[i].text.assign(s, len);
        } else {
          const char* s = duk_get_lstring(ctx, text_at[i], &len);
          if (s != nullptr) args[i].text.assign(s, len);
          args[i].number = static_cast<std::int64_t>(duk_get_number(ctx, i));
        }
      }
      const auto which = static_cast<std::size_t>(duk_get_current_magic(ctx));
      if (which < e->natives_.size()) e->pending_ = e->natives_[which](args);
    } catch (const std::exception& ex) {
      e->pending_ = Reply::Error(std::string("the embedder's function failed: ") + ex.what());
    } catch (...) {
      e->pending_ = Reply::Error("the embedder's function failed");
    }
  }

  static duk_ret_t Trampoline(duk_context* ctx) {
    Engine* e = EngineOf(ctx);
    int count = duk_get_top(ctx);
    if (count > kMaxArgs) {
      duk_set_top(ctx, kMaxArgs);
      count = kMaxArgs;
    }
    // Conversions first: they may run script code and fail, and nothing of ours is alive yet.
    int text_at[kMaxArgs];
    for (int i = 0; i < count; ++i) {
      text_at[i] = i;
      if (duk_is_string(ctx, i)) continue;
      duk_dup(ctx, i);
      duk_to_string(ctx, -1);
      text_at[i] = duk_get_top_index(ctx);
      const double n = duk_to_number(ctx, i);
      // ToInteger, clamped to what an integer holds.
      double t = n != n ? 0 : (n < 0 ? -std::floor(-n) : std::floor(n));
      if (t > 9.0e18) t = 9.0e18;
      if (t < -9.0e18) t = -9.0e18;
      duk_push_number(ctx, t);
      duk_replace(ctx, i);
    }
    Compute(ctx, e, count, text_at);
    const Reply& r = e->pending_;
    switch (r.kind) {
      case ReplyKind::kNull:
        duk_push_null(ctx);
        return 1;
      case ReplyKind::kBool:
        duk_push_boolean(ctx, r.boolean ? 1 : 0);
        return 1;
      case ReplyKind::kInt:
        duk_push_number(ctx, static_cast<double>(r.integer));
        return 1;
      case ReplyKind::kText:
        duk_push_lstring(ctx, r.text.data(), r.text.size());
        return 1;
      case ReplyKind::kTypeError:
        return duk_type_error(ctx, "%s", r.text.c_str());
    }
    return 0;
  }
};

extern "C" int lv_interp_expired(void* udata) {
  return static_cast<Engine*>(udata)->Interrupted() != Limit::kNone ? 1 : 0;
}
extern "C" double lv_interp_now(void* udata) {
  return Engine::Hooks::Now(static_cast<Engine*>(udata));
}
extern "C" double lv_interp_monotonic(void* udata) {
  // The monotonic clock stands still like the pinned one; reading it is reading the clock.
  auto* e = static_cast<Engine*>(udata);
  Engine::Hooks::Now(e);
  return 0;
}
extern "C" double lv_interp_random(void* udata) {
  return Engine::Hooks::Random(static_cast<Engine*>(udata));
}

namespace {

constexpr const char* kStackGetter = "lvStackGetter";

// Keeps the interpreter's own reader of an error's stack where no script can replace it, and removes
// the interpreter's own global object, which would let a script install finalizers.
duk_ret_t Prepare(duk_context* ctx, void*) {
  duk_push_global_stash(ctx);
  duk_eval_string(ctx, "Object.getOwnPropertyDescriptor(Error.prototype, 'stack').get");
  duk_put_prop_string(ctx, -2, kStackGetter);
  duk_pop(ctx);
  duk_push_global_object(ctx);
  duk_del_prop_string(ctx, -1, "Duktape");
  duk_pop(ctx);
  return 0;
}

struct Source {
  const char* data;
  std::size_t size;
};

duk_ret_t RunUnsafe(duk_context* ctx, void* udata) {
  auto* s = static_cast<Source*>(udata);
  duk_push_string(ctx, "<eval>");
  duk_compile_lstring_filename(ctx, 0, s->data, s->size);
  duk_call(ctx, 0);
  duk_pop(ctx);
  return 0;
}

// [ error ] -> [ overflow text stack ]: whether it is a stack overflow, its text form, and the
// interpreter's stack text (empty when it has none).
duk_ret_t DescribeUnsafe(duk_context* ctx, void*) {
  bool overflow = false;
  if (duk_is_error(ctx, 0) && duk_get_error_code(ctx, 0) == DUK_ERR_RANGE_ERROR) {
    duk_get_prop_string(ctx, 0, "message");
    const char* m = duk_get_string(ctx, -1);
    overflow = m != nullptr &&
               (std::strcmp(m, "callstack limit") == 0 || std::strcmp(m, "C stack depth limit") == 0);
    duk_pop(ctx);
  }
  duk_push_boolean(ctx, overflow ? 1 : 0);
  duk_dup(ctx, 0);
  duk_to_string(ctx, -1);
  if (duk_is_error(ctx, 0)) {
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, kStackGetter);
    duk_remove(ctx, -2);
    duk_dup(ctx, 0);
    duk_call_method(ctx, 0);
    if (!duk_is_string(ctx, -1)) {
      duk_pop(ctx);
      duk_push_string(ctx, "");
    }
  } else {
    duk_push_string(ctx, "");
  }
  return 3;
}

struct CallArgs {
  const char* name;
  const std::vector<std::string>* args;
};

// -> [ nullish text ]
duk_ret_t CallUnsafe(duk_context* ctx, void* udata) {
  auto* a = static_cast<CallArgs*>(udata);
  duk_push_global_object(ctx);
  duk_get_prop_string(ctx, -1, a->name);
  duk_remove(ctx, -2);
  for (const auto& s : *a->args) duk_push_lstring(ctx, s.data(), s.size());
  duk_call(ctx, static_cast<duk_idx_t>(a->args->size()));
  const bool nullish = duk_is_null_or_undefined(ctx, -1);
  if (!nullish) duk_to_string(ctx, -1);
  duk_push_boolean(ctx, nullish ? 1 : 0);
  duk_swap_top(ctx, -2);
  return 2;
}

duk_ret_t CallableUnsafe(duk_context* ctx, void* udata) {
  duk_push_global_object(ctx);
  duk_get_prop_string(ctx, -1, static_cast<const char*>(udata));
  duk_push_boolean(ctx, duk_is_callable(ctx, -1) ? 1 : 0);
  return 1;
}

struct DefineArgs {
  const char* name;
  int magic;
};

duk_ret_t DefineUnsafe(duk_context* ctx, void* udata) {
  auto* d = static_cast<DefineArgs*>(udata);
  duk_push_global_object(ctx);
  duk_push_c_function(ctx, Engine::Hooks::Trampoline, DUK_VARARGS);
  duk_set_magic(ctx, -1, d->magic);
  duk_put_prop_string(ctx, -2, d->name);
  return 0;
}

std::string TextAt(duk_context* ctx, duk_idx_t idx) {
  duk_size_t len = 0;
  const char* s = duk_get_lstring(ctx, idx, &len);
  return s == nullptr ? std::string() : std::string(s, len);
}

}  // namespace

Engine::Engine(Options options) : options_(std::move(options)), random_state_(0x2545F4914F6CDD1DULL) {}

std::unique_ptr<Engine> Engine::Create(Options options) {
  std::unique_ptr<Engine> e(new Engine(std::move(options)));
  lv_interp_callstack_limit = e->options_.max_stack;
  lv_interp_native_limit = e->options_.max_stack + kNativeSlack;
  duk_context* ctx = duk_create_heap(Hooks::Alloc, Hooks::Realloc, Hooks::Free, e.get(), Fatal);
  if (ctx == nullptr) return nullptr;
  e->ctx_ = ctx;
  if (duk_safe_call(ctx, Prepare, nullptr, 0, 1) != DUK_EXEC_SUCCESS) return nullptr;
  duk_pop(ctx);
  // Nothing the heap did while it was built counts as the script's use of time or chance.
  e->used_clock_ = false;
  e->used_random_ = false;
  return e;
}

Engine::~Engine() {
  if (ctx_ != nullptr) duk_destroy_heap(C(ctx_));
}

void Engine::Interrupt(Limit limit) {
  int none = 0;
  if (limit_.compare_exchange_strong(none, static_cast<int>(limit)) && limit == Limit::kMemory) {
    std::int64_t never = 0;
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    if (g_memory_stopped.compare_exchange_strong(never, now == 0 ? 1 : now)) Ring();
  }
}

std::uint64_t ProcessInUse() {
  return g_in_use.load(std::memory_order_relaxed);
}
std::int64_t MemoryStoppedAt() {
  return g_memory_stopped.load();
}
void WatchMemory(std::uint64_t above, MemoryAlarm alarm) {
  g_alarm.store(alarm);
  g_alarm_above.store(alarm == nullptr ? UINT64_MAX : above);
}

bool Engine::Define(const std::string& name, Native fn) {
  if (natives_.size() >= 0x7fff) return false;
  natives_.push_back(std::move(fn));
  DefineArgs d{name.c_str(), static_cast<int>(natives_.size() - 1)};
  duk_context* ctx = C(ctx_);
  const bool ok = duk_safe_call(ctx, DefineUnsafe, &d, 0, 1) == DUK_EXEC_SUCCESS;
  duk_pop(ctx);
  return ok;
}

namespace {

Failure Stopped(Limit limit) {
  Failure f;
  f.kind = FailureKind::kInterrupted;
  f.limit = limit;
  return f;
}

// A thrown value's text form, cut at a character boundary when it is longer than a report should
// carry, and then saying so.
std::string Bounded(std::string text) {
  if (text.size() <= kMaxDescription) return text;
  std::size_t cut = 0;
  while (cut < text.size()) {
    const auto r = text::DecodeRune(text, cut);
    if (cut + r.width > kMaxDescription) break;
    cut += r.width;
  }
  const std::size_t whole = text.size();
  text.resize(cut);
  return text + fmt::format(" [cut here: the text is {} bytes and this run keeps the first {}]", whole, cut);
}

// The failure left on top of the stack by a protected call that failed; pops it. Turning a thrown
// value into text runs script too (its toString, its stack getter), so the engine may be stopped
// while it does: that is the limit's failure, not the value's.
Failure Classify(duk_context* ctx, const Engine& engine) {
  if (engine.Interrupted() != Limit::kNone) {
    duk_pop(ctx);
    return Stopped(engine.Interrupted());
  }
  Failure f;
  if (duk_safe_call(ctx, DescribeUnsafe, nullptr, 1, 3) != DUK_EXEC_SUCCESS) {
    duk_pop_2(ctx);
    if (engine.Interrupted() != Limit::kNone) {
      duk_pop(ctx);
      return Stopped(engine.Interrupted());
    }
    // The error's own text form failed; the failure of that is what there is to say.
    f.kind = FailureKind::kThrown;
    duk_safe_to_string(ctx, -1);
    f.description = Bounded(TextAt(ctx, -1));
    duk_pop(ctx);
    return f;
  }
  const bool overflow = duk_get_boolean(ctx, -3) != 0;
  std::string text = TextAt(ctx, -2);
  std::string stack = TextAt(ctx, -1);
  duk_pop_3(ctx);
  if (engine.Interrupted() != Limit::kNone) return Stopped(engine.Interrupted());
  if (overflow) {
    f.kind = FailureKind::kStackOverflow;
    return f;
  }
  f.kind = FailureKind::kThrown;
  f.description = Bounded(std::move(text));
  if (auto frame = FirstScriptFrame(stack)) {
    f.description += " at " + frame->function + " (" + frame->source + ":" + std::to_string(frame->line) +
                     ":" + std::string(kNoColumn) + ")";
  }
  return f;
}

}  // namespace

Failure Engine::Run(std::string_view source) {
  lv_interp_callstack_limit = options_.max_stack;
  duk_context* ctx = C(ctx_);
  Source s{source.data(), source.size()};
  if (duk_safe_call(ctx, RunUnsafe, &s, 0, 1) != DUK_EXEC_SUCCESS) return Classify(ctx, *this);
  duk_pop(ctx);
  Failure f;
  if (Interrupted() != Limit::kNone) {
    f.kind = FailureKind::kInterrupted;
    f.limit = Interrupted();
  }
  return f;
}

bool Engine::Callable(const std::string& name) {
  duk_context* ctx = C(ctx_);
  const bool ok =
      duk_safe_call(ctx, CallableUnsafe, const_cast<char*>(name.c_str()), 0, 1) == DUK_EXEC_SUCCESS &&
      duk_get_boolean(ctx, -1) != 0;
  duk_pop(ctx);
  return ok;
}

Returned Engine::Call(const std::string& name, const std::vector<std::string>& args, std::size_t max_text) {
  lv_interp_callstack_limit = options_.max_stack;
  duk_context* ctx = C(ctx_);
  CallArgs a{name.c_str(), &args};
  Returned r;
  if (duk_safe_call(ctx, CallUnsafe, &a, 0, 2) != DUK_EXEC_SUCCESS) {
    duk_pop(ctx);  // safe_call leaves one value beside the error when two were asked for
    r.failed = Classify(ctx, *this);
    return r;
  }
  if (Interrupted() != Limit::kNone) {
    duk_pop_2(ctx);
    r.failed.kind = FailureKind::kInterrupted;
    r.failed.limit = Interrupted();
    return r;
  }
  r.nullish = duk_get_boolean(ctx, -2) != 0;
  if (!r.nullish) {
    duk_size_t len = 0;
    const char* s = duk_get_lstring(ctx, -1, &len);
    r.length = len;
    if (s != nullptr && len <= max_text) r.text.assign(s, len);
  }
  duk_pop_2(ctx);
  return r;
}

}  // namespace lv::interp
