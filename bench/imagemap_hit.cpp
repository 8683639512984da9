// The image map's hit test beside cairo_in_fill: the first area of a map under random
// points, over maps of 10, 1,000 and 10,000 areas (rectangles, circles and polygons of 4 to
// 256 corners). cairo is given the same areas as paths made before the clock starts, with
// the same fill rule. Targets: at most cairo's time (ratio <= 1.0) for each size, and a miss
// over 1,000 areas (every area tested) under 100 microseconds.
// The message views' test of a picture's map in its page, over a headless page holding the
// 1,000 areas, beside the pure test reading the same area texts (shape and coords) without a
// page: at most twice its time, for a first hit and for a miss.
#include "bench/ratio_reporter.h"
#include "html/contract/recording_host.h"
#include "html/headless/headless_document.h"
#include "html/ui_queue.h"
#include "imagemap/areas.h"
#include "shell/lite/image_map_hit_test.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace imagemap;

constexpr int map_side = 4000;

std::string coords_text(const std::vector<point>& points)
{
    std::string text;
    for (const auto& p : points)
        text += (text.empty() ? "" : ",") + std::to_string(p.x) + "," + std::to_string(p.y);
    return text;
}

struct cairo_area {
    cairo_path_t* path = nullptr;
};

// A map of random areas, as the hit test reads them and as cairo paths.
struct test_map {
    std::vector<area_geometry> areas;
    std::vector<area_record> records; // the same areas as a page's AREA elements give them
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    std::vector<cairo_path_t*> paths;
    std::vector<point> probes;
    point miss {-1, -1};

    explicit test_map(int count)
    {
        std::mt19937 random(static_cast<unsigned>(count));
        std::uniform_int_distribution<int> place(0, map_side);
        std::uniform_int_distribution<int> size(4, 60);
        std::uniform_int_distribution<int> corners(4, 256);
        for (int i = 0; i < count; ++i) {
            area_geometry area;
            const int x = place(random);
            const int y = place(random);
            cairo_new_path(cr);
            switch (i % 3) {
            case 0:
                area.kind = shape_kind::rectangle;
                area.rect = {x, y, x + size(random), y + size(random)};
                records.push_back({"rect", coords_text({{area.rect.left, area.rect.top}, {area.rect.right, area.rect.bottom}})});
                cairo_rectangle(cr, area.rect.left, area.rect.top, area.rect.right - area.rect.left, area.rect.bottom - area.rect.top);
                break;
            case 1:
                area.kind = shape_kind::circle;
                area.round = {x, y, size(random)};
                records.push_back({"circ", std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(area.round.radius)});
                cairo_arc(cr, x, y, area.round.radius, 0, 2 * M_PI);
                break;
            default: {
                const int n = corners(random);
                const int radius = size(random);
                std::vector<point> corners_of_star;
                for (int k = 0; k < n; ++k) {
                    const double angle = 2 * M_PI * k / n;
                    const double r = radius * (k % 2 ? 0.5 : 1.0);
                    corners_of_star.push_back({x + static_cast<int>(r * std::cos(angle)), y + static_cast<int>(r * std::sin(angle))});
                    cairo_line_to(cr, corners_of_star.back().x, corners_of_star.back().y);
                }
                cairo_close_path(cr);
                records.push_back({"poly", coords_text(corners_of_star)});
                area = polygon_geometry(std::move(corners_of_star));
            }
            }
            paths.push_back(cairo_copy_path(cr));
            areas.push_back(std::move(area));
        }
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (int i = 0; i < 1024; ++i)
            probes.push_back({place(random), place(random)});
        // A point of the map that no area holds: every area is tested.
        for (std::size_t i = 0; i < probes.size() && miss.x < 0; ++i) {
            if (ours(probes[i]) < 0)
                miss = probes[i];
        }
    }
    ~test_map()
    {
        for (auto* path : paths)
            cairo_path_destroy(path);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    int ours(point at) const
    {
        for (std::size_t i = 0; i < areas.size(); ++i) {
            if (hit_area(areas[i], at, fill_rule::even_odd))
                return static_cast<int>(i);
        }
        return -1;
    }
    int cairo(point at) const
    {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            cairo_new_path(cr);
            cairo_append_path(cr, paths[i]);
            if (cairo_in_fill(cr, at.x + 0.5, at.y + 0.5))
                return static_cast<int>(i);
        }
        return -1;
    }
};

const test_map& map_of(int count);

// The first area holding the point, each read from its texts as the page's test reads them.
int records_first_hit(const test_map& map, point at)
{
    for (std::size_t i = 0; i < map.records.size(); ++i) {
        if (hit_area(geometry_of(map.records[i]), at, fill_rule::winding))
            return static_cast<int>(i);
    }
    return -1;
}

// The map's areas as a page: a picture at the client origin using a MAP of them, each a
// hyperlink.
struct page_map {
    struct placed_picture final : html::hit_test_port {
        html::element_ptr picture;
        html::element_ptr element_at(html::point) override { return picture; }
        html::hresult element_origin(const html::element_ptr& target, html::point& out) override
        {
            if (target.get() != picture.get())
                return html::E_FAIL;
            out = {0, 0};
            return html::S_OK;
        }
    };

