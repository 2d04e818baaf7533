/*
 * Turns exception texts into failing results and attaches callbacks to failures. A callback must
 * also reach the smaller failing cases found later, so the shrink tree is wrapped, not walked:
 * candidates receive it as they are pulled.
 */
#include "quorvane/check/property.hpp"

#include "report.hpp"

namespace quorvane::check::detail {

std::string exceptionReason(std::string_view what) { return formatException("Exception", what); }

std::string formatException(std::string_view message, std::string_view what) {
  std::string out(message);
  out += ':';
  if (what.find('\n') == std::string_view::npos) {
    out += " '";
    out += what;
    out += '\'';
    return out;
  }
  out += '\n';
  for (const std::string& line : haskellLines(what)) out += "  " + line + "\n";
  return out;
}

CaseResult exceptionResult(std::string_view what) {
  auto d = std::make_shared<FailureDetail>();
  d->reason = exceptionReason(what);
  d->exception = std::string(what);
  return {Outcome::Fail, true, {}, std::move(d)};
}

namespace {

Lazy<CaseResult> withCallback(ShrinkTree inner, Callback cb) {
  for (const CaseResult& child : inner()) {
    CaseResult r = child;
    if (r.outcome == Outcome::Fail) addCallback(r, cb);
    co_yield std::move(r);
  }
}

}  // namespace

// r.failure must be set. Its detail is copied before being changed, so other results sharing it
// keep their own callbacks. cb is moved only after the lambda has copied it.
void addCallback(CaseResult& r, Callback cb) {
  auto d = std::make_shared<FailureDetail>(*r.failure);
  if (d->shrinks) {
    d->shrinks = [inner = std::move(d->shrinks), cb] { return withCallback(inner, cb); };
  }
  d->callbacks.push_back(std::move(cb));
  r.failure = std::move(d);
}

}  // namespace quorvane::check::detail
