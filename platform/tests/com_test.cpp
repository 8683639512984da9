/*
 * Tests the COM support code against an in-memory registry store. The cases cover braced GUID
 * parsing and formatting, and module object and lock counts. They also cover a registration table
 * that register_keys writes and unregister_keys removes under Software\\Classes, and ProgID lookup
 * through system_class_registry. The registrar tests compare snapshots, or their text form, before
 * and after a call to show that a failed call leaves the store unchanged.
 */
#include "platform/com/class_registry.h"
#include "platform/com/guid.h"
#include "platform/com/module_counts.h"
#include "platform/com/registrar.h"
#include "platform/registry/registry_text.h"
#include "platform/testing/memory_store.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace platform::com;
using platform::registry::hive;
using platform::testing::memory_store;

TEST(Guid, ReadsTheBracedFormOnlyAndWritesItUpperCase)
{
    // Mixed-case hex is accepted; data4 holds the last eight bytes in order, so data4[7] is the
    // final 0x58.
    const auto id = parse_guid("{fa59b748-B3B7-4e6e-86b6-BF796FDD7958}");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->data1, 0xFA59B748u);
    EXPECT_EQ(id->data2, 0xB3B7u);
    EXPECT_EQ(id->data3, 0x4E6Eu);
    EXPECT_EQ(id->data4[0], 0x86u);
    EXPECT_EQ(id->data4[7], 0x58u);
    EXPECT_EQ(format_guid(*id), "{FA59B748-B3B7-4E6E-86B6-BF796FDD7958}");
    EXPECT_EQ(format_guid(guid {}), "{00000000-0000-0000-0000-000000000000}");
    // The rejected forms are: empty, no braces, one digit short, one digit extra, a wrong
    // separator, a non-hex digit, and round brackets.
    for (const char* bad : {"", "FA59B748-B3B7-4E6E-86B6-BF796FDD7958", "{FA59B748-B3B7-4E6E-86B6-BF796FDD795}",
             "{FA59B748-B3B7-4E6E-86B6-BF796FDD79580}", "{FA59B748+B3B7-4E6E-86B6-BF796FDD7958}",
             "{FA59B748-B3B7-4E6E-86B6-BF796FDD795G}", "(FA59B748-B3B7-4E6E-86B6-BF796FDD7958)"})
        EXPECT_FALSE(parse_guid(bad)) << bad;
}

TEST(ModuleCounts, UnloadableOnlyWithoutObjectsAndLocksAndNeverBelowZero)
{
    module_counts counts;
    EXPECT_TRUE(counts.can_unload());
    counts.object_made();
    counts.lock();
    counts.object_gone();
    EXPECT_FALSE(counts.can_unload());
    counts.unlock();
    // This unlock finds no lock. A single lock afterwards still blocks unloading, which shows the
    // count stayed at zero and did not drop to minus one.
    counts.unlock(); // an unlock without a lock
    counts.object_gone();
    EXPECT_TRUE(counts.can_unload());
    counts.lock();
    EXPECT_FALSE(counts.can_unload());
}

namespace {

const std::vector<registration_key>& sample_table()
{
    // The table is built once, on first use. Entries read as name, default value, subkeys, then
    // named values: the Server subkey's default is the MODULE replacement and its Model value is
    // fixed text. The class key and its Programmable subkey are force_remove, and the CLSID parent
    // is no_remove.
    static const auto table = [] {
        registration_key programmable("Programmable");
        programmable.force_remove = true;
        registration_key the_class("{1}", "Thing Class",
            {{"Server", key_text::replacement_named("MODULE"), {}, {{"Model", "Apartment"}}}, programmable});
        the_class.force_remove = true;
        registration_key classes("CLSID", std::nullopt, {the_class});
        classes.no_remove = true;
        return std::vector<registration_key> {{"Sample.Thing", "Thing Class", {{"CLSID", "{1}"}}}, classes};
    }();
    return table;
}

// The store's whole text form, compared before and after a failing call.
std::string text_of(memory_store& store) { return platform::registry::format_registry_text(store.snapshot()); }

constexpr const char* root = "Software\\Classes";

}

TEST(Registrar, WritesTheTableWithItsReplacementsWhole)
{
    memory_store store;
    // Spaces, quotes, braces and a non-ASCII UTF-8 sequence show that the replacement is stored
    // exactly as given.
    const std::string odd_path = "/opt/a \"b\" {c}/\xC3\xA9/lib.so";
    ASSERT_EQ(register_keys(store, root, sample_table(), {{"MODULE", odd_path}}), S_OK);
    auto tree = store.snapshot();
    EXPECT_EQ(*tree.find("Software\\Classes\\Sample.Thing", ""), platform::registry::value("Thing Class"));
    EXPECT_EQ(*tree.find("Software\\Classes\\Sample.Thing\\CLSID", ""), platform::registry::value("{1}"));
    EXPECT_EQ(*tree.find("Software\\Classes\\CLSID\\{1}\\Server", ""), platform::registry::value(odd_path));
    EXPECT_EQ(*tree.find("Software\\Classes\\CLSID\\{1}\\Server", "Model"), platform::registry::value("Apartment"));
    EXPECT_TRUE(tree.has_key("Software\\Classes\\CLSID\\{1}\\Programmable"));
    // The CLSID key's default is nullopt, so no default value is written there.
    EXPECT_EQ(tree.find("Software\\Classes\\CLSID", ""), nullptr);
}