    explicit page_map(const test_map& map)
    {
        std::string page = "<html><body><p><img id=\"pic\" src=\"map.gif\" usemap=\"#Areas\"></p><map name=\"areas\">";
        for (const auto& record : map.records)
            page += "<area shape=\"" + record.shape + "\" coords=\"" + record.coords + "\" qbo=\"hyperlink\" href=\"x\">";
        page += "</map></body></html>";
        html::headless_ports ports;
        ports.queue = &queue;
        document = html::make_headless_document(host, ports);
        document->load_bytes(page);
        queue.run_pending();
        port.picture = document->all()->item("pic");
        document->set_hit_test(&port);
    }
    int first_hit(point at) const
    {
        const auto hit = shell::hit_test_image_map(*document, port.picture, {at.x, at.y});
        return hit ? 1 : -1;
    }

    html::manual_ui_queue queue;
    html::contract::recording_host host;
    placed_picture port;
    std::unique_ptr<html::document> document;
};

const page_map& page_of_1000()
{
    static const page_map page(map_of(1000));
    return page;
}

const test_map& map_of(int count)
{
    static std::map<int, std::unique_ptr<test_map>> maps;
    auto& made = maps[count];
    if (!made)
        made = std::make_unique<test_map>(count);
    return *made;
}

void hit_ours(benchmark::State& state)
{
    const auto& map = map_of(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.ours(map.probes[next++ % map.probes.size()]));
}

void hit_cairo(benchmark::State& state)
{
    const auto& map = map_of(static_cast<int>(state.range(0)));
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(map.cairo(map.probes[next++ % map.probes.size()]));
}

// Every area tested: a point of the map inside none of them.
void miss_ours(benchmark::State& state)
{
    const auto& map = map_of(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(map.ours(map.miss));
}

void miss_cairo(benchmark::State& state)
{
    const auto& map = map_of(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(map.cairo(map.miss));
}

void hit_page(benchmark::State& state)
{
    const auto& page = page_of_1000();
    const auto& map = map_of(1000);
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(page.first_hit(map.probes[next++ % map.probes.size()]));
}

void hit_records(benchmark::State& state)
{
    const auto& map = map_of(1000);
    std::size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(records_first_hit(map, map.probes[next++ % map.probes.size()]));
}

void miss_page(benchmark::State& state)
{
    const auto& page = page_of_1000();
    const auto& map = map_of(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(page.first_hit(map.miss));
}

void miss_records(benchmark::State& state)
{
    const auto& map = map_of(1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(records_first_hit(map, map.miss));
}

BENCHMARK(hit_ours)->Name("hit_ours/10")->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(hit_ours)->Name("hit_ours/1000")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(hit_ours)->Name("hit_ours/10000")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(hit_cairo)->Name("hit_cairo/10")->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(hit_cairo)->Name("hit_cairo/1000")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(hit_cairo)->Name("hit_cairo/10000")->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(miss_ours)->Name("miss_ours/1000")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(miss_cairo)->Name("miss_cairo/1000")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(hit_page)->Name("hit_page/1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(hit_records)->Name("hit_records/1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(miss_page)->Name("miss_page/1000")->Unit(benchmark::kMicrosecond);
BENCHMARK(miss_records)->Name("miss_records/1000")->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    // Both answer alike before either is timed, but where a point lies on an area's edge
    // (cairo is asked at the pixel's centre).
    {
        // The page answers as the area texts do.
        const auto& map = map_of(1000);
        int differ = 0;
        for (const auto& probe : map.probes)
            differ += (page_of_1000().first_hit(probe) >= 0) != (records_first_hit(map, probe) >= 0);
        std::printf("1000 areas in a page: %d of %zu points answered otherwise than by the area texts\n", differ,
            map.probes.size());
        if (differ != 0)
            return 1;
    }
    for (int count : {10, 1000}) {
        const auto& map = map_of(count);
        int differ = 0;
        for (const auto& probe : map.probes)
            differ += map.ours(probe) != map.cairo(probe);
        std::printf("%d areas: %d of %zu points answered otherwise by cairo (on an edge)\n", count, differ, map.probes.size());
    }
    benchmark::Initialize(&argc, argv);
    bench::ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool met = true;
    met &= reporter.print_ratio("first hit, 10 areas vs cairo_in_fill", "hit_ours/10", "hit_cairo/10", 1.0);
    met &= reporter.print_ratio("first hit, 1,000 areas vs cairo_in_fill", "hit_ours/1000", "hit_cairo/1000", 1.0);
    met &= reporter.print_ratio("first hit, 10,000 areas vs cairo_in_fill", "hit_ours/10000", "hit_cairo/10000", 1.0);
    met &= reporter.print_ratio("a miss over 1,000 areas vs cairo_in_fill", "miss_ours/1000", "miss_cairo/1000", 1.0);
    met &= reporter.print_ratio("the views' test in a page of 1,000 areas vs the same area texts, first hit", "hit_page/1000",
        "hit_records/1000", 2.0);
    met &= reporter.print_ratio("the views' test in a page of 1,000 areas vs the same area texts, a miss", "miss_page/1000",
        "miss_records/1000", 2.0);
    const double worst = reporter.time_of("miss_ours/1000");
    std::printf("worst case, a miss over 1,000 areas: %.2f us (target < 100 us)%s\n", worst, worst < 100 ? "" : "  MISSED");
    met &= worst >= 0 && worst < 100;
    return met ? 0 : 1;
}
