#pragma once
// Sets or clears an environment variable for the life of the object, then puts back what was
// there, also when an assertion ends the test early.

#include <cstdlib>
#include <optional>
#include <string>

namespace quill::test {

class ScopedEnv {
public:
    // nullopt clears the variable.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        put(value);
    }
    ~ScopedEnv() { put(saved_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void put(const std::optional<std::string>& value) const {
#ifdef _WIN32
        // The C runtime passes the change on to the process environment, which started programs
        // and the system's own calls read; an empty value removes the variable there.
        ::_putenv_s(name_, value ? value->c_str() : "");
#else
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
#endif
    }

    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace quill::test
