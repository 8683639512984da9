#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace platform::testing {

// Sets an environment variable for the life of the object and puts back what was there
// before, so tests sharing a process do not see each other's settings.
class scoped_environment {
public:
    scoped_environment(std::string name, const std::string& value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            saved_ = old;
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~scoped_environment()
    {
        if (saved_)
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

}
