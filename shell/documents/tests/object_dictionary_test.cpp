#include "doc_manager_fixture.h"

#include "core/files/file_path.h"
#include "shell/documents/conversion_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

using namespace shell;
using namespace shell::testing;

namespace {

// Parses the markup from offset 0 into a tag, so each test can hand the Add methods literal HTML.
core::CHTMLTag tag(const std::string& text)
{
    core::CHTMLTag element;
    element.Parse(text, 0);
    return element;
}

}

// Only the picture case moves to a free id. Pull files and Flash entries that share an id replace
// the earlier entry instead.
TEST(ObjectDictionary, OnlyAPictureDodgesATakenId)
{
    doc_manager_fixture f;
    auto& dictionary = f.dictionary();
    picture_map pictures;
    // With the last argument false, the record goes only into the given map; the check on
    // `known(0)` below confirms it.
    dictionary.AddPicture(0, 4, pictures, tag("<IMG SRC=\"a.gif\" ALT=\"first\">"), false);
    dictionary.AddPicture(0, 9, pictures, tag("<IMG SRC=\"c.gif\">"), false);
    // Id 4 is already taken in `pictures`, so the background picture lands on 10, one past the
    // highest id present (9), not on 5. Because the last argument is true, it is also written to
    // `known(0)`, under the new id only.
    dictionary.AddPicture(0, 4, pictures, tag("<TD BACKGROUND=\"b.gif\">"), true);
    ASSERT_EQ(pictures.size(), 3u);
    // The title is the file name taken from SRC, and ALT becomes the alternate text.
    EXPECT_EQ(pictures.at(4).title, "a.gif");
    EXPECT_EQ(pictures.at(4).alternate_text, "first");
    EXPECT_EQ(pictures.at(10).title, "b.gif");
    EXPECT_EQ(dictionary.known(0).pictures.at(10).title, "b.gif");
    EXPECT_EQ(dictionary.known(0).pictures.count(4), 0u);

    // An IMG without SRC adds nothing, so the count stays at 3.
    dictionary.AddPicture(0, 11, pictures, tag("<IMG ALT=\"no source\">"), false);
    EXPECT_EQ(pictures.size(), 3u);

    pullfile_map pullfiles;
    dictionary.AddPullFile(0, 3, pullfiles, tag("<A HREF=\"one.pdf\" quorbis_id=\"pullfile3\">"), false);
    // The same id with a new HREF overwrites the earlier entry, so one entry remains and it
    // carries two.pdf.
    dictionary.AddPullFile(0, 3, pullfiles, tag("<A HREF=\"two.pdf\" quorbis_id=\"pullfile3\">"), false);
    ASSERT_EQ(pullfiles.size(), 1u);
    EXPECT_EQ(pullfiles.at(3).file.title, "two.pdf");
    // For BGSOUND, the title comes from `quorbis_src_bgsound` rather than from `src`.
    dictionary.AddPullFile(0, 5, pullfiles, tag("<BGSOUND src=\"x.wav\" quorbis_src_bgsound=\"tune.mid\">"), false);
    EXPECT_EQ(pullfiles.at(5).file.title, "tune.mid");
    // An anchor with only NAME names no file, so no entry is made.
    dictionary.AddPullFile(0, 6, pullfiles, tag("<A NAME=\"top\">"), false);
    EXPECT_EQ(pullfiles.count(6), 0u);

    // The picture inside the link completes the link's entry; without one it adds nothing.
    dictionary.AddPullFile(0, 3, pullfiles, tag("<IMG SRC=\"shows.gif\" ALT=\"get it\">"), true);
    EXPECT_EQ(pullfiles.at(3).picture.title, "shows.gif");
    dictionary.AddPullFile(0, 8, pullfiles, tag("<IMG SRC=\"lonely.gif\">"), false);
    EXPECT_EQ(pullfiles.count(8), 0u);

    flash_map flashfiles;
    // The OBJECT's Movie PARAM overwrites the link's entry under the same id 2, leaving one entry
    // titled two.swf.
    dictionary.AddFlashFromLink(0, 2, flashfiles, tag("<A HREF=\"one.swf\">"), false);
    dictionary.AddFlashFromObject(0, "<OBJECT><PARAM NAME=\"Movie\" value=\"two.swf\"></OBJECT>", 2, flashfiles, false);
    ASSERT_EQ(flashfiles.size(), 1u);
    EXPECT_EQ(flashfiles.at(2).title, "two.swf");
}

