#pragma once
// A value built once, on first use, by whichever thread gets there first; threads arriving while
// it is being built wait for it. Afterwards reads take no lock.

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace quill {

template <class T>
class Lazy {
public:
    explicit Lazy(std::function<T()> build) : build_(std::move(build)) {}

    const T& get() const {
        std::call_once(once_, [this] { value_.emplace(build_()); });
        return *value_;
    }

private:
    std::function<T()> build_;
    mutable std::once_flag once_;
    mutable std::optional<T> value_;
};

}  // namespace quill
