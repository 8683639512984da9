/*
 * Tests Connect and ConnectFactory inside the test process against a private module_state, using
 * counting_dispatch objects as host application and add-in instance. They check which interfaces
 * each object answers, the module's object and lock counts, and that each connection gives back
 * every reference it took. Fixture members are destroyed in reverse order, so add_in lets go
 * before the counting objects and the module it refers to.
 */
#include "mailclient/class_factory.h"
#include "mailclient/connect.h"
#include "mailclient/host/counting_dispatch.h"
#include "platform/com/com_ptr.h"

#include <gtest/gtest.h>

using namespace platform::com;
using plenmar::_IDTExtensibility2;
using plenmar::Connect;
using plenmar::ConnectFactory;
using plenmar::host::counting_dispatch;

namespace {

struct connect_fixture : ::testing::Test {
    plenmar::module_state module;
    counting_dispatch application;
    counting_dispatch instance;
    com_ptr<_IDTExtensibility2> add_in; // goes first, giving back what it holds

    connect_fixture()
    {
        // make hands back one reference and the query adds a second. Releasing make's reference
        // leaves add_in as the sole owner, which is why the module counts one object at the start
        // of a test.
        auto* made = Connect::make(module);
        EXPECT_EQ(query_interface(made, plenmar::IID__IDTExtensibility2, add_in), S_OK);
        made->Release();
    }
    // Every reference the add-in took is given back.
    void expect_balanced()
    {
        // 1 is the counting object's own reference, so nothing taken by the add-in or the module
        // remains.
        EXPECT_EQ(application.references(), 1u);
        EXPECT_EQ(instance.references(), 1u);
        EXPECT_FALSE(module.holds_application());
    }
};

}