// A source equal to the question wins over one that merely ends in it as a whole name, even at a
// higher id. A name that only shares a tail with a source does not match at all.
TEST(ObjectDictionary, LookupBySourceMatchesWholeNamesOnly)
{
    doc_manager_fixture f;
    auto& dictionary = f.dictionary();
    auto& known = dictionary.known(0).pictures;
    known[1] = construct_picture_record_from_source("/pics/banana.gif", "", 0);
    known[2] = construct_picture_record_from_source("/pics/a.gif", "", 0);
    known[3] = construct_picture_record_from_source("a.gif", "", 0);
    picture_map found;
    ASSERT_TRUE(dictionary.CopyPictureBySourceFromKnown(0, "a.gif", found));
    EXPECT_EQ(found.count(3), 1u); // the equal source first
    known.erase(3);
    found.clear();
    ASSERT_TRUE(dictionary.CopyPictureBySourceFromKnown(0, "a.gif", found));
    // Once the equal source is gone, "/pics/a.gif" answers because its last whole component is
    // "a.gif".
    EXPECT_EQ(found.count(2), 1u);
    // "nana.gif" is only the tail of "banana.gif", not a whole component, so the lookup fails.
    EXPECT_FALSE(dictionary.CopyPictureBySourceFromKnown(0, "nana.gif", found));
    // Id 7 is absent from `known(0)`, so the copy reports false.
    EXPECT_FALSE(dictionary.CopyPictureFromKnown(0, 7, found));
}

// During a scan, lookups must return what the walk over the map returns without one, and they must
// follow changes made to `known` during the scan.
TEST(ObjectDictionary, AScanLooksUpByIndexWhatTheWalkWouldFind)
{
    doc_manager_fixture f;
    auto& dictionary = f.dictionary();
    auto& known = dictionary.known(0).pictures;
    known[2] = construct_picture_record_from_source("/pics/a.gif", "", 0);
    known[5] = construct_picture_record_from_source("/pics/banana.gif", "", 0);
    const auto lookup = [&](std::string_view source) {
        picture_map found;
        // Returns the lowest id copied into `found` (the map's first key), or -1 when nothing
        // matched.
        return dictionary.CopyPictureBySourceFromKnown(0, source, found) ? found.begin()->first : -1;
    };
    dictionary.begin_scan(0);
    EXPECT_EQ(lookup("a.gif"), 2);
    EXPECT_EQ(lookup("nana.gif"), -1);
    // A picture the scan adds to the known ones is found by the scan's next lookups, nested
    // scans included; one replaced under its id no longer answers for its old source.
    picture_map referenced;
    // The last argument true puts id 7 into `known(0)`, which is why the nested scan sees it.
    dictionary.AddPicture(0, 7, referenced, tag("<IMG SRC=\"/new/nana.gif\">"), true);
    dictionary.begin_scan(0);
    EXPECT_EQ(lookup("nana.gif"), 7);
    dictionary.end_scan(0);
    // This rewrites id 2 with a new source, so "a.gif" must stop finding it and "b.gif" must
    // start.
    dictionary.AddPicture(0, 2, referenced, tag("<IMG SRC=\"/moved/b.gif\">"), true);
    EXPECT_EQ(lookup("a.gif"), -1);
    EXPECT_EQ(lookup("b.gif"), 2);
    dictionary.end_scan(0);
    // After the outer `end_scan`, lookups still give the same answers they gave inside the scan.
    EXPECT_EQ(lookup("nana.gif"), 7);
    EXPECT_EQ(lookup("b.gif"), 2);
}

