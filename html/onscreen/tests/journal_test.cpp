// The journal of the headless tree's changes, as the page repeats them: each primitive,
// undo and redo included, written as a batch the applier's twin turns a copy of the tree
// into the document's tree with, node for node and serial for serial.

#include "html/contract/recording_host.h"
#include "html/headless/headless_document.h"
#include "html/headless/state.h"
#include "html/onscreen/mirror_journal.h"
#include "html/onscreen/mirror_twin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace html::onscreen {
namespace {

using headless::node;

// A model with the journal attached, and the twin built from the tree as the page would be.
class journal_fixture : public ::testing::Test {
protected:
    void load(std::string_view page)
    {
        m_.observer = &journal_;
        m_.reset(headless::parse_html(page));
        ASSERT_TRUE(journal_.whole()) << "a new tree is built whole";
        rebuild();
    }
    void rebuild()
    {
        page_ = describe_tree(*m_.root);
        journal_.restart(page_);
        twin_ = std::make_unique<mirror_twin>(*m_.root);
    }
    // The batch since the last one, as the page gets it, after checking that the twin
    // applies it to the document's tree and that the page's nodes are the tree's.
    std::string batch()
    {
        EXPECT_FALSE(journal_.whole());
        const auto ops = journal_.take();
        std::string json = batch_json(ops);
        twin_->apply(ops);
        EXPECT_EQ(twin_->skipped(), std::vector<std::string>());
        const auto expected = describe_tree(*m_.root);
        EXPECT_EQ(describe_tree(twin_->root()).json, expected.json) << json;
        for (const auto& [serial, n] : expected.nodes)
            EXPECT_TRUE(page_.nodes.contains(serial) && page_.nodes.at(serial) == n)
                << "node " << serial << " is not known after " << json;
        return json;
    }
    node* find(std::string_view upper_name)
    {
        std::vector<node*> open {m_.root.get()};
        while (!open.empty()) {
            node* n = open.back();
            open.pop_back();
            if (n->is_element() && n->name == upper_name)
                return n;
            for (const auto& child : n->children)
                open.push_back(child.get());
        }
        return nullptr;
    }
    std::string s(const node* n) { return std::to_string(n->serial()); }

