// The main of the tests on the run's private display: listing the tests needs no display.

#include "platform/ui/gtk/testing/screen_fixture.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests) && !platform::ui::gtk::testing::use_test_display())
        return 1;
    return RUN_ALL_TESTS();
}
