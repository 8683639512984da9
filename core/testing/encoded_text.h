#pragma once

#include "core/markup/page_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace core::testing {

// UTF-8 text in another charset, every character of it fitting (a file as another system saves
// it, for the tests of its readers).
inline std::string encoded_text(const std::string& utf8, const std::string& charset)
{
    std::string out;
    EXPECT_TRUE(core::encode_utf8_text(utf8, charset, out, [](char32_t, std::size_t, std::string&) { return false; }))
        << charset;
    return out;
}

}
