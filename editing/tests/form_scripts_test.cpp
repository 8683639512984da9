/*
 * Tests the scripts that insert_form_validation_script and insert_redirect_script write into a
 * page, removing them, and the hidden form-id fields behind get_form_id_field, set_form_id_fields
 * and get_hidden_field. The fixture installs a program environment whose string table holds only
 * the required-field message, so the expected alert text can be spelled out. It restores the saved
 * environment when it is destroyed. Scripts are found by their element id, and their text is read
 * through inner_html.
 */
#include "editing/document/form_scripts.h"
#include "editing/tests/document_fixture.h"

#include "core/util/program_environment.h"
#include "platform/strings/string_table.h"

namespace editing::testing {
namespace {

// A document fixture whose string table holds the required-field message.
struct form_scripts : document_fixture {
    // saved is a member, so it is initialized before this body runs and holds the environment as
    // it was; only the copy gets the new string table.
    form_scripts()
    {
        auto environment = saved;
        environment.strings = std::make_shared<platform::strings::string_table>(platform::strings::string_table::parse(
            "240 \"Error submitting: '%s' field is required.\"\n", "strings.txt"));
        core::install_program_environment(environment);
    }
    ~form_scripts() override { core::install_program_environment(saved); }

    std::string script_text(std::string_view id)
    {
        // A missing script yields empty text, so the find checks below simply fail instead of
        // dereferencing null.
        auto script = doc->scripts()->item(id);
        std::string out;
        if (script)
            script->inner_html(out);
        return out;
    }

