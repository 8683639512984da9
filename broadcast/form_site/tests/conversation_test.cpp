/*
 * Drives next_conversation_step and registration_outcome with hand-made replies and no network. It
 * covers one walk through every request of a successful registration, the percent-encoding of
 * unusual account values and form text, the early ends for missing replies, bad statuses and
 * failed logins, the verdicts of outcome pages, and the progress title ids.
 */
#include "broadcast/form_site/registration_conversation.h"

#include <gtest/gtest.h>

using namespace broadcast::form_site;

namespace {

// The account and server shared by every step call; the server has no trailing slash, so expected
// URLs are plain concatenations.
const registration_login login {"demo", "secret"};
const std::string server = "http://127.0.0.1:8080";

// Fixes the account, server and form text "<form></form>" so that each case varies only the state
// and the reply.
conversation_step step(conversation_state state, std::optional<previous_reply> previous)
{
    return next_conversation_step(state, previous, login, "<form></form>", server);
}

}

TEST(Conversation, WalksFromTheSiteToTheOutcome)
{
    // none ignores the reply, so nullopt is allowed here; the first request is a GET of the server
    // URL itself.
    auto first = std::get<conversation_request>(step(conversation_state::none, std::nullopt));
    EXPECT_FALSE(first.post);
    EXPECT_EQ(first.url, server);
    EXPECT_EQ(first.status_text, "Connecting to server...");
    EXPECT_EQ(first.next, conversation_state::login);

    // The page text "Hi" is not read in the login state; only its 200 status matters.
    auto login_request = std::get<conversation_request>(step(conversation_state::login, previous_reply {200, "Hi"}));
    EXPECT_TRUE(login_request.post);
    EXPECT_EQ(login_request.url, server + "/cgi-bin/form_login");
    EXPECT_EQ(login_request.form_data, "userid=demo&password=secret");
    EXPECT_EQ(login_request.next, conversation_state::registration_screen);

    // "Welcome" holds no login-failure words, so the screen request follows.
    auto screen = std::get<conversation_request>(step(conversation_state::registration_screen, previous_reply {200, "Welcome"}));
    EXPECT_EQ(screen.url, server + "/cgi-bin/registration_screen?userid=demo");
    EXPECT_FALSE(screen.post);

    auto validation = std::get<conversation_request>(step(conversation_state::validation, previous_reply {200, "x"}));
    EXPECT_TRUE(validation.post);
    EXPECT_EQ(validation.url, server + "/cgi-bin/form_validation");
    // '<' encodes as %3C, '>' as %3E and '/' as %2F; the user id names the field.
    EXPECT_EQ(validation.form_data, "demo=%3Cform%3E%3C%2Fform%3E");
    EXPECT_EQ(validation.status_text, "Submitting form...");

    // A page with none of UNSUCCESSFUL, SERVER ERROR or WARNING is success with an empty message.
    auto done = std::get<conversation_end>(step(conversation_state::outcome, previous_reply {200, "Thank you\n"}));
    EXPECT_EQ(done.code, registration_done);
    EXPECT_EQ(done.message, "");
}

TEST(Conversation, AccountValuesAndTheFormAreEncoded)
{
    // Each of these bytes must be encoded: space gives %20, CR LF %0D%0A, & %26, = %3D, + %2B, %
    // %25 and # %23.
    registration_login odd {"de mo\r\n", "p&s=w+d %#"};
    auto request = std::get<conversation_request>(
        next_conversation_step(conversation_state::login, previous_reply {200, ""}, odd, "f", server));
    EXPECT_EQ(request.form_data, "userid=de%20mo%0D%0A&password=p%26s%3Dw%2Bd%20%25%23");
    auto screen = std::get<conversation_request>(
        next_conversation_step(conversation_state::registration_screen, previous_reply {200, ""}, odd, "f", server));
    EXPECT_EQ(screen.url, server + "/cgi-bin/registration_screen?userid=de%20mo%0D%0A");
    auto validation = std::get<conversation_request>(
        next_conversation_step(conversation_state::validation, previous_reply {200, ""}, odd, "a&amp;b +1%", server));
    // The entity "&amp;" is not decoded; its & and ; are encoded like any other bytes.
    EXPECT_EQ(validation.form_data, "de%20mo%0D%0A=a%26amp%3Bb%20%2B1%25");
}

