/*
 * Rewrites a form page for registration and posts it to the form validator as multipart/form-data.
 * registration_preprocessor copies the page through the markup parser and tracks the output column
 * to break lines near a width. It also rewrites an existing FormRegistrationWizard field and adds
 * the hidden field before each FORM end tag. postForm checks the address and preprocesses the page
 * into memory, then loops: the outer loop retries on internet_exception up to max_attempts, and
 * the inner loop resends after a 407 while the credentials dialog asks for a retry. A post that
 * ends without a reply page keeps its reason in failure_ for registerForm to hand out.
 */
#include "broadcast/form_site/wizard_validator.h"

#include "broadcast/form_site/form_data.h"
#include "core/log/trace_log.h"
#include "core/markup/ascii.h"
#include "core/markup/dtd.h"
#include "core/markup/markup_parser.h"
#include "core/util/strings.h"
#include "platform/inet/inet_constants.h"
#include "platform/inet/internet_session.h"
#include "platform/registry/profile.h"

#include <fstream>
#include <sstream>

namespace broadcast::form_site {

namespace {

using hevtools::markup::html::at;
using hevtools::markup::html::el;
using hevtools::markup::html::is;

// Resource id of the default address format, filled in with the gateway host.
constexpr unsigned IDS_VALIDATION_ADDRESS = 143;
// Sent as the session's User-Agent.
const char* const validator_agent = "Veltrane Wizard";

// Percent-writes quotes and line breaks so the path cannot end the quoted filename or the header
// line; other bytes pass unchanged, e.g. my "form".htm becomes my %22form%22.htm.
std::string escaped_file_name(const std::string& path)
{
    std::string out;
    for (char c : path) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

}

// --- preprocessor

registration_preprocessor::registration_preprocessor(std::ostream& output, std::size_t width, std::string indent_unit)
    : copying_parser_callback(output, indent_unit), width_(width), indent_unit_length_(indent_unit.size())
{
}

void registration_preprocessor::advance(std::size_t length)
{
    // A piece never breaks at column 0, so an over-long piece on a fresh line stays whole; after a
    // break the column is the piece's own length. Reaching the width exactly also breaks: at width
    // 12, column 9 plus 3 breaks.
    if (column_ > 0 && column_ + length >= width_) {
        write('\n');
        column_ = length;
    } else {
        column_ += length;
    }
}

bool registration_preprocessor::is_registration_field(const core::markup_tag& tag) const
{
    // Type is compared ignoring case, name and value exactly, so HIDDEN matches but a differently
    // cased name or value does not.
    return is(tag, el::INPUT) && core::equal_ignoring_case(core::unquoted_attribute_value(tag, at::type), "hidden")
        && core::unquoted_attribute_value(tag, at::name) == "FormRegistrationWizard" && core::unquoted_attribute_value(tag, at::value) == "2.0";
}

bool registration_preprocessor::on_comment(std::string& text, std::size_t position)
{
    // Counts the comment text plus 8 for its delimiters.
    advance(text.size() + 8);
    return copying_parser_callback::on_comment(text, position);
}

bool registration_preprocessor::on_empty_tag(core::markup_tag& tag, std::size_t position)
{
    // The matched field is not copied as parsed but written as existing_field, with one fixed
    // attribute order; the hidden field is still added at the FORM end tag.
    if (is_registration_field(tag)) {
        advance(std::char_traits<char>::length(existing_field));
        write(existing_field);
        return true;
    }
    advance(core::markup_tag_to_text(tag).size());
    return copying_parser_callback::on_empty_tag(tag, position);
}

bool registration_preprocessor::on_start_tag(core::markup_tag& tag, std::size_t position)
{
    // The same rewrite as for an empty tag; an INPUT written without a closing slash arrives here.
    if (is_registration_field(tag)) {
        advance(std::char_traits<char>::length(existing_field));
        write(existing_field);
        return true;
    }
    advance(core::markup_tag_to_text(tag).size());
    return copying_parser_callback::on_start_tag(tag, position);
}

bool registration_preprocessor::on_end_tag(core::markup_tag& tag, std::size_t position)
{
    // The hidden field is counted and written before the end tag's own length is counted, so a
    // line break may fall between them; end tags of other elements are only counted.
    if (is(tag, el::FORM)) {
        advance(std::char_traits<char>::length(hidden_field));
        write(hidden_field);
    }
    advance(core::markup_tag_to_text(tag).size());
    return copying_parser_callback::on_end_tag(tag, position);
}

bool registration_preprocessor::on_text(std::string& text, bool raw, std::size_t position)
{
    advance(text.size());
    return copying_parser_callback::on_text(text, raw, position);
}

bool registration_preprocessor::break_and_indent(bool opening)
{
    // The same indentation the base keeps, so the column after its break is known.
    bool broke = copying_parser_callback::break_and_indent(opening);
    if (!opening) {
        // A closing step goes back one unit and never below zero.
        indentation_ = indentation_ >= indent_unit_length_ ? indentation_ - indent_unit_length_ : 0;
        return broke;
    }
    // After the base's break the line starts at the indentation, so that becomes the column; the
    // value used is the one before this opening adds its unit.
    if (broke)
        column_ = indentation_;
    // Indentation grows by one unit per opening up to 40, and the next opening then starts again
    // from zero.
    if (indentation_ < 40)
        indentation_ += indent_unit_length_;
    else
        indentation_ = 0;
    return broke;
}

bool preprocess_registration_page(const std::string& path, std::ostream& output)
{
    // Opened in binary so the page reaches the validator byte for byte; a file that cannot be
    // opened gives false and writes nothing.
    std::ifstream page(path, std::ios::binary);
    if (!page)
        return false;
    registration_preprocessor preprocessor(output, 80);
    core::parse_html_stream(page, preprocessor, false);
    return true;
}

// --- validator

std::string validation_address(const platform::registry::profile& settings, const std::string& gateway_host)
{
    // An empty ValidatorURL counts as unset.
    if (auto value = settings.get_string("broadcast", "ValidatorURL"); value && !value->empty())
        return *value;
    return core::format_resource_cstring(IDS_VALIDATION_ADDRESS, gateway_host.c_str());
}

std::string validator_body(const std::string& boundary, const std::string& form_file_path, const std::string& page)
{
    // One part: the boundary line, a header naming the escaped path, the text/html type, a blank
    // line and the page, then the closing delimiter with two trailing dashes.
    return "--" + boundary + "\r\nContent-Disposition: form-data; filename=\"" + escaped_file_name(form_file_path)
        + "\"\r\nContent-Type: text/html\r\n\r\n" + page + "\r\n--" + boundary + "--\r\n";
}

wizard_validator::wizard_validator(validator_services services, std::string address)
    : services_(std::move(services)), address_(std::move(address))
{
}

std::string wizard_validator::registerForm(validator_services services, const std::string& address,
    const std::string& form_file_path, std::string* failure)
{
    TRACE_LOG("wizard_validator::registerForm()\n");
    TRACE_LOG("wizard_validator will submit Registration requests to %s \n", address.c_str());
    wizard_validator validator(std::move(services), address);
    auto reply = validator.postForm(form_file_path);
    // failure is written only when a pointer is given; since postForm clears it first, a reply
    // leaves it empty.
    if (failure)
        *failure = validator.failure();
    return reply;
}

std::string wizard_validator::failed(std::string why)
{
    TRACE_LOG("wizard_validator::postForm() failed: %s\n", why.c_str());
    failure_ = std::move(why);
    return {};
}

std::string wizard_validator::postForm(const std::string& form_file_path)
{
    namespace inet = platform::inet;
    TRACE_LOG("wizard_validator::postForm\n");
    // Cleared first so that failure() speaks only of this post.
    failure_.clear();
    auto url = core::url_parts_init(address_);
    // Other schemes, and addresses the parser rejects, fail before the page is read.
    if (!url.parsed || (url.service != "http" && url.service != "https"))
        return failed("The form validator's address \"" + address_ + "\" is no http or https address.");
    std::ostringstream page;
    if (!preprocess_registration_page(form_file_path, page))
        return failed("The form page \"" + form_file_path + "\" cannot be read.");
    // Without auto redirect a 302 comes back as the status and ends as a failure instead of being
    // followed.
    std::uint32_t flags = inet::flag_reload | inet::flag_existing_connect | inet::flag_no_cache_write
        | inet::flag_no_auto_redirect;
    if (url.service == "https")
        flags |= inet::flag_secure;

    // The session and the connection are opened once and shared by every attempt and resend.
    inet::internet_session session(services_.layer, validator_agent, inet::open_type_preconfig);
    auto connection = session.get_http_connection(url.server, url.port);
    TRACE_LOG("Opening Request %s ...\n", url.object.c_str());
    for (int attempt = 1;; ++attempt) {
        try {
            for (int resend = 0;; ++resend) {
                // Each resend opens a new request with a new boundary and rebuilds the body from
                // the same preprocessed page.
                auto post = connection->open_request("POST", url.object, {}, "HTTP/1.1", flags);
                TRACE_LOG("CHttpFile received as a result\n");
                auto boundary = make_boundary(services_.random);
                auto header = "Content-Type: multipart/form-data, boundary=" + boundary + "\r\n";
                post->add_request_headers(header);
                TRACE_LOG("Header [%s] added to request\n", header.c_str());
                auto body = validator_body(boundary, form_file_path, page.str());
                TRACE_LOG("Sending request\n");
                post->send_request_ex(body.size());
                TRACE_LOG("point1: ok = %s\n", "TRUE");
                post->write(body.data(), body.size());
                post->end_request();
                TRACE_LOG("point2: ok = %s, %ld\n", "TRUE", 0L);
                TRACE_LOG("while ended\n");
                auto status = post->query_info_status_code();
                TRACE_LOG("post->QueryInfoStatusCode() gave ErrorCode=%ld, post_status=%ld\n", 0L, static_cast<long>(status));
                // A 407 opens the credentials dialog at most max_resends times; a forced retry
                // resends, while any other answer, or a 407 past the limit, falls to the status
                // check and fails.
                if (status == 407 && resend < max_resends) {
                    TRACE_LOG("Requesting the correct password\n");
                    auto answer = post->error_dialog(inet::error_internet_incorrect_password,
                        inet::error_ui_flags_generate_data | inet::error_ui_flags_change_options);
                    if (answer == inet::error_internet_force_retry)
                        continue;
                }
                if (status != 200) {
                    TRACE_LOG("wizard_validator::postForm() failed\n");
                    return failed("The form validator at " + address_ + " answered HTTP " + std::to_string(status) + ".");
                }
                std::string reply;
                std::string line;
                // Reads the reply in pieces of at most 4096 and joins them.
                while (post->read_string(line, 4096))
                    reply += line;
                // Status 200 with no body is also a failure.
                if (reply.empty())
                    return failed("The form validator at " + address_ + " answered an empty page.");
                return reply;
            }
        } catch (const inet::internet_exception& error) {
            TRACE_LOG("post->SendRequestEx generated exception\n");
            // Any internet_exception from opening, sending or reading restarts the whole post, up
            // to max_attempts; the last one shows the box, when set, with the exception's text and
            // rethrows to the caller.
            if (attempt < max_attempts) {
                TRACE_LOG("retrying the registration attempt\n");
                continue;
            }
            if (services_.error_box)
                services_.error_box(error.what());
            throw;
        }
    }
}

}
