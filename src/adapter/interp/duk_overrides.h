/* linkvetter's configuration of the interpreter, placed at the override marker of duk_config.h.
 * Time, the call-stack depth and the native recursion depth are decided per evaluation, and the
 * clock and the random numbers come from the embedder, so that scripts run under our limits and
 * can be told apart when they depend on time or chance. */
#if defined(__cplusplus)
extern "C" {
#endif
int lv_interp_expired(void* udata);
double lv_interp_now(void* udata);
double lv_interp_monotonic(void* udata);
double lv_interp_random(void* udata);
/* Per thread, read while a heap created on that thread runs. */
extern __thread int lv_interp_callstack_limit;
extern __thread int lv_interp_native_limit;
#if defined(__cplusplus)
}
#endif

#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) lv_interp_expired(udata)

#undef DUK_USE_CALLSTACK_LIMIT
#define DUK_USE_CALLSTACK_LIMIT lv_interp_callstack_limit
#undef DUK_USE_NATIVE_CALL_RECLIMIT
#define DUK_USE_NATIVE_CALL_RECLIMIT lv_interp_native_limit

#undef DUK_USE_DATE_GET_NOW
#define DUK_USE_DATE_GET_NOW(ctx) lv_interp_now(((duk_hthread*)(ctx))->heap->heap_udata)
#undef DUK_USE_GET_MONOTONIC_TIME
#define DUK_USE_GET_MONOTONIC_TIME(ctx) lv_interp_monotonic(((duk_hthread*)(ctx))->heap->heap_udata)
#undef DUK_USE_GET_RANDOM_DOUBLE
#define DUK_USE_GET_RANDOM_DOUBLE(udata) lv_interp_random(udata)