TEST(Conversation, EndsEarlyOnFailures)
{
    struct end_case {
        const char* name;
        conversation_state state;
        std::optional<previous_reply> previous;
        std::int32_t code;
        std::string message;
    };
    // Each message names the request that the missing or failing reply answered, as request_name
    // gives it for the state; "Sorry: Login failed" matches because the check runs on the
    // upper-cased text.
    const end_case cases[] = {
        {"login failed", conversation_state::registration_screen, previous_reply {200, "Sorry: Login failed\n"}, -1, ""},
        {"login unsuccessful", conversation_state::registration_screen,
            previous_reply {200, "LOGIN WAS UNSUCCESSFUL\n"}, -1, ""},
        {"no response to the login", conversation_state::registration_screen, std::nullopt, 0,
            "Verifying UserID & Password...: no response from the form site"},
        {"500 at validation", conversation_state::outcome, previous_reply {500, "Error"}, 0, "Submitting form...: HTTP 500"},
        {"404 at the site", conversation_state::login, previous_reply {404, "Not found"}, 0,
            "Connecting to server...: HTTP 404"},
        {"empty outcome", conversation_state::outcome, previous_reply {200, ""}, 0,
            "Submitting form...: the form site answered an empty page"},
    };
    for (const auto& c : cases) {
        // Every case must end the conversation; ASSERT stops the test at the first case that
        // yields a request instead.
        auto result = step(c.state, c.previous);
        auto* ended = std::get_if<conversation_end>(&result);
        ASSERT_NE(ended, nullptr) << c.name;
        EXPECT_EQ(ended->code, c.code) << c.name;
        EXPECT_EQ(ended->message, c.message) << c.name;
    }
}

TEST(Conversation, OutcomePagesGiveCodeAndMessage)
{
    struct outcome_case {
        const char* name;
        std::string text;
        std::int32_t code;
        std::string message;
    };
    // Messages come back with each LF written as CR LF; the SERVER ERROR case is cut from the
    // keyword onward, and the others take what follows the first line unless nothing does.
    const outcome_case cases[] = {
        {"success", "Your form was registered successfully.\n", 2, ""},
        {"unsuccessful over lines", "Form registration Unsuccessful\nReason\tquotes\nField\tname\n", 0,
            "Reason\tquotes\r\nField\tname\r\n"},
        {"one-line page", "Registration UNSUCCESSFUL\n", 0, "Registration UNSUCCESSFUL"},
        {"no line feed", "UNSUCCESSFUL", 0, "UNSUCCESSFUL"},
        {"server error mid-page", "Title\nSERVER ERROR while registering\nmore\n", 0,
            "SERVER ERROR while registering\r\nmore\r\n"},
        {"warning", "WARNING: the form was registered\nReason\tx\n", 1, "Reason\tx\r\n"},
        // The heading's CR stays with it; the reasons begin whole.
        {"heading ended by CR LF", "Form registration UNSUCCESSFUL\r\nR\n", 0, "R\r\n"},
        {"nothing after the heading", "Title UNSUCCESSFUL\n\n", 0, "Title UNSUCCESSFUL"},
    };
    for (const auto& c : cases) {
        auto end = registration_outcome(c.text);
        EXPECT_EQ(end.code, c.code) << c.name;
        EXPECT_EQ(end.message, c.message) << c.name;
    }
}

TEST(Conversation, ProgressTitles)
{
    // none and start share id 160; states without a title give 0, as validation shows.
    EXPECT_EQ(progress_title_id(conversation_state::none), 160u);
    EXPECT_EQ(progress_title_id(conversation_state::start), 160u);
    EXPECT_EQ(progress_title_id(conversation_state::login), 232u);
    EXPECT_EQ(progress_title_id(conversation_state::logout), 133u);
    EXPECT_EQ(progress_title_id(conversation_state::validation), 0u);
}
