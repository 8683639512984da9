/*
 * Tests DownloadResults, which keeps ordinary pictures, click-to pictures and pull files by id.
 * The sixth CDownloadedPicture argument, 0 or 1, picks the ordinary or the click-to map. The first
 * test checks overwriting and separation by map; the second runs eight writer threads against a
 * reader that finds and erases entries.
 */
#include "objects/download_results.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using pictures = shell::DownloadResults::pictures;

TEST(DownloadResults, SameIdOverwritesAndMapsStayApart)
{
    shell::DownloadResults results;
    results.set(shell::CDownloadedPicture(5, "/d/a.gif", "http://h/a.gif", 1, 1625, 0, 1));
    // The same id in the same map replaces the first entry, so the lookup below sees "/d/b.gif".
    results.set(shell::CDownloadedPicture(5, "/d/b.gif", "http://h/b.gif", 1, 1625, 0, 1));
    results.set(shell::CDownloadedPicture(5, "/d/c.gif", "http://h/c.gif", 1, 1626, 1, 1));
    // A pull file with id 5 is kept apart from both picture maps.
    results.set(shell::CDownloadedPullfile(5, "/d/r.pdf", "http://h/r.pdf", "", "", 1, 1627, 1, 0));

    ASSERT_TRUE(results.find_picture(pictures::ordinary, 5));
    EXPECT_EQ(results.find_picture(pictures::ordinary, 5)->local_path, "/d/b.gif");
    ASSERT_TRUE(results.find_picture(pictures::clickto, 5));
    EXPECT_EQ(results.find_picture(pictures::clickto, 5)->local_path, "/d/c.gif");
    ASSERT_TRUE(results.find_pullfile(5));
    EXPECT_EQ(results.find_pullfile(5)->pullfile_address, "http://h/r.pdf");
    EXPECT_FALSE(results.find_picture(pictures::ordinary, 6));

    // Erasing id 5 from the ordinary map leaves the click-to entry with that id.
    results.erase_picture(pictures::ordinary, 5);
    EXPECT_FALSE(results.find_picture(pictures::ordinary, 5));
    EXPECT_TRUE(results.find_picture(pictures::clickto, 5));
    results.erase_pullfile(5);
    EXPECT_FALSE(results.find_pullfile(5));
}

TEST(DownloadResults, EightWorkersLoseNothing)
{
    shell::DownloadResults results;
    constexpr int per_thread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&results, t] {
            for (int i = 0; i < per_thread; ++i) {
                const int id = t * per_thread + i;
                // Each thread writes its own ids, from t*200 to t*200+199, so no two threads
                // collide. Odd threads fill the click-to map.
                results.set(shell::CDownloadedPicture(id, "/d/" + std::to_string(id), "", 0, 0, t % 2, 0));
                results.set(shell::CDownloadedPullfile(id, "/d/p" + std::to_string(id), "", "", "", 0, 0, 0, 0));
            }
        });
    }
    // The reading side takes and removes entries meanwhile, as the frame does.
    int taken = 0;
    // The reader checks only even ids in the ordinary map, which the even threads fill, giving 400
    // candidates. It spins until it has erased 100, possibly before the writers have produced
    // them.
    while (taken < 100) {
        for (int id = 0; id < 8 * per_thread && taken < 100; id += 2) {
            if (results.find_picture(pictures::ordinary, id)) {
                results.erase_picture(pictures::ordinary, id);
                ++taken;
            }
        }
    }
    for (auto& worker : workers)
        worker.join();
    // After the joins every picture not taken must remain: 1600 - 100 = 1500. Every pull file must
    // remain too, since none is erased.
    int pictures_left = 0;
    for (int id = 0; id < 8 * per_thread; ++id) {
        const int t = id / per_thread;
        if (results.find_picture(t % 2 ? pictures::clickto : pictures::ordinary, id))
            ++pictures_left;
        ASSERT_TRUE(results.find_pullfile(id)) << id;
        EXPECT_EQ(results.find_pullfile(id)->local_pullfile_path, "/d/p" + std::to_string(id));
    }
    EXPECT_EQ(pictures_left, 8 * per_thread - taken);
}
