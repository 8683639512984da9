/*
 * Tests three parts of the prompt layer. default_answer gives the answer that a message box style
 * makes the default. scripted_prompt is a test double that answers boxes from a queue of
 * expectations and records unexpected, differing or leftover boxes as test failures. Finally, the
 * com helpers turn bare system codes and HRESULTs into message text.
 */
#include "platform/com/com_error.h"
#include "platform/testing/scripted_prompt.h"
#include "platform/prompts/message_box.h"

#include <cerrno>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace platform::prompts;

TEST(MessageBox, DefaultAnswersFollowStyleAndDefaultButton)
{
    // Without an MB_DEFBUTTON flag the first button is the default, MB_DEFBUTTON2 and
    // MB_DEFBUTTON3 pick the second and third, and icon flags do not change the result.
    EXPECT_EQ(default_answer(MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(default_answer(MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(default_answer(MB_YESNO), IDYES);
    EXPECT_EQ(default_answer(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(default_answer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(default_answer(MB_ABORTRETRYIGNORE | MB_DEFBUTTON2), IDRETRY);
    EXPECT_EQ(default_answer(MB_RETRYCANCEL), IDRETRY);
}

TEST(ScriptedPrompt, AnswersExpectedBoxesInOrder)
{
    platform::testing::scripted_prompt prompt;
    prompt.expect("first", MB_YESNO, IDNO);
    prompt.expect("second", MB_OK, IDOK);
    EXPECT_EQ(prompt.message_box("first", MB_YESNO), IDNO);
    EXPECT_EQ(prompt.message_box("second", MB_OK), IDOK);
}

TEST(ScriptedPrompt, FailsTheTestOnUnexpectedDifferentOrLeftoverBoxes)
{
    // EXPECT_NONFATAL_FAILURE passes only if the block records a failure whose text contains the
    // given words; the box also throws unexpected_prompt.
    EXPECT_NONFATAL_FAILURE(
        {
            platform::testing::scripted_prompt prompt;
            EXPECT_THROW(prompt.message_box("surprise", MB_OK), platform::testing::unexpected_prompt);
        },
        "unexpected message box");
    EXPECT_NONFATAL_FAILURE(
        {
            platform::testing::scripted_prompt prompt;
            prompt.expect("text", MB_OK, IDOK);
            EXPECT_THROW(prompt.message_box("text", MB_OK | MB_ICONEXCLAMATION), platform::testing::unexpected_prompt);
        },
        "message box differs");
    // The unshown expectation is reported when prompt goes out of scope at the end of the block.
    EXPECT_NONFATAL_FAILURE(
        {
            platform::testing::scripted_prompt prompt;
            prompt.expect("never", MB_OK, IDOK);
        },
        "never shown");
}

TEST(ComError, SystemMessagesAndCodes)
{
    using namespace platform::com;
    EXPECT_EQ(system_message(hresult_from_system_code(2)), "No such file or directory");
    EXPECT_EQ(system_message(E_FAIL), "Unspecified error");
    // A code with no known text gives an empty message, and system_error_text then falls back to
    // the code in hex.
    EXPECT_EQ(system_message(static_cast<hresult>(0x80041234)), "");
    // An error code may be a bare system code or an HRESULT.
    EXPECT_EQ(system_error_text(ENOENT), "No such file or directory");
    EXPECT_EQ(system_error_text(hresult_from_system_code(EACCES)), "Permission denied");
    EXPECT_EQ(system_error_text(E_FAIL), "Unspecified error");
    EXPECT_EQ(system_error_text(static_cast<hresult>(0x80041234)), "0x80041234");
    com_error error(E_FAIL);
    EXPECT_EQ(error.code(), E_FAIL);
    // what() joins the message with the code written as eight hex digits.
    EXPECT_STREQ(error.what(), "Unspecified error (0x80004005)");
}