TEST(ObjectDictionary, ALinkCopyLosesItsCompanionPicture)
{
    doc_manager_fixture f;
    auto& dictionary = f.dictionary();
    dictionary.known(1).pullfiles[4] = construct_pullfile_record_from_source("/f/report.pdf", 0, "/f/shows.gif", "", 0, 1);
    pullfile_map linked;
    pullfile_map other;
    // With `is_link` true, the copy's companion picture is cleared. The copy made with false keeps
    // it, and the known entry is left as it was.
    ASSERT_TRUE(dictionary.CopyPullFileFromKnown(1, 4, linked, true));
    ASSERT_TRUE(dictionary.CopyPullFileFromKnown(1, 4, other, false));
    EXPECT_EQ(linked.at(4).picture, picture_record {});
    EXPECT_EQ(other.at(4).picture.title, "shows.gif");
    EXPECT_EQ(dictionary.known(1).pullfiles.at(4).picture.title, "shows.gif");
}

TEST(ObjectDictionary, MarkersLeaveTheBodyAndTheirPullFiles)
{
    doc_manager_fixture f;
    // Entry 4 stands in for an object the body does not mention. It must survive the strip.
    auto& referenced = f.dictionary().referenced(0);
    referenced.pullfiles[3] = construct_pullfile_record_from_link("/f/a.pdf", 0);
    referenced.pullfiles[4] = construct_pullfile_record_from_link("/f/b.pdf", 0);
    std::string body = "<p>x<A quorbis_id=\"pullfile3\"></A>y</p>";
    // Removes the empty anchor carrying `quorbis_id="pullfile3"` together with its text, and drops
    // entry 3 from `referenced(0)`.
    f.manager().StripObjectMarkers(body, 0);
    EXPECT_EQ(body, "<p>xy</p>");
    EXPECT_EQ(referenced.pullfiles.count(3), 0u);
    EXPECT_EQ(referenced.pullfiles.count(4), 1u);
}

TEST(ObjectDictionary, HtmlObjectsCopiedToAnotherKindLoseTheirPictures)
{
    doc_manager_fixture f;
    auto& dictionary = f.dictionary();
    dictionary.known(0).pictures[1] = construct_picture_record_from_source("/f/a.gif", "", 0);
    dictionary.known(0).clicktos[2] = construct_clickto_record_from_link("http://x/", 1);
    dictionary.known(0).clicktos[2].picture = construct_picture_record_from_source("/f/b.gif", "", 0);
    // Slot 1's known maps become equal to slot 0's. Its referenced click-to keeps its target but
    // loses its picture.
    dictionary.CopyDictionaryFromHtml(1);
    EXPECT_EQ(dictionary.known(1), dictionary.known(0));
    EXPECT_EQ(dictionary.referenced(1).clicktos.at(2).picture, picture_record {});
    // When slot 0 copies to itself, `known` is unchanged and `referenced` becomes an exact copy,
    // with the picture kept.
    dictionary.CopyDictionaryFromHtml(0);
    EXPECT_EQ(dictionary.known(0).pictures.size(), 1u);
    EXPECT_EQ(dictionary.referenced(0), dictionary.known(0));
}

TEST(ObjectDictionary, PlaceholdersInABodyNameItsObjects)
{
    doc_manager_fixture f;
    auto& dictionary = f.dictionary();
    dictionary.known(2).pictures[1] = construct_picture_record_from_source("/f/a.gif", "", 0);
    dictionary.known(2).pullfiles[2] = construct_pullfile_record_from_link("/f/b.pdf", 0);
    // A stale entry that must vanish, which shows that `referenced` is rebuilt from the body and
    // not merged into.
    dictionary.referenced(2).pictures[9] = {};
    // Only b.pdf appears in a placeholder. The known picture a.gif is therefore not referenced,
    // and the stale picture 9 is cleared.
    dictionary.CollectReferencedObjects(2, "see [pull name=b.pdf] now");
    EXPECT_TRUE(dictionary.referenced(2).pictures.empty());
    EXPECT_EQ(dictionary.referenced(2).pullfiles.count(2), 1u);

    // A title is placed where "[pull name=<title>]" stands whole, whatever else it holds.
    const struct {
        std::string title;
        const char* body;
        bool placed;
    } cases[] = {
        {"c.gif", "[pull name=xc.gif] [pull name=c.gif", false},
        {"c.gif", "[pull name=[pull name=c.gif]", true},
        {"[pull name=c.gif", "[pull name=[pull name=c.gif]", true},
        {"a]b.gif", "[pull name=a]b.gif]", true},
        {"a]b.gif", "[pull name=a] [pull name=b.gif]", false},
        {"", "[pull name=]", true},
        {"d.gif", "[PULL NAME=d.gif]", false},
    };
    for (const auto& c : cases) {
        // Clearing `known(2)` leaves picture 3, with this case's title, as the only candidate.
        dictionary.known(2) = {};
        dictionary.known(2).pictures[3].title = c.title;
        dictionary.CollectReferencedObjects(2, c.body);
        EXPECT_EQ(dictionary.referenced(2).pictures.count(3), c.placed ? 1u : 0u) << c.title << " in " << c.body;
    }
}