    core::program_environment saved = core::current_program_environment();
};

// Only named fields marked required get a check: last gets one, the unnamed required input gets
// none, and the unmarked skip never appears. A second run leaves one script and identical page
// HTML, so it removes both the old script and the space written before it.
TEST_F(form_scripts, required_named_fields_get_one_check_each_in_page_order)
{
    load("<body><form><input name=\"last\" quorbis_required><input name=\"skip\">"
         "<input quorbis_required=\"1\"><textarea name=\"say \"hi\"\" quorbis_required></textarea>"
         "</form></body>");
    ASSERT_TRUE(insert_form_validation_script(pair()));
    const std::string once = doc->html();
    ASSERT_TRUE(insert_form_validation_script(pair()));
    EXPECT_EQ(doc->scripts()->length(), 1) << "a second run replaces the script";
    EXPECT_EQ(doc->html(), once) << "the space written before the old script goes with it";
    const auto text = script_text("quorbis_validation_script");
    // The check for last opens the function, and its alert is followed by return false, so
    // submitting stops at the first empty field.
    EXPECT_NE(text.find("function quorbis_form_validation()\n{\n"
                        "if (!quorbis_form.last.value.length){\n"
                        "alert(\"Error submitting: 'last' field is required.\");\nreturn false;\n}\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("skip"), std::string::npos) << text;
    EXPECT_NE(text.find("return true;\n}"), std::string::npos) << text;
}

// A name that is no identifier is read as a quoted key, and the message quotes it safely: no
// name breaks the script, closes its element or runs as code.
TEST_F(form_scripts, a_required_name_that_is_no_identifier_is_quoted_in_the_script)
{
    struct row {
        const char* markup;
        std::string check;
    } rows[] = {
        {"e-mail", "if (!quorbis_form[\"e-mail\"].value.length){\n"
                   "alert(\"Error submitting: 'e-mail' field is required.\");\n"},
        {"first name", "if (!quorbis_form[\"first name\"].value.length){\n"},
        {"a&quot;);alert(1);//", "if (!quorbis_form[\"a\\\");alert(1);//\"].value.length){\n"
                                 "alert(\"Error submitting: 'a\\\");alert(1);//' field is required.\");\n"},
        {"x&lt;/script&gt;\\", "if (!quorbis_form[\"x\\x3C/script>\\\\\"].value.length){\n"},
        {"_ok$2", "if (!quorbis_form._ok$2.value.length){\n"},
    };
    // Each row loads a fresh page with only that field required; the entities in the markup decode
    // to the name the script must hold.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.markup);
        load(std::string("<body><form><input name=\"") + r.markup + "\" quorbis_required></form></body>");
        ASSERT_TRUE(insert_form_validation_script(pair()));
        const auto text = script_text("quorbis_validation_script");
        EXPECT_NE(text.find(r.check), std::string::npos) << text;
        // No row may leave the text </script, which would end the element early; the fourth row's
        // \x3C escape is what keeps this find empty.
        EXPECT_EQ(text.find("</script"), std::string::npos) << text;
    }
}

// With no required field left, the old validation script is removed and the call returns false; an
// empty document pair also returns false.
TEST_F(form_scripts, a_page_without_required_fields_loses_its_validation_script)
{
    load("<body><script id=\"quorbis_validation_script\">old()</script><input name=\"a\"></body>");
    EXPECT_FALSE(insert_form_validation_script(pair()));
    EXPECT_EQ(doc->scripts()->length(), 0);
    EXPECT_FALSE(insert_form_validation_script(document_pair {}));
}

// The redirect script is written once, so a second call leaves the HTML unchanged. A saved and
// reloaded page also comes out identical after another call. The body's onload calls the script,
// and remove_redirect_script deletes it again.
TEST_F(form_scripts, the_redirect_script_is_written_once_and_called_on_load)
{
    load("<body><p>x</p></body>");
    ASSERT_TRUE(insert_redirect_script(pair()));
    const std::string once = doc->html();
    ASSERT_TRUE(insert_redirect_script(pair()));
    EXPECT_EQ(doc->scripts()->length(), 1);
    EXPECT_EQ(doc->html(), once);
    // Read again, the space stands in the body's last text; the next script still takes it.
    load("<body><p>x</p>tail text</body>");
    ASSERT_TRUE(insert_redirect_script(pair()));
    const std::string saved = doc->html();
    load(saved);
    ASSERT_TRUE(insert_redirect_script(pair()));
    EXPECT_EQ(doc->html(), saved);
    EXPECT_NE(script_text("quorbis_redirection_script").find("window.open(strURL, 'redirectToForm');"),
        std::string::npos);
    html::value onload;
    ASSERT_EQ(doc->body()->get_attribute("onload", onload), html::S_OK);
    EXPECT_EQ(onload.to_text(), "javascript:redirectToForm('[pull name=@@REDIRECTORER_NAME@@]')");
    EXPECT_TRUE(remove_redirect_script(pair()));
    EXPECT_EQ(doc->scripts()->length(), 0);
}

// Only an input of type hidden names the form, with type and name compared ignoring case, as
// HIDDEN and kdv-FORM show. set_form_id_fields gives the existing KDV-db field the new value and
// adds the form field, leaving two inputs.
TEST_F(form_scripts, form_id_fields_are_read_and_written_as_hidden_inputs)
{
    load("<body><form><input type=\"text\" name=\"KDV-form\" value=\"typed\"></form></body>");
    EXPECT_EQ(get_form_id_field(pair()), "") << "only a hidden input names the form";
    load("<body><form><input type=\"HIDDEN\" name=\"kdv-FORM\" value=\"Survey\"></form></body>");
    EXPECT_EQ(get_form_id_field(pair()), "Survey");

    load("<body><p>x</p><input type=\"hidden\" name=\"KDV-db\" value=\"old\"></body>");
    set_form_id_fields(pair(), "News", "user7");
    EXPECT_EQ(get_form_id_field(pair()), "News");
    EXPECT_EQ(get_hidden_field(pair(), "KDV-db"), "user7");
    EXPECT_EQ(doc->all()->tags("INPUT")->length(), 2) << "an existing field takes the value, no second one";

    // A typed name with quotes and markup stays the field's value.
    load("<body><p>x</p></body>");
    set_form_id_fields(pair(), "a\"><b>&amp;", "user7");
    EXPECT_EQ(get_form_id_field(pair()), "a\"><b>&amp;");
    // Quotes and markup in the typed name must not create elements: no B element appears, and only
    // the two inputs exist.
    EXPECT_EQ(doc->all()->tags("B")->length(), 0);
    EXPECT_EQ(doc->all()->tags("INPUT")->length(), 2);
}

// Only radio inputs named g, with case ignored, are unchecked. A radio in another group and a
// check box named g keep their checks, and the P sharing the name is passed over.
TEST_F(form_scripts, unchecking_a_radio_group_leaves_other_groups_and_check_boxes)
{
    load("<body><form><input type=\"radio\" id=\"a\" name=\"g\" checked><input type=\"RADIO\" id=\"b\" name=\"G\" checked>"
         "<input type=\"radio\" id=\"c\" name=\"other\" checked><input type=\"checkbox\" id=\"d\" name=\"g\" checked>"
         "<p id=\"e\" name=\"g\">text</p></form></body>");
    uncheck_radio_group(pair(), "g");
    const auto checked = [&](std::string_view id) {
        html::value v;
        by_id(id)->get(html::facet::input, "checked", v);
        // checked reads as an integer, and non-zero means checked.
        return v.to_int32() != 0;
    };
    EXPECT_FALSE(checked("a"));
    EXPECT_FALSE(checked("b")) << "the group's name is compared with case ignored";
    EXPECT_TRUE(checked("c"));
    EXPECT_TRUE(checked("d"));
}

}
}
