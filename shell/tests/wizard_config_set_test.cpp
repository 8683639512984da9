/*
 * Tests CWizardConfigSet, the collection of named wizard configurations held under the store's
 * configurations key, one of which is current. The set loads a record for each configuration key
 * it finds when built from the fixture's services; Select, Add, Delete and AddNew change only the
 * set in memory (AddNew also writes template files), and SaveAll writes the records, deletes the
 * keys of removed ones and stores the current name as Active Config. Tests clear the importer
 * where template import would otherwise run.
 */
#include "config_fixture.h"

#include <gtest/gtest.h>

using namespace shell;
using namespace shell::testing;
using platform::registry::hive;
using platform::registry::status;
using platform::registry::value;

namespace {

// GetStartPosition and GetNextName walk the set, each call moving the position on until it reaches
// npos.
std::vector<std::string> names_of(const CWizardConfigSet& set)
{
    std::vector<std::string> names;
    for (auto position = set.GetStartPosition(); position != CWizardConfigSet::npos;)
        names.push_back(set.GetNextName(position));
    return names;
}

}

TEST(WizardConfigSet, AnEmptyStoreGivesOneCurrentDefaultThatSavesIntoItsOwnKey)
{
    config_fixture f;
    // Without an importer the default templates cannot be installed, so only the configuration
    // values reach the store.
    f.services.importer = nullptr;
    CWizardConfigSet set(f.services);
    EXPECT_EQ(names_of(set), (std::vector<std::string> {"Default"}));
    ASSERT_NE(set.GetCurrentConfig(), nullptr);
    EXPECT_EQ(set.GetCurrentConfig()->GetName(), "Default");
    ASSERT_TRUE(set.SaveAll());
    // After SaveAll the only value directly under configurations is Active Config, naming Default,
    // whose own key holds the default transport 3.
    EXPECT_EQ(f.store.value_names(hive::current_user, configurations).data,
        (std::vector<std::string> {"Active Config"}));
    EXPECT_EQ(*f.store.snapshot().find(configurations, "Active Config"), value(std::string("Default")));
    EXPECT_EQ(f.stored("Default", "Transport Protocol"), value(std::uint32_t {3}));
}

TEST(WizardConfigSet, ValuesOneKeyLacksNeverComeFromTheKeyLoadedBeforeIt)
{
    config_fixture f;
    // A sets a time-out and a URL, B has neither; both have an empty first template, which asks
    // the question once for each record, and answering No keeps them.
    f.put("A", "SMTPWaitTimeout", std::uint32_t {60});
    f.put("A", "C2TOnURL", std::string("x"));
    f.put("A", "TemplateFile1", std::string(""));
    f.put("B", "TemplateFile1", std::string(""));
    f.host.expect_message("Your current templates not exist.\nWould you like to set defaults?",
        platform::prompts::MB_YESNO | platform::prompts::MB_ICONEXCLAMATION, platform::prompts::IDNO);
    f.host.expect_message("Your current templates not exist.\nWould you like to set defaults?",
        platform::prompts::MB_YESNO | platform::prompts::MB_ICONEXCLAMATION, platform::prompts::IDNO);
    CWizardConfigSet set(f.services);
    ASSERT_TRUE(set.SaveAll());
    // B gets the defaults 25 and empty text, not A's 60 and "x": each record starts from the
    // defaults, not from the record loaded before it.
    EXPECT_EQ(f.stored("B", "SMTPWaitTimeout"), value(std::uint32_t {25}));
    EXPECT_EQ(f.stored("B", "C2TOnURL"), value(std::string()));
    EXPECT_EQ(f.stored("A", "SMTPWaitTimeout"), value(std::uint32_t {60}));
}

TEST(WizardConfigSet, SaveAllDeletesRemovedConfigurationsOnceAndNamesTheCurrent)
{
    config_fixture f;
    f.services.importer = nullptr;
    for (const char* name : {"A", "B", "C", "X"})
        ASSERT_EQ(f.store.create_key(hive::current_user, f.key(name)), status::ok);
    // A has a subkey, so deleting A must remove that subkey as well.
    ASSERT_EQ(f.store.create_key(hive::current_user, f.key("A") + "\\RAS Settings"), status::ok);
    ASSERT_EQ(f.store.write(hive::current_user, f.key("B") + "\\RAS Settings", "Phonebook Entry", std::string("isp")),
        status::ok);
    CWizardConfigSet set(f.services);
    ASSERT_EQ(set.Select("B"), 1);
    ASSERT_EQ(set.Delete("A"), 1);
    ASSERT_EQ(set.Delete("C"), 1);
    ASSERT_EQ(set.Delete("X"), 1);
    // Writes under X fail, so removing X's key fails; SaveAll returns false yet still deletes A
    // and C and writes Active Config.
    f.store.fail_writes_under(f.key("X"));
    EXPECT_FALSE(set.SaveAll()); // the failure is answered, the rest is done
    EXPECT_FALSE(f.has_key("A"));
    EXPECT_FALSE(f.has_key("A\\RAS Settings"));
    EXPECT_FALSE(f.has_key("C"));
    EXPECT_TRUE(f.has_key("X"));
    EXPECT_TRUE(f.has_key("B\\RAS Settings")); // a kept configuration keeps its dial-up settings
    EXPECT_EQ(*f.store.snapshot().find(configurations, "Active Config"), value(std::string("B")));
}