TEST(ObjectDictionary, DialogUpdatesGoThroughConversion)
{
    doc_manager_fixture f;
    auto& dictionary = f.dictionary();
    const auto picture = f.folder() + "/photo.jpg";
    // Gives the first update a real file for the conversion to copy into the temp folder.
    doc_manager_fixture::write(picture, "jpeg");
    auto added = dictionary.UpdatePicture(0, picture, "A photo", 0, 5);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->copy_folder, f.manager().GetTempFolder());
    EXPECT_TRUE(core::file_path(f.manager().GetTempFolder() + "/photo.jpg").exists());
    // This file does not exist and has a query part. The source drops the query and points into
    // the temp folder, and the recorded calls show no copy for it.
    auto changed = dictionary.UpdatePicture(0, "other.jpg?x=1", "B", 0, 5);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->source, f.manager().GetTempFolder() + "/other.jpg");
    ASSERT_TRUE(dictionary.UpdateClickTo(0, "Call", "www.example.com", "", "", 0, 7));
    EXPECT_EQ(dictionary.known(0).clicktos.at(7).target, "www.example.com");
    // The exact order of the recorded calls: one copy for the existing file, a record update for
    // the missing one, then the click-to page is written and moved under its id-based name.
    EXPECT_EQ(f.conversion().calls, (std::vector<std::string> {"copy_object_file photo.jpg",
        "update_picture_record " + f.manager().GetTempFolder() + "/other.jpg", "write_clickto_page www.example.com",
        "move_object_file clickto7_.htm"}));
}

TEST(ObjectDictionary, AFailedObjectCopyFailsItsStepAndSaysWhy)
{
    app_fixture f;
    f.set_logging(1);
    ASSERT_TRUE(f.start().runs());
    // Tracing must be on before the update, or the reason never reaches `f.trace()`.
    core::trace_enabled = 1;
    auto& manager = static_cast<CTalverinDocManager&>(*f.app->doc_manager());
    // /f/a.gif does not exist, so the program's conversion fails the copy. The update returns
    // empty and nothing enters `known(0)`.
    EXPECT_FALSE(manager.dictionary().UpdatePicture(0, "/f/a.gif", "", 0, 1));
    EXPECT_TRUE(manager.dictionary().known(0).pictures.empty());
    EXPECT_NE(f.trace().find("ConversionBinding::copy_object_file() -- Cannot copy the object's file /f/a.gif"),
        std::string::npos);
}

TEST(ObjectDictionary, TheProgramsConversionPlacesClicktoPagesInTheWorkingFolder)
{
    app_fixture f;
    ASSERT_TRUE(f.start().runs());
    auto& manager = static_cast<CTalverinDocManager&>(*f.app->doc_manager());
    // The delay must be set before `UpdateClickTo`, because it is written into the page's refresh
    // meta as "7;URL=…".
    f.context.current_config.SetDisplayDelay(7);
    // The target's surrounding spaces are trimmed. The page's file name is built from the target
    // and placed in the temp folder.
    auto made = manager.dictionary().UpdateClickTo(0, "Go", " www.example.com ", "", "", 0, 3);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->target, "www.example.com");
    EXPECT_EQ(made->file.source, manager.GetTempFolder() + "/[pull name=http-www.example.com.html]");
    const auto page = read_file(made->file.source.str());
    EXPECT_NE(page.find("content=\"7;URL=www.example.com\""), std::string::npos) << page;
    EXPECT_NE(page.find("Please wait for page www.example.com to load..."), std::string::npos) << page;

    // Updating the same id with a new target writes a new page name and replaces the known entry.
    auto changed = manager.dictionary().UpdateClickTo(0, "Go", "www.other.example", "", "", 0, 3);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->file.source, manager.GetTempFolder() + "/[pull name=http-www.other.example.html]");
    EXPECT_EQ(manager.dictionary().known(0).clicktos.at(3).target, "www.other.example");
}