    headless::model m_;
    mirror_journal journal_;
    page_description page_;
    std::unique_ptr<mirror_twin> twin_;
};

TEST_F(journal_fixture, EachPrimitiveIsOneChangeNamingNodesBySerialWithOffsetsInUnits)
{
    load("<p id=a>\xF0\x9F\x98\x80 caf\xC3\xA9</p><div><b>b</b><i>i</i></div>");
    node* p = find("P");
    node* text = p->children[0].get();
    node* div = find("DIV");
    node* b = find("B");
    node* i = find("I");

    m_.split_text(p, 0, 5); // after the emoji and the space: 3 units on the page
    node* tail = p->children[1].get();
    EXPECT_EQ(batch(), "[[\"s\"," + s(text) + ",3," + s(tail) + "]]");

    m_.set_data(tail, "cafe\xCC\x81!");
    EXPECT_EQ(batch(), "[[\"d\"," + s(tail) + ",3,1,\"e\xCC\x81!\"]]") << "only the changed middle, in whole characters";

    m_.undo();
    m_.undo();
    EXPECT_EQ(batch(), "[[\"d\"," + s(tail) + ",3,3,\"\xC3\xA9\"],[\"j\"," + s(text) + "," + s(tail) + "]]");

    m_.move_nodes(div, 1, 1, div, 0);
    EXPECT_EQ(batch(), "[[\"m\"," + s(div) + "," + s(b) + ",[" + s(i) + "]]]");

    m_.set_attributes(div, {{"Title", "x\"y", false}});
    EXPECT_EQ(batch(), "[[\"a\"," + s(div) + ",[\"title\",\"x\\\"y\"]]]");

    auto hr = headless::make_element("HR");
    m_.insert_nodes(div, 2, {hr});
    EXPECT_EQ(batch(), "[[\"i\"," + s(div) + ",0,[[\"HR\"," + s(hr.get()) + ",[],[]]]]]") << "at the container's end";

    m_.remove_nodes(div, 0, 2);
    EXPECT_EQ(batch(), "[[\"r\",[" + s(i) + "," + s(b) + "]]]");

    // Removed nodes stay on the page: changed there while off the tree, then moved back.
    m_.set_attributes(i, {{"id", "off", false}});
    m_.undo();
    m_.undo();
    EXPECT_EQ(batch(), "[[\"a\"," + s(i) + ",[\"id\",\"off\"]],[\"a\"," + s(i) + ",[]],[\"m\"," + s(div) + "," + s(hr.get())
        + ",[" + s(i) + "," + s(b) + "]]]");

    // Nodes moved back and new ones in one insertion keep their order.
    auto removed = m_.remove_nodes(div, 0, 1);
    auto fresh = headless::make_element("SPAN");
    removed.insert(removed.begin(), fresh);
    m_.insert_nodes(div, 1, removed);
    EXPECT_EQ(batch(), "[[\"r\",[" + s(i) + "]],[\"i\"," + s(div) + "," + s(hr.get()) + ",[[\"SPAN\"," + s(fresh.get())
        + ",[],[]]]],[\"m\"," + s(div) + "," + s(hr.get()) + ",[" + s(i) + "]]]");
}

TEST_F(journal_fixture, ChangesOutsideThePageAreNotInTheBatch)
{
    load("<!DOCTYPE html><p>x</p>");
    auto detached = headless::make_element("DIV");
    m_.insert_nodes(detached.get(), 0, {headless::make_text("t")});
    m_.set_attributes(detached.get(), {{"id", "d", false}});
    EXPECT_EQ(batch(), "[]") << "a tree not yet in the document";
    m_.set_data(m_.root->children[0].get(), "<!DOCTYPE html PUBLIC \"x\">");
    EXPECT_EQ(batch(), "[]") << "the doctype is the skeleton's";
    m_.insert_nodes(find("BODY"), 0, {detached});
    EXPECT_EQ(batch(), "[[\"i\"," + s(find("BODY")) + "," + s(find("P")) + ",[[\"DIV\"," + s(detached.get())
        + ",[\"id\",\"d\"],[[0," + s(detached->children[0].get()) + ",\"t\"]]]]]]") << "described as it is when it comes";
}

TEST_F(journal_fixture, ABatchOverHalfTheTreeIsARebuildAndRemovedNodesComeBackByAMove)
{
    std::string page;
    for (int i = 0; i < 200; ++i)
        page += "<p>" + std::to_string(i) + " <b>b</b> <i>i</i></p>";
    load(page); // 1404 nodes
    node* body = find("BODY");

    // Removing all is one change on the page, and putting them back in the next batch another.
    auto removed = m_.remove_nodes(body, 0, 200);
    std::string json = batch();
    EXPECT_TRUE(json.starts_with("[[\"r\",[" + s(removed[0].get()) + ",")) << json;
    m_.insert_nodes(body, 0, removed);
    EXPECT_FALSE(journal_.whole());
    json = batch();
    EXPECT_TRUE(json.starts_with("[[\"m\"," + s(body) + ",0,[" + s(removed[0].get()) + ",")) << json;
    EXPECT_EQ(json.find("\"P\""), std::string::npos) << "serials only, no descriptions: " << json;

    // New nodes over half the tree are built, not described one by one.
    std::vector<headless::node_ptr> fresh;
    for (int i = 0; i < 800; ++i) {
        auto p = headless::make_element("P");
        p->children.push_back(headless::make_text("new"));
        p->children.back()->parent = p.get();
        fresh.push_back(p);
    }
    m_.insert_nodes(body, 0, fresh);
    EXPECT_TRUE(journal_.whole()) << "over half the tree new";
    EXPECT_TRUE(journal_.empty()) << "nothing is kept for a batch that is not sent";
    rebuild();

    // Removed nodes that come back are no longer held off the page: deleting and undoing
    // again and again never builds it.
    for (int round = 0; round < 20; ++round) {
        auto gone = m_.remove_nodes(body, 800, 200);
        batch();
        m_.insert_nodes(body, 800, gone);
        batch();
    }
    EXPECT_FALSE(journal_.whole());

    // Removed nodes are kept until they outnumber twice the tree the page was built with
    // (3004 nodes): 200 paragraphs of 7 nodes a round, new ones in their place.
    int rounds = 0;
    while (rounds < 100 && !journal_.whole()) {
        ++rounds;
        auto gone = m_.remove_nodes(body, 800, 200);
        if (journal_.whole())
            break;
        batch();
        std::vector<headless::node_ptr> copies;
        for (const auto& p : gone)
            copies.push_back(headless::clone_tree(*p));
        m_.insert_nodes(body, 800, copies);
        batch();
    }
    EXPECT_EQ(rounds, 5) << "the page lets removed nodes go by being built again";
}

// Nodes put back where the batch removed them from, with nothing changed between, leave the
// batch as it was; any other way back is repeated.
TEST_F(journal_fixture, NodesPutBackWhereTheyWereRemovedInOneBatchAreNotRepeated)
{
    struct put_back_case {
        const char* what;
        std::function<void(headless::model&, node& body)> edit;
        bool repeated;
    };
    const std::vector<put_back_case> cases {
        {"all of them, at once", [](headless::model& m, node& body) {
             m.insert_nodes(&body, 0, m.remove_nodes(&body, 0, body.children.size()));
         }, false},
        {"a run in the middle", [](headless::model& m, node& body) {
             m.insert_nodes(&body, 2, m.remove_nodes(&body, 2, 3));
         }, false},
        {"a deletion undone", [](headless::model& m, node& body) {
             {
                 headless::unit_guard unit(m);
                 m.remove_nodes(&body, 1, 4);
             }
             m.undo();
         }, false},
        {"a deletion undone and done again", [](headless::model& m, node& body) {
             {
                 headless::unit_guard unit(m);
                 m.remove_nodes(&body, 1, 4);
             }
             m.undo();
             m.redo();
         }, true},
        {"one place further on", [](headless::model& m, node& body) {
             m.insert_nodes(&body, 3, m.remove_nodes(&body, 2, 3));
         }, true},
        {"in another order", [](headless::model& m, node& body) {
             auto run = m.remove_nodes(&body, 2, 3);
             std::swap(run[0], run[2]);
             m.insert_nodes(&body, 2, run);
         }, true},
        {"with a new node among them", [](headless::model& m, node& body) {
             auto run = m.remove_nodes(&body, 2, 3);
             run.push_back(headless::make_element("HR"));
             m.insert_nodes(&body, 2, run);
         }, true},
        {"changed while off the page", [](headless::model& m, node& body) {
             auto run = m.remove_nodes(&body, 2, 3);
             m.set_attributes(run[1].get(), {{"id", "off", false}});
             m.insert_nodes(&body, 2, run);
         }, true},
        {"only the last of two runs", [](headless::model& m, node& body) {
             m.remove_nodes(&body, 0, 1);
             m.insert_nodes(&body, 2, m.remove_nodes(&body, 2, 3));
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load("<p>0</p><p>1</p><p>2 <b>b</b></p><p>3</p><p>4</p><p>5</p><p>6</p>");
        c.edit(m_, *find("BODY"));
        EXPECT_FALSE(journal_.whole());
        const std::string json = batch();
        EXPECT_EQ(json != "[]", c.repeated) << json;
    }
}

TEST(Serials, APooledNodesBlockComesBackUnderANewSerial)
{
    std::vector<std::uint64_t> seen;
    const node* first_address = nullptr;
    bool address_reused = false;
    for (int i = 0; i < 64; ++i) {
        auto n = headless::make_element("P");
        if (!first_address)
            first_address = n.get();
        else if (n.get() == first_address)
            address_reused = true;
        seen.push_back(n->serial());
    }
    EXPECT_TRUE(address_reused) << "the pool hands a freed block out again";
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_NE(headless::clone_tree(*headless::make_element("P"))->serial(), 0u);
}

TEST(Journal, TypingEnterCommandsPasteAndUndoToTheStartAndRedoAreFollowed)
{
    manual_ui_queue queue;
    contract::recording_host host;
    headless_ports ports;
    ports.queue = &queue;
    auto doc = make_headless_document(host, ports);
    auto& state = *headless::state_of(*doc);
    mirror_journal journal;
    state.m.observer = &journal;
    ASSERT_EQ(doc->load_bytes("<p>caf\xC3\xA9 one</p><p>two</p>"), S_OK);
    queue.run_pending();
    page_description page;
    std::unique_ptr<mirror_twin> twin;
    int repeated = 0;
    auto step = [&](const char* what, const std::function<void()>& edit) {
        edit();
        queue.run_pending();
        if (journal.whole()) {
            page = describe_tree(*state.m.root);
            journal.restart(page);
            twin = std::make_unique<mirror_twin>(*state.m.root);
            return;
        }
        ++repeated;
        twin->apply(journal.take());
        EXPECT_EQ(twin->skipped(), std::vector<std::string>()) << what;
        EXPECT_EQ(describe_tree(twin->root()).json, describe_tree(*state.m.root).json) << what;
    };
    step("load", [] { });
    auto& input = doc->input();
    auto& target = doc->command_target();
    step("type", [&] { input.type_text("\xF0\x9F\x98\x80x"); });
    step("Enter", [&] { input.key_down(13, false, false); });
    step("type", [&] { input.type_text("y"); });
    step("Backspace", [&] { input.key_down(8, false, false); });
    step("Delete", [&] { input.key_down(46, false, false); });
    step("bold over everything", [&] {
        node* body = state.body();
        state.select({body, 0, 0}, {body, body->children.size(), 0});
        target.exec(edit_command_group, 28, 0, nullptr, nullptr);
    });
    step("a list", [&] { target.exec(edit_command_group, 60, 0, nullptr, nullptr); });
    step("paste", [&] {
        auto r = doc->selection()->create_range();
        ASSERT_TRUE(r);
        r->paste_html("<ul><li>a<li>b</ul>text");
    });
    int undone = 0;
    while (succeeded(target.exec(edit_command_group, 58, 0, nullptr, nullptr))) {
        step("undo", [] { });
        ++undone;
    }
    EXPECT_GE(undone, 5);
    while (succeeded(target.exec(edit_command_group, 52, 0, nullptr, nullptr)))
        step("redo", [] { });
    EXPECT_GT(repeated, 10) << "the batches were repeated, not built again";
    state.m.observer = nullptr;
}

}
}
