/*
 * Supplies minimal std::unexpected and std::expected, but only when <version> does not define
 * __cpp_lib_expected. expected holds either a value (variant index 0) or an error (index 1). A
 * constructor from an unexpected picks the error alternative; anything else constructible into T
 * picks the value. operator*, operator-> and error() read their alternative through get_if without
 * checking which one is held. value() uses std::get, so it throws std::bad_variant_access when an
 * error is held.
 */
#pragma once
// Stand-in for std::expected when the compiler cannot use the library's own
// (clang 14 with libstdc++ 12): force-included into the fuzzing build only.
#include <version>
#if !defined(__cpp_lib_expected)
#include <type_traits>
#include <utility>
#include <variant>

namespace std {

template <class E>
class unexpected {
public:
    // The constraint keeps this template from standing in for the copy and move constructors of
    // unexpected itself.
    template <class G = E>
        requires(!is_same_v<remove_cvref_t<G>, unexpected> && is_constructible_v<E, G>)
    constexpr explicit unexpected(G&& g) : e_(std::forward<G>(g)) {}
    constexpr E& error() & { return e_; }
    constexpr const E& error() const& { return e_; }
    constexpr E&& error() && { return std::move(e_); }

private:
    E e_;
};
// Deduction guide: unexpected(Error{...}) deduces unexpected<Error>, taking the argument by value.
template <class E>
unexpected(E) -> unexpected<E>;

template <class T, class E>
class expected {
    // A trait that is true only for unexpected specialisations. The value constructor uses it to
    // leave them to the error constructors.
    template <class U>
    static constexpr bool is_unexpected = false;
    template <class G>
    static constexpr bool is_unexpected<unexpected<G>> = true;

public:
    using value_type = T;
    using error_type = E;

    constexpr expected()
        requires is_default_constructible_v<T>
        : v_(in_place_index<0>) {}
    // Excluded for expected and unexpected types, so copies still copy and errors never land in
    // the value alternative.
    template <class U = T>
        requires(!is_same_v<remove_cvref_t<U>, expected> && !is_unexpected<remove_cvref_t<U>> &&
                 is_constructible_v<T, U>)
    constexpr expected(U&& u) : v_(in_place_index<0>, std::forward<U>(u)) {}
    // Copies the error from an lvalue; the overload below moves it out of an rvalue.
    template <class G>
    constexpr expected(const unexpected<G>& u) : v_(in_place_index<1>, u.error()) {}
    template <class G>
    constexpr expected(unexpected<G>&& u) : v_(in_place_index<1>, std::move(u.error())) {}

    constexpr bool has_value() const noexcept { return v_.index() == 0; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    constexpr T& operator*() & { return *get_if<0>(&v_); }
    constexpr const T& operator*() const& { return *get_if<0>(&v_); }
    constexpr T&& operator*() && { return std::move(*get_if<0>(&v_)); }
    constexpr T* operator->() { return get_if<0>(&v_); }
    constexpr const T* operator->() const { return get_if<0>(&v_); }
    constexpr T& value() & { return std::get<0>(v_); }
    constexpr const T& value() const& { return std::get<0>(v_); }
    constexpr E& error() & { return *get_if<1>(&v_); }
    constexpr const E& error() const& { return *get_if<1>(&v_); }
    constexpr E&& error() && { return std::move(*get_if<1>(&v_)); }
    // Returns a copy of the value, or `u` converted to T when an error is held.
    template <class U>
    constexpr T value_or(U&& u) const& {
        return has_value() ? **this : static_cast<T>(std::forward<U>(u));
    }

private:
    variant<T, E> v_;
};

}  // namespace std
#endif
