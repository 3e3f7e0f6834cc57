/*
 * Keeps an error's message chain, outermost first, beside a cached joined string, so that what()
 * can return a pointer that stays valid; each change to the chain rebuilds that string.
 */
#include "core/error.hpp"

namespace core {

Error::Error(std::string message) {
    chain_.push_back(std::move(message));
    rejoin();
}

Error& Error::context(std::string outer) {
    chain_.insert(chain_.begin(), std::move(outer));
    rejoin();
    return *this;
}

void Error::rejoin() {
    joined_.clear();
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        if (i != 0) joined_ += ": ";
        joined_ += chain_[i];
    }
}

}  // namespace core
