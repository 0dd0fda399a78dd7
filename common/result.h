#pragma once
// Fallible operations return Result<T>; the error carries a message.
#include <expected>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace halvane {

struct Error {
    std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

// `return fail("bad {}", x);` from any function returning Result<T>.
template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> f, Args&&... args) {
    return std::unexpected(Error{fmt::format(f, std::forward<Args>(args)...)});
}

inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

}  // namespace halvane