TEST(ObjectDictionary, ABodyLeavingTheEditorNamesItsObjectsAnew)
{
    doc_manager_fixture f;
    auto& dictionary = f.dictionary();
    dictionary.known(0).pictures[1] = construct_picture_record_from_source("/f/a.gif", "Known", 0);
    dictionary.referenced(0).pictures[9] = construct_picture_record_from_source("/f/gone.gif", "", 0);
    const std::string body = "<p><IMG src=\"/f/a.gif\" quorbis_id=\"picture1\"><IMG src=\"/f/new.gif\" "
                             "quorbis_id=\"picture2\"></p>";
    // `referenced(0)` is rebuilt from the body. Picture1 is copied from `known`, keeping its
    // alternate text. Picture2 is unknown, so it is built from its src and also added to `known`.
    // The stale picture 9 is dropped.
    f.manager().AdjustDictContent(0, body, scan_record | scan_known_first);
    const auto& found = dictionary.referenced(0).pictures;
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at(1).alternate_text, "Known");
    EXPECT_EQ(found.at(2).title, "new.gif");
    EXPECT_EQ(dictionary.known(0).pictures.count(2), 1u);
    // The id counter for slot 0 ends no lower than 2, the highest id the body used.
    EXPECT_GE(f.context.object_counters.value(0), 2);
}

TEST(ObjectDictionary, TheProgramsConversionReadsMoviesAndTakesOutTheWrapperForm)
{
    // With no settings given, `ConversionBinding` is used here only for its text-level helpers.
    shell::ConversionBinding conversion(std::nullopt);
    // The PARAM name matches regardless of case. A PARAM placed outside the OBJECT is not found.
    EXPECT_EQ(conversion.find_flash_movie("<object><param name=\"MOVIE\" value=\"m.swf\"></object>"), "m.swf");
    EXPECT_EQ(conversion.find_flash_movie("<object></object><param name=movie value=m.swf>"), std::nullopt);

    const std::string stamp = "<meta name=\"GENERATOR\" content=\"Quorbis Veltrane Wizard 3.4.0.1\">";
    const auto loaded = conversion.generate_meta_and_form(
        "<html><head>" + stamp + "</head><body><form name=\"quorbis_form\" action=\"x\"><p>a</p></form></body></html>");
    ASSERT_TRUE(loaded);
    // The `quorbis_form` wrapper is removed while its contents stay, and `had_form` reports that
    // it was there.
    EXPECT_EQ(loaded->text.find("<form"), std::string::npos) << loaded->text;
    EXPECT_NE(loaded->text.find("<p>a</p>"), std::string::npos) << loaded->text;
    EXPECT_TRUE(loaded->had_form);
    // A page without the wrapper is left as the caller has it, not copied.
    const auto plain = conversion.generate_meta_and_form("<html><head>" + stamp + "</head><body><p>a</p></body></html>");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->had_form);
    // Without a wrapper, `text` stays empty and `had_form` is false.
    EXPECT_TRUE(plain->text.empty()) << plain->text;
}

