/*
 * Owns an iconv descriptor for one conversion: the constructor opens it, the destructor closes it
 * only if opening worked, and copying is barred so it is closed once.
 */
#pragma once

#include <iconv.h>
#include <string>

namespace platform::text {

// An iconv conversion descriptor, closed when it goes.
class iconv_converter {
public:
    iconv_converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) { }
    ~iconv_converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    iconv_converter(const iconv_converter&) = delete;
    iconv_converter& operator=(const iconv_converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}