TEST(WizardConfigSet, AConfigurationWithoutANameStopsSaveAllBeforeAnyChange)
{
    config_fixture f;
    f.services.importer = nullptr;
    CWizardConfigSet set(f.services);
    // An unnamed record makes SaveAll fail before any write or delete, so the snapshot stays as it
    // was.
    set.Add(CWizardConfig());
    auto before = f.store.snapshot();
    EXPECT_FALSE(set.SaveAll());
    EXPECT_EQ(f.store.snapshot(), before);
}

TEST(WizardConfigSet, NamesMatchExactlyAndTheCurrentKeepsNamingItsRecord)
{
    config_fixture f;
    f.services.importer = nullptr;
    for (const char* name : {"A", "B", "C"})
        ASSERT_EQ(f.store.create_key(hive::current_user, f.key(name)), status::ok);
    ASSERT_EQ(f.store.write(hive::current_user, configurations, "Active Config", std::string("Gone")), status::ok);
    CWizardConfigSet set(f.services);
    // "Gone" matches no key, so the first record becomes current.
    EXPECT_EQ(set.GetCurrentConfig()->GetName(), "A"); // a missing active name: the first
    // The active name written in another case (by hand) names the configuration the program
    // runs on, whose key the store finds so.
    ASSERT_EQ(f.store.write(hive::current_user, configurations, "Active Config", std::string("b")), status::ok);
    set.LoadAll();
    EXPECT_EQ(set.GetCurrentConfig()->GetName(), "B");
    CWizardConfig twin;
    twin.SetName("B");
    twin.SetLogin("second");
    set.Add(twin);
    // In memory names compare with case, so "b" and "c" match nothing here.
    EXPECT_EQ(set.Find("b"), nullptr);
    EXPECT_EQ(set.Exists("b"), 0);
    EXPECT_EQ(set.Select("c"), 0);
    ASSERT_NE(set.Find("B"), nullptr);
    // Two records are named B; Find returns the loaded one, which has no login.
    EXPECT_EQ(set.Find("B")->GetLogin(), ""); // the first match

    ASSERT_EQ(set.Select("C"), 1);
    ASSERT_EQ(set.Delete("A"), 1); // an earlier record goes
    // Deleting a record before the current one leaves C current.
    EXPECT_EQ(set.GetCurrentConfig()->GetName(), "C");
    ASSERT_EQ(set.Delete("C"), 1); // the current goes
    // Deleting the current record makes the first remaining one, B, current.
    EXPECT_EQ(set.GetCurrentConfig()->GetName(), "B");
    EXPECT_EQ(set.Delete("Nobody"), 0);
    EXPECT_EQ(names_of(set), (std::vector<std::string> {"B", "B"}));
    ASSERT_EQ(set.Delete("B"), 1);
    // The only record is never deleted, so the set is never empty; the survivor is the added twin,
    // since Delete removed the first B.
    EXPECT_EQ(set.Delete("B"), 0); // the last one stays
    EXPECT_EQ(names_of(set), (std::vector<std::string> {"B"}));
    EXPECT_EQ(set.GetCurrentConfig()->GetLogin(), "second");
}

TEST(WizardConfigSet, AddNewInstallsTemplatesWithoutTouchingTheStore)
{
    config_fixture f;
    CWizardConfigSet set(f.services);
    auto before = f.store.snapshot();
    // AddNew returns an index into records(); it installs template files on disk while the store
    // stays unchanged until SaveAll.
    auto at = set.AddNew("New one");
    EXPECT_EQ(f.store.snapshot(), before);
    EXPECT_EQ(set.records()[at].GetName(), "New one");
    EXPECT_EQ(set.records()[at].GetTemplateFile(0), f.template_folder("New one") + "/templ1.htm");
    EXPECT_TRUE(std::filesystem::exists(f.template_folder("New one") + "/templ1.htm"));
}
