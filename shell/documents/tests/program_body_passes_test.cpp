// The program's body passes name the open message's objects for the pictures that show them.
#include "shell/documents/program_body_passes.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramBodyPasses, PicturesStandForThePullFilesAndClickTosOfTheOpenMessage)
{
    // Only pull file 3 and click-to 4 are known, so id 9 has nothing to name.
    shell::object_maps objects;
    objects.pullfiles[3].file.title = "brochure.pdf";
    objects.clicktos[4].target = "http://example.com/deal";
    const shell::object_maps* open = &objects;
    // The callback is asked anew on each query, so setting `open` to null later changes the
    // answers.
    shell::ProgramBodyPasses passes(std::nullopt, [&open] { return open; });
    ASSERT_NE(passes.object_texts(), nullptr);

    struct picture_case {
        const char* tag;
        const char* text;
    };
    // A pull file picture gives its quoted title, and a click-to gives its target. An id the open
    // message lacks gives an empty text.
    for (const auto& [tag, text] : {
             picture_case {"<img src=\"x.gif\" quorbis_id=\"pullfile3\">", "Pull File \"brochure.pdf\":"},
             picture_case {"<img src=\"x.gif\" alt=\"Go\" quorbis_id=\"clickto4\">", "http://example.com/deal:"},
             picture_case {"<img src=\"x.gif\" quorbis_id=\"pullfile9\">", ""},
         })
        EXPECT_EQ(conversion::image_to_text(tag, true, passes.object_texts()), text) << tag;
    EXPECT_EQ(passes.find_pull_name(core::pullfile, 3), "brochure.pdf");

    // Once the message is gone, nothing is known.
    open = nullptr;
    // With no open message, the object texts are gone and no pull name is found.
    EXPECT_EQ(passes.object_texts(), nullptr);
    EXPECT_FALSE(passes.find_pull_name(core::pullfile, 3));
}

}