TEST(Registrar, ForceRemovedKeysAreReplacedWholeAndOthersKeepWhatIsNotOurs)
{
    memory_store store;
    // The store first gets a stale subkey under our force-removed class, an unrelated class, and
    // another program's subkey under our ProgID.
    ASSERT_EQ(store.write(hive::current_user, "Software\\Classes\\CLSID\\{1}\\Stale", "", std::string("old")),
        platform::registry::status::ok);
    ASSERT_EQ(store.write(hive::current_user, "Software\\Classes\\CLSID\\{2}", "", std::string("Other Class")),
        platform::registry::status::ok);
    ASSERT_EQ(store.write(hive::current_user, "Software\\Classes\\Sample.Thing\\Shell", "", std::string("theirs")),
        platform::registry::status::ok);
    ASSERT_EQ(register_keys(store, root, sample_table(), {{"MODULE", "/lib.so"}}), S_OK);
    // force_remove makes registration replace the class key whole, so Stale is gone.
    EXPECT_FALSE(store.key_exists(hive::current_user, "Software\\Classes\\CLSID\\{1}\\Stale"));

    // Unregistration deletes the force-removed class key but keeps the unrelated {2}. On the
    // ProgID key it removes only our CLSID subkey and default value.
    ASSERT_EQ(unregister_keys(store, root, sample_table()), S_OK);
    EXPECT_FALSE(store.key_exists(hive::current_user, "Software\\Classes\\CLSID\\{1}"));
    EXPECT_TRUE(store.key_exists(hive::current_user, "Software\\Classes\\CLSID\\{2}"));
    // The ProgID key keeps what another program put there, and loses only our values.
    EXPECT_TRUE(store.key_exists(hive::current_user, "Software\\Classes\\Sample.Thing\\Shell"));
    EXPECT_FALSE(store.key_exists(hive::current_user, "Software\\Classes\\Sample.Thing\\CLSID"));
    EXPECT_FALSE(store.read(hive::current_user, "Software\\Classes\\Sample.Thing", "").ok());

    // Without others' keys, everything but the kept key goes; a second unregistration finds nothing.
    memory_store alone;
    ASSERT_EQ(register_keys(alone, root, sample_table(), {{"MODULE", "/lib.so"}}), S_OK);
    ASSERT_EQ(unregister_keys(alone, root, sample_table()), S_OK);
    // Only the no_remove CLSID key is left, and it is empty.
    EXPECT_EQ(text_of(alone), "talverin-registry 1\n[Software\\Classes\\CLSID]\n");
    EXPECT_EQ(unregister_keys(alone, root, sample_table()), S_OK);
}

TEST(Registrar, FailuresChangeNothing)
{
    memory_store store;
    ASSERT_EQ(store.write(hive::current_user, "Software\\Keep", "v", std::string("1")), platform::registry::status::ok);
    const auto before = text_of(store);

    // Without the MODULE replacement the call fails with E_INVALIDARG before any write.
    EXPECT_EQ(register_keys(store, root, sample_table(), {}), E_INVALIDARG); // no module path given
    EXPECT_EQ(text_of(store), before);

    // One failed write fails the whole registration with EIO as an HRESULT, and the store text
    // stays as before.
    store.fail_next_writes(1);
    EXPECT_EQ(register_keys(store, root, sample_table(), {{"MODULE", "/lib.so"}}), hresult_from_system_code(EIO));
    EXPECT_EQ(text_of(store), before);

    // The name holds two backslashes in a row, an empty path segment, and is rejected.
    const std::vector<registration_key> bad_name {{"a\\\\b", "x"}};
    EXPECT_EQ(register_keys(store, root, bad_name, {}), E_INVALIDARG);
    EXPECT_EQ(text_of(store), before);

    // Once the store is marked unusable, both calls fail and change nothing.
    store.set_unusable_reason("registry.txt:3: bad line");
    EXPECT_TRUE(failed(register_keys(store, root, sample_table(), {{"MODULE", "/lib.so"}})));
    EXPECT_TRUE(failed(unregister_keys(store, root, sample_table())));
    EXPECT_EQ(text_of(store), before);
}

TEST(ClassRegistry, AProgIdIsRegisteredWhenItNamesAClass)
{
    memory_store store;
    system_class_registry classes(store);
    EXPECT_FALSE(classes.prog_id_registered("Outlook.Application.10"));
    ASSERT_EQ(store.create_key(hive::current_user, "Software\\Classes\\Outlook.Application.10"),
        platform::registry::status::ok);
    // A key without a CLSID subkey does not count as registered.
    EXPECT_FALSE(classes.prog_id_registered("Outlook.Application.10"));
    // The subkey is written in lower case and found under the mixed-case name, so the lookup
    // ignores case.
    ASSERT_EQ(store.write(hive::current_user, "Software\\Classes\\outlook.application.10\\CLSID", "",
                  std::string("{0006F03A-0000-0000-C000-000000000046}")),
        platform::registry::status::ok);
    EXPECT_TRUE(classes.prog_id_registered("Outlook.Application.10"));
    EXPECT_FALSE(classes.prog_id_registered("Outlook.Application.11"));
    // An empty name, or one holding path separators, is never looked up as a key.
    EXPECT_FALSE(classes.prog_id_registered(""));
    EXPECT_FALSE(classes.prog_id_registered("Outlook.Application.10\\CLSID\\.."));
}