TEST_F(connect_fixture, interfaces_answer_as_the_table_says)
{
    struct interface_case {
        const char* name;
        guid iid;
        hresult connect_answer;
        hresult factory_answer;
    };
    auto* factory = ConnectFactory::make(module);
    for (const auto& c : std::vector<interface_case> {{"IUnknown", IID_IUnknown, S_OK, S_OK},
             {"IDispatch", IID_IDispatch, S_OK, E_NOINTERFACE},
             {"_IDTExtensibility2", plenmar::IID__IDTExtensibility2, S_OK, E_NOINTERFACE},
             {"IClassFactory", IID_IClassFactory, E_NOINTERFACE, S_OK},
             {"other", guid_of("{00000003-0000-0000-C000-000000000046}"), E_NOINTERFACE, E_NOINTERFACE}}) {
        // A non-null sentinel, so the test sees that a refused query writes null rather than
        // leaving the out pointer untouched.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(add_in->QueryInterface(c.iid, &object), c.connect_answer) << c.name;
        if (succeeded(c.connect_answer)) {
            // Every interface Connect answers is the same pointer, its IDispatch base.
            EXPECT_EQ(object, static_cast<void*>(static_cast<IDispatch*>(add_in.get()))) << c.name;
            // 1 because add_in still holds its own reference.
            EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1u);
        } else {
            EXPECT_EQ(object, nullptr) << c.name;
        }
        object = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory->QueryInterface(c.iid, &object), c.factory_answer) << c.name;
        if (succeeded(c.factory_answer))
            static_cast<IUnknown*>(object)->Release();
        else
            EXPECT_EQ(object, nullptr) << c.name;
    }
    EXPECT_EQ(add_in->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // No type library: hosts bind through the slots.
    std::uint32_t count = 7;
    EXPECT_EQ(add_in->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(add_in->GetTypeInfo(0, 0, nullptr), DISP_E_BADINDEX);
    EXPECT_EQ(add_in->GetIDsOfNames(IID_IUnknown, nullptr, 0, 0, nullptr), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(add_in->Invoke(1, IID_IUnknown, 0, 1, nullptr, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    factory->Release();
}

TEST_F(connect_fixture, the_factory_makes_connect_objects_and_the_module_counts_them_and_its_locks)
{
    // The fixture's Connect is the one object; the factory counts as a second.
    EXPECT_EQ(module.counts.objects(), 1);
    auto* factory = ConnectFactory::make(module);
    EXPECT_EQ(module.counts.objects(), 2);

    void* object = reinterpret_cast<void*>(1);
    counting_dispatch outer;
    // Aggregation is refused without keeping the outer object: its count stays at 1.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(outer.references(), 1u);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The object made for an interface it lacks is destroyed before CreateInstance returns.
    EXPECT_EQ(module.counts.objects(), 2); // the refused object is gone

    EXPECT_EQ(factory->CreateInstance(nullptr, plenmar::IID__IDTExtensibility2, &object), S_OK);
    EXPECT_EQ(module.counts.objects(), 3);
    // The lock outlives every object. can_unload stays false at zero objects until a different
    // factory removes the lock, because locks are counted on the module.
    EXPECT_EQ(factory->LockServer(1), S_OK);
    factory->Release();
    static_cast<_IDTExtensibility2*>(object)->Release();
    add_in.reset();
    EXPECT_EQ(module.counts.objects(), 0);
    EXPECT_FALSE(module.counts.can_unload()); // the lock
    EXPECT_EQ(module.counts.locks(), 1);
    auto* second = ConnectFactory::make(module);
    EXPECT_EQ(second->LockServer(0), S_OK);
    second->Release();
    EXPECT_TRUE(module.counts.can_unload());
}

TEST_F(connect_fixture, a_connection_keeps_the_application_and_the_instance_until_disconnection)
{
    // The application's count is its own plus the two noted below. The instance's 2 is its own
    // plus the add-in's.
    EXPECT_EQ(add_in->OnConnection(&application, 0, &instance, nullptr), S_OK);
    EXPECT_EQ(application.references(), 3u); // the add-in's and the module's
    EXPECT_EQ(instance.references(), 2u);
    EXPECT_TRUE(module.holds_application());
    EXPECT_EQ(add_in->OnStartupComplete(nullptr), S_OK);
    EXPECT_EQ(add_in->OnAddInsUpdate(nullptr), S_OK);
    EXPECT_EQ(add_in->OnBeginShutdown(nullptr), S_OK);
    EXPECT_EQ(add_in->OnDisconnection(0, nullptr), S_OK);
    expect_balanced();

    // A second connection gives back what the first kept.
    EXPECT_EQ(add_in->OnConnection(&application, 0, &instance, nullptr), S_OK);
    // A second OnConnection while connected leaves the counts at 3 and 2, so the references from
    // the first connection were released.
    EXPECT_EQ(add_in->OnConnection(&application, 1, &instance, nullptr), S_OK);
    EXPECT_EQ(application.references(), 3u);
    EXPECT_EQ(instance.references(), 2u);
    EXPECT_EQ(add_in->OnDisconnection(1, nullptr), S_OK);
    expect_balanced();

    // An object released while connected gives everything back too.
    EXPECT_EQ(add_in->OnConnection(&application, 0, &instance, nullptr), S_OK);
    // Destroying the add-in while still connected must give back the application, the instance and
    // the module's hold.
    add_in.reset();
    expect_balanced();
}

TEST_F(connect_fixture, hosts_without_dispatch_are_kept_as_nothing_and_other_failures_are_answered)
{
    // A null application is accepted with S_OK, and the module keeps nothing.
    EXPECT_EQ(add_in->OnConnection(nullptr, 0, nullptr, nullptr), S_OK);
    EXPECT_FALSE(module.holds_application());
    EXPECT_EQ(add_in->OnDisconnection(0, nullptr), S_OK);

    // The module's own query finds no IDispatch: the connection stands without it.
    application.fail_dispatch_query(2, E_NOINTERFACE);
    EXPECT_EQ(add_in->OnConnection(&application, 0, &instance, nullptr), S_OK);
    EXPECT_FALSE(module.holds_application());
    // 2 is the counting object's own plus the add-in's; the module kept nothing.
    EXPECT_EQ(application.references(), 2u);
    EXPECT_EQ(add_in->OnDisconnection(0, nullptr), S_OK);
    expect_balanced();

    // Any other failure of it is the connection's answer, with nothing kept.
    counting_dispatch failing;
    failing.fail_dispatch_query(2, E_UNEXPECTED);
    // The query's failure becomes OnConnection's result, and neither failing nor the instance
    // keeps an extra reference.
    EXPECT_EQ(add_in->OnConnection(&failing, 0, &instance, nullptr), E_UNEXPECTED);
    EXPECT_EQ(failing.references(), 1u);
    EXPECT_EQ(instance.references(), 1u);
    EXPECT_FALSE(module.holds_application());
    EXPECT_EQ(add_in->OnDisconnection(0, nullptr), S_OK);
    EXPECT_EQ(failing.references(), 1u);
}
