// The fault-free operations, instantiated for both calculi.

#include "quorvane/calculus/ops.hpp"

#include "calculus/core.hpp"

namespace quorvane::calculus {

// Turns expressions and types into text, checks and infers types, and measures terms by forwarding
// to core::Calc<Tag>, which does the actual work on the raw nodes. The wrappers take the handle
// types BasicType and BasicExpr, and mostly unwrap them with node() before the call. Printing is
// layered: the list, optional and showsPrec forms go through show, which calls showType_ or show_
// at the Outer level, and these fill a string in the core. The template bodies live here, so the
// instantiations at the end are what give other translation units something to link against.
template <class Tag>
std::string showType_(typename Tag::Precedence level, const BasicType<Tag>& t) {
  std::string out;
  core::Calc<Tag>::showType(out, static_cast<int>(level), t.node());
  return out;
}
template <class Tag>
std::string show_(typename Tag::Precedence level, const BasicExpr<Tag>& e) {
  std::string out;
  // The core receives the level as a plain int, so the numeric values of the Precedence
  // enumerators matter, not just their names.
  core::Calc<Tag>::showExpr(out, static_cast<int>(level), e.node());
  return out;
}
template <class Tag>
std::string show(const BasicType<Tag>& t) {
  return showType_(Tag::Precedence::Outer, t);
}
template <class Tag>
std::string show(const BasicExpr<Tag>& e) {
  return show_(Tag::Precedence::Outer, e);
}
template <class Tag>
std::string show(const std::optional<BasicType<Tag>>& t) {
  // The payload is printed at the Outer level and gets no parentheses of its own after "Just ". An
  // empty optional is never dereferenced.
  return t ? "Just " + show(*t) : "Nothing";
}
template <class Tag>
std::string show(const std::optional<BasicExpr<Tag>>& e) {
  return e ? "Just " + show(*e) : "Nothing";
}
// The precedence argument is unnamed and ignored: the text is the same at any level, with rest
// added directly after it.
template <class Tag>
std::string showsPrec(int, const BasicType<Tag>& t, std::string_view rest) {
  return show(t).append(rest);
}
template <class Tag>
std::string showsPrec(int, const BasicExpr<Tag>& e, std::string_view rest) {
  return show(e).append(rest);
}

namespace {
// Joins the elements with a bare comma, without a space, and puts rest after the closing bracket.
// Two elements shown as x and y with rest ")" give "[x,y])"; an empty vector gives "[]" followed
// by rest.
template <class V>
std::string showListOf(const std::vector<V>& vs, std::string_view rest) {
  std::string out = "[";
  for (std::size_t i = 0; i < vs.size(); ++i) {
    if (i > 0) out += ',';
    out += show(vs[i]);
  }
  out += ']';
  return out.append(rest);
}
}  // namespace

template <class Tag>
std::string showList(const std::vector<BasicType<Tag>>& ts, std::string_view rest) {
  return showListOf(ts, rest);
}
template <class Tag>
std::string showList(const std::vector<BasicExpr<Tag>>& es, std::string_view rest) {
  return showListOf(es, rest);
}

template <class Tag>
void rnf(const BasicType<Tag>& t) {
  core::Calc<Tag>::rnf(t.node());
}
template <class Tag>
void rnf(const BasicExpr<Tag>& e) {
  core::Calc<Tag>::rnf(e.node());
}

template <class Tag>
bool wellFormedType(std::int64_t n, const BasicType<Tag>& t) {
  return core::Calc<Tag>::wellFormedType(n, t.node());
}
template <class Tag>
std::optional<BasicType<Tag>> typeOf_(std::int64_t n, const std::vector<BasicType<Tag>>& ctx,
                                      const BasicExpr<Tag>& e) {
  // Unlike the closed form below, this passes the handle itself, together with the caller's n and
  // ctx, rather than the raw node.
  return core::Calc<Tag>::typeOf(n, ctx, e);
}
template <class Tag>
std::optional<BasicType<Tag>> typeOf(const BasicExpr<Tag>& e) {
  return core::Calc<Tag>::typeOf(e.node());
}
template <class Tag>
bool wellTyped(const BasicExpr<Tag>& e) {
  // Runs the same inference as typeOf and keeps only whether it produced a type, so a caller that
  // also needs the type should call typeOf once instead.
  return typeOf(e).has_value();
}

template <class Tag>
bool isHnf(const BasicExpr<Tag>& e) {
  return core::Calc<Tag>::isHnf(e.node());
}
template <class Tag>
std::vector<std::int64_t> vars(const BasicExpr<Tag>& e) {
  std::vector<std::int64_t> out;
  // The core appends to out, so the order of the result and any repeats are decided there; nothing
  // is sorted or removed here.
  core::Calc<Tag>::vars(e.node(), out);
  return out;
}
template <class Tag>
std::int64_t lambdas(const BasicExpr<Tag>& e) {
  return core::Calc<Tag>::lambdas(e.node());
}
template <class Tag>
std::int64_t size(const BasicExpr<Tag>& e) {
  return core::Calc<Tag>::size(e.node());
}

// Lists the templates defined above once for a given tag. A new operation or overload needs a line
// here too, or callers in other translation units may fail to link. Tag is replaced by a concrete
// type name before parsing, which is why Tag::Precedence needs no typename here.
#define QUORVANE_INSTANTIATE(Tag)                                                           \
  template std::string showType_<Tag>(Tag::Precedence, const BasicType<Tag>&);              \
  template std::string show_<Tag>(Tag::Precedence, const BasicExpr<Tag>&);                  \
  template std::string show<Tag>(const BasicType<Tag>&);                                    \
  template std::string show<Tag>(const BasicExpr<Tag>&);                                    \
  template std::string show<Tag>(const std::optional<BasicType<Tag>>&);                     \
  template std::string show<Tag>(const std::optional<BasicExpr<Tag>>&);                     \
  template std::string showsPrec<Tag>(int, const BasicType<Tag>&, std::string_view);        \
  template std::string showsPrec<Tag>(int, const BasicExpr<Tag>&, std::string_view);        \
  template std::string showList<Tag>(const std::vector<BasicType<Tag>>&, std::string_view); \
  template std::string showList<Tag>(const std::vector<BasicExpr<Tag>>&, std::string_view); \
  template void rnf<Tag>(const BasicType<Tag>&);                                            \
  template void rnf<Tag>(const BasicExpr<Tag>&);                                            \
  template bool wellFormedType<Tag>(std::int64_t, const BasicType<Tag>&);                   \
  template std::optional<BasicType<Tag>> typeOf_<Tag>(                                      \
      std::int64_t, const std::vector<BasicType<Tag>>&, const BasicExpr<Tag>&);             \
  template std::optional<BasicType<Tag>> typeOf<Tag>(const BasicExpr<Tag>&);                \
  template bool wellTyped<Tag>(const BasicExpr<Tag>&);                                      \
  template bool isHnf<Tag>(const BasicExpr<Tag>&);                                          \
  template std::vector<std::int64_t> vars<Tag>(const BasicExpr<Tag>&);                      \
  template std::int64_t lambdas<Tag>(const BasicExpr<Tag>&);                                \
  template std::int64_t size<Tag>(const BasicExpr<Tag>&);

// Expanded inside the namespace because the macro uses unqualified names and explicit
// instantiations must appear in a namespace enclosing their templates.
QUORVANE_INSTANTIATE(ReferenceTag)
QUORVANE_INSTANTIATE(MutantTag)
#undef QUORVANE_INSTANTIATE

}  // namespace quorvane::calculus
