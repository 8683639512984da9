#pragma once

// The system clipboard, shared with other programs: data by format, named by media type:
// "text/html" a fragment of markup, "text/plain" text, both UTF-8 as this program puts
// them (another program's text/html may come as UTF-16 with a byte-order mark). A screen
// gives the real one; memory_clipboard is its twin for tests.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::clipboard {

inline constexpr std::string_view html_type = "text/html";
inline constexpr std::string_view text_type = "text/plain";

using format_map = std::map<std::string, std::string, std::less<>>;

class system_clipboard {
public:
    virtual ~system_clipboard() = default;
    // The data of a format, put there by this program or another; none when it holds none.
    virtual std::optional<std::string> get(std::string_view format) = 0;
    // Whether it holds data of the format, without the data being fetched.
    virtual bool has(std::string_view format) = 0;
    // The formats become the clipboard's, this program's, in place of all it held.
    virtual void set(format_map formats) = 0;
    // Whether what the clipboard holds is still what this program put there last.
    virtual bool owns() const = 0;
};

class memory_clipboard final : public system_clipboard {
public:
    std::optional<std::string> get(std::string_view format) override;
    bool has(std::string_view format) override { return formats_.find(format) != formats_.end(); }
    void set(format_map formats) override;
    bool owns() const override { return owned_; }
    // Another program puts its formats there.
    void set_by_another(format_map formats);

private:
    format_map formats_;
    bool owned_ = false;
};

}
