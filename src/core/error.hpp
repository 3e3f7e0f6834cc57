#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace core {

// The one error type of the engine: a message and the chain of its causes.
// The chain is kept outermost first; `what()` joins it with ": ".
class Error : public std::exception {
public:
    explicit Error(std::string message);

    template <typename... Args>
    static Error format(fmt::format_string<Args...> text, Args&&... args) {
        return Error(fmt::format(text, std::forward<Args>(args)...));
    }

    // The outermost message alone.
    const std::string& message() const { return chain_.front(); }
    // Outermost first; never empty.
    const std::vector<std::string>& chain() const { return chain_; }
    // The innermost cause, the original failure.
    const std::string& root_cause() const { return chain_.back(); }

    // Wraps this error in a new outer message.
    Error& context(std::string outer);

    const char* what() const noexcept override { return joined_.c_str(); }

private:
    void rejoin();

    std::vector<std::string> chain_;
    std::string joined_;
};

// Runs `body`; a core::Error escaping it gains `outer` as its new outermost
// message. The outer text is built only on failure.
template <typename Body, typename Outer>
decltype(auto) with_context(Outer&& outer, Body&& body) {
    try {
        return body();
    } catch (Error& error) {
        if constexpr (std::is_invocable_v<Outer>) {
            error.context(std::string(outer()));
        } else {
            error.context(std::string(outer));
        }
        throw;
    }
}

}  // namespace core
