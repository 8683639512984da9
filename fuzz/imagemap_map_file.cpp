// Any bytes as an image map file: the reader gives records of the three shapes and of the
// rest of the picture ("default"); what is written from them reads back to the same records;
// every coords text reads into a bounded list of numbers and points, which the hit tests take.
#include "imagemap/areas.h"
#include "imagemap/map_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto records = imagemap::read_map_file(text);
    for (const auto& record : records) {
        if (imagemap::shape_kind_from_word(record.shape) == imagemap::shape_kind::none
            && !imagemap::is_default_shape(record.shape))
            std::abort();
        const auto numbers = imagemap::read_coords(record.coords);
        if (numbers.empty() || numbers.size() > imagemap::max_coords)
            std::abort();
        const auto geometry = imagemap::geometry_of(record);
        if (geometry.points.size() > imagemap::max_polygon_points)
            std::abort();
        for (const imagemap::point at : {imagemap::point {0, 0}, imagemap::point {numbers[0], numbers.back()}})
            imagemap::hit_area(geometry, at, imagemap::fill_rule::winding);
    }
    if (imagemap::read_map_file(imagemap::write_map_file(records)) != records)
        std::abort();
    // The whole input as one coords text, too.
    if (imagemap::read_coords(text).size() > imagemap::max_coords)
        std::abort();
    return 0;
}