TEST(ObjectDictionary, AnObjectThatUndoBroughtBackIsSavedWithTheFileAndTargetItNames)
{
    // A pull file, a click-to, a Flash movie, a background sound and a background picture
    // changed to another file or target; Undo then puts the page back as it was, Redo as it
    // became.
    app_fixture f;
    // Both versions are made through the program's own conversion, so the click-to pages exist on
    // disk.
    ASSERT_TRUE(f.start().runs());
    auto& manager = static_cast<CTalverinDocManager&>(*f.app->doc_manager());
    auto& dictionary = manager.dictionary();
    const auto folder = f.test.root.path();
    // Every object file the updates name must exist before they run.
    for (const char* name : {"price list.txt", "terms.txt", "intro.swf", "outro.swf", "ding.wav", "dong.wav", "tile.png", "blue.png"})
        std::ofstream(folder + "/" + name) << name;
    struct version {
        const char* name;
        std::optional<pullfile_record> file;
        std::optional<clickto_record> page;
        std::optional<flash_record> movie;
        std::optional<pullfile_record> sound;
        std::optional<picture_record> background;
        const char* target;
    };
    // Updates pull file 4, click-to 3, movie 5, sound 6 (stored as a pull file) and picture 1. It
    // returns each result so the saved page can name them.
    const auto edit = [&](const char* name, const char* file, const char* target, const char* movie, const char* sound,
                          const char* background) {
        version v {name, dictionary.UpdatePullFile(0, folder + "/" + file, 0, "", "", 1, 0, 4),
            dictionary.UpdateClickTo(0, "Go", target, "", "", 0, 3), dictionary.UpdateFlashFile(0, folder + "/" + movie, 0, 5),
            dictionary.UpdatePullFile(0, folder + "/" + sound, 0, "", "", 1, 0, 6),
            dictionary.UpdatePicture(0, folder + "/" + background, "", 0, 1), target};
        EXPECT_TRUE(v.file && v.page && v.movie && v.sound && v.background) << name;
        return v;
    };
    const auto undone = edit("undone", "price list.txt", "www.example.com", "intro.swf", "ding.wav", "tile.png");
    // After this call, `known(0)` holds the redone records. Saving the undone page must still
    // record the files that page names.
    const auto redone = edit("redone", "terms.txt", "www.other.example", "outro.swf", "dong.wav", "blue.png");
    ASSERT_TRUE(undone.file && undone.page && undone.movie && undone.sound && undone.background);
    ASSERT_TRUE(redone.file && redone.page && redone.movie && redone.sound && redone.background);

    const unsigned saving = scan_normalise | scan_record | scan_known_first | scan_keep_sources;
    for (const auto* v : {&undone, &redone}) {
        // A page for one version. The movie's value carries a query part, and the sound is named
        // only by `quorbis_src_bgsound`.
        const auto page = "<p><A href=\"" + v->file->file.source.str() + "\" quorbis_id=\"pullfile4\">get it</A> <A href=\""
            + v->page->file.source.str() + "\" quorbis_id=\"clickto3\">Go</A><OBJECT classid=\"clsid:D27CDB6E-AE6D-11CF-96B8-"
            "444553540000\" quorbis_id=\"flashfile5\"><PARAM name=\"Movie\" value=\"" + v->movie->source.str()
            + "?download=yes&amp;cpw=FP\"></OBJECT></p><BGSOUND src loop=\"-1\" quorbis_id=\"pullfile6\" "
              "quorbis_src_bgsound=\"" + v->sound->file.source.str() + "\"><TABLE background=\"" + v->background->source.str()
            + "\" quorbis_id=\"picture1\"><TR><TD>a</TD></TR></TABLE>";
        const auto body = manager.AdjustDictContent(0, page, saving);
        EXPECT_NE(body.find("href=\"" + v->file->file.source.str() + "\""), std::string::npos) << v->name << ": " << body;
        EXPECT_NE(body.find("href=\"" + v->page->file.source.str() + "\""), std::string::npos) << v->name << ": " << body;
        const auto& referenced = dictionary.referenced(0);
        ASSERT_EQ(referenced.pullfiles.count(4), 1u) << v->name;
        EXPECT_EQ(referenced.pullfiles.at(4).file.source, v->file->file.source) << v->name;
        ASSERT_EQ(referenced.clicktos.count(3), 1u) << v->name;
        EXPECT_EQ(referenced.clicktos.at(3).target, v->target) << v->name;
        // The click-to page named by the recorded source must exist on disk.
        EXPECT_TRUE(std::filesystem::exists(referenced.clicktos.at(3).file.source.str())) << v->name;
        ASSERT_EQ(referenced.flashfiles.count(5), 1u) << v->name;
        // The recorded movie source equals the one updated, with the page's query part removed.
        EXPECT_EQ(referenced.flashfiles.at(5).source, v->movie->source) << v->name;
        ASSERT_EQ(referenced.pullfiles.count(6), 1u) << v->name;
        EXPECT_EQ(referenced.pullfiles.at(6).file.source, v->sound->file.source) << v->name;
        ASSERT_EQ(referenced.pictures.size(), 1u) << v->name;
        // The table background is recorded as the only picture.
        EXPECT_EQ(referenced.pictures.begin()->second.source, v->background->source) << v->name;
    }
}
