/*
 * Holds finished downloads by object id for another thread to collect, with one mutex around all
 * three maps. Setting a result replaces any earlier one with the same id. A lookup returns a copy,
 * and erasing an absent id does nothing.
 */
#include "objects/download_results.h"

namespace shell {

void DownloadResults::set(const CDownloadedPicture& picture)
{
    const std::lock_guard hold(lock_);
    // A non-zero clickto files the picture with the click-to pictures. insert_or_assign replaces
    // an earlier result with the same id.
    map_of(picture.clickto != 0 ? pictures::clickto : pictures::ordinary).insert_or_assign(picture.id, picture);
}

void DownloadResults::set(const CDownloadedPullfile& pullfile)
{
    const std::lock_guard hold(lock_);
    pullfiles_.insert_or_assign(pullfile.id, pullfile);
}

std::optional<CDownloadedPicture> DownloadResults::find_picture(pictures which, std::int32_t id) const
{
    const std::lock_guard hold(lock_);
    const auto& map = map_of(which);
    const auto found = map.find(id);
    if (found == map.end())
        return std::nullopt;
    // A copy is returned, so the caller can use it after the lock is released even if the entry is
    // later erased.
    return found->second;
}

std::optional<CDownloadedPullfile> DownloadResults::find_pullfile(std::int32_t id) const
{
    const std::lock_guard hold(lock_);
    const auto found = pullfiles_.find(id);
    if (found == pullfiles_.end())
        return std::nullopt;
    return found->second;
}

void DownloadResults::erase_picture(pictures which, std::int32_t id)
{
    const std::lock_guard hold(lock_);
    map_of(which).erase(id);
}

void DownloadResults::erase_pullfile(std::int32_t id)
{
    const std::lock_guard hold(lock_);
    pullfiles_.erase(id);
}

}
